/*
 * Small widgets for the sign-in views, and a way to keep decorative ones from screen readers. The
 * hiding works by a property that an accessibility factory looks for. The spinner starts its loop
 * on show and goes back to angle 0 on hide, while SymbolLine derives its size hints, label
 * position and symbol from one measure, symbolBox(). SignInField stacks a label over a
 * SignInLineEdit, which paints its own box under Qt's text and reports focus changes by signal.
 */
#include "ui/settings/sign_in_parts.h"

#include "design/metrics.h"
#include "design/motion.h"
#include "design/shape.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/text_label.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qs {
namespace {

constexpr const char *kHiddenProperty = "qsScreenReadersSkip";

class SkippedWidget : public QAccessibleWidget {
public:
    explicit SkippedWidget(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// The class name is ignored: the property alone decides, so a widget of any type can be hidden.
// Others get nullptr and go on to the next factory.
QAccessibleInterface *skippedFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType() || !object->property(kHiddenProperty).toBool())
        return nullptr;
    return new SkippedWidget(static_cast<QWidget *>(object));
}

} // namespace

void hideFromScreenReaders(QWidget *widget)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(skippedFactory); });
    // Set this before anything asks for the widget's accessible interface, since Qt caches the
    // interface it first creates for an object.
    widget->setProperty(kHiddenProperty, true);
}

SignInSpinner::SignInSpinner(const QColor &color, QWidget *parent) : QWidget(parent), color_(color), angle_(0, this)
{
    setFixedSize(kSide, kSide);
    // Clicks on the ring go to the widget beneath it, such as the button it sits on.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&angle_, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void SignInSpinner::showEvent(QShowEvent *event)
{
    // 0 and 360 draw the same picture, so the linear loop restarts without a visible jump.
    angle_.loop(0, 360, 900, QEasingCurve::Linear, Animator::LoopMode::restart, 90);
    QWidget::showEvent(event);
}

void SignInSpinner::hideEvent(QHideEvent *event)
{
    angle_.setValue(0);
    QWidget::hideEvent(event);
}

void SignInSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 2-wide stroke, half of which lies outside the ellipse, within the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    QColor faint = color_;
    faint.setAlphaF(0.25);
    painter.setPen(QPen(faint, 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(color_, 2, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run anticlockwise in sixteenths of a degree.
    painter.drawArc(ring, int(std::lround((90 - angle_.value()) * 16)), -100 * 16);
}

SymbolLine::SymbolLine(Symbol symbol, const QString &text, TypeStyle style, ColorToken color, QWidget *parent)
    : QWidget(parent), symbol_(symbol), color_(color), label_(new TextLabel(text, style, color, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SymbolLine::setText(const QString &text)
{
    label_->setText(text);
    // The hints depend on the text, so the parent layout has to ask for them again.
    updateGeometry();
}

double SymbolLine::symbolBox() const
{
    const QFont font = textStyle(label_->style(), typeScale(this));
    // pixelSize() is -1 for a font set in points; the point size is used then.
    return symbolSide(font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
}

QSize SymbolLine::sizeHint() const
{
    const QSize text = label_->sizeHint();
    // The text starts after the symbol and a gap of 8, rounded up: a box of 15.5 gives 24.
    // heightForWidth and resizeEvent must use the same lead, or the text would wrap differently
    // from the height reserved for it.
    const int lead = int(std::ceil(symbolBox() + 8));
    return QSize(lead + text.width(), std::max(text.height(), int(std::ceil(symbolBox()))));
}

QSize SymbolLine::minimumSizeHint() const { return QSize(int(std::ceil(symbolBox() + 8)) + 40, sizeHint().height()); }

int SymbolLine::heightForWidth(int width) const
{
    const int lead = int(std::ceil(symbolBox() + 8));
    // With a width of 20 and a lead of 24 the text would get -4, so it is held at 1. The outer
    // maximum keeps room for a symbol taller than the text.
    return std::max(label_->heightForWidth(std::max(1, width - lead)), int(std::ceil(symbolBox())));
}

void SymbolLine::resizeEvent(QResizeEvent *)
{
    const int lead = int(std::ceil(symbolBox() + 8));
    label_->setGeometry(lead, 0, std::max(1, width() - lead), label_->heightForWidth(std::max(1, width() - lead)));
}

void SymbolLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double box = symbolBox();
    // The symbol stands centred on the first line of text.
    const double lineHeight = QFontMetricsF(textStyle(label_->style(), typeScale(this))).height();
    // With a line height of 20 and a box of 16, the symbol starts 2 below the top.
    paintSymbol(painter, symbol_, SymbolWeight::regular, QRectF(0, (lineHeight - box) / 2, box, box),
                Palette::of(color_));
}

SignInLineEdit::SignInLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(16 - 2, 0, 16 - 2, 0); // QLineEdit keeps 2 of its own inside the margins
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyInkFieldStyle(this);
}

void SignInLineEdit::paintEvent(QPaintEvent *event)
{
    {
        // The inner block ends this painter before QLineEdit opens its own on the same widget. The
        // box goes first so that text and cursor lie on top.
        QPainter painter(this);
        paintInkBordered(painter, QRectF(rect()), Palette::surface(), metrics::Radius::inner, metrics::Stroke::border,
                         Palette::ink());
    }
    QLineEdit::paintEvent(event);
}

void SignInLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Sent after the base class has handled the event, so listeners find the edit in its new
    // state.
    emit focusChanged(true);
}

void SignInLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusChanged(false);
}

SignInField::SignInField(const QString &label, const QString &placeholder, QWidget *parent)
    : QWidget(parent),
      label_(new TextLabel(label, TypeStyle::smallSemibold, ColorToken::ink, this)),
      edit_(new SignInLineEdit(this))
{
    edit_->setPlaceholderText(placeholder);
    edit_->setAccessibleName(label);
    auto *column = new QVBoxLayout(this);
    // Without margins the edit spans the full width of the field.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(label_);
    column->addWidget(edit_);
}

} // namespace qs
