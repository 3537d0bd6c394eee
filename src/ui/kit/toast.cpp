/*
 * Paints a one-line message on a bordered pill with a hard shadow, led by a symbol that depends on
 * its kind, with an optional button at the trailing end. There is no layout object: the size
 * hints, the button's placement and the painting each add up the same paddings and spacings, so a
 * change to one must be made in the others. The button is a child widget that paints itself; the
 * toast leaves room for it.
 */
#include "ui/kit/toast.h"

#include "design/hard_shadow_modifier.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/link_button.h"
#include "ui/kit/text_block.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

using namespace metrics;

constexpr double kHeight = 44;
constexpr double kPadding = 16;
constexpr double kSpacing = 12;
constexpr double kSymbolPoints = 15;

// Measuring and painting share this font; with different ones the hinted width would not match the
// drawn message.
QFont messageFont(const QWidget *w) { return textStyle(TypeStyle::smallMedium, typeScale(w)); }

} // namespace

Toast::KindLook Toast::look(Kind kind)
{
    switch (kind) {
    case Kind::info: return {Symbol::infoCircleFill, ColorToken::ink};
    case Kind::success: return {Symbol::checkmarkCircleFill, ColorToken::success};
    // Errors leave the switch and take the return below, which also gives the function a result
    // for a value outside the enum.
    case Kind::error: break;
    }
    return {Symbol::exclamationmarkTriangleFill, ColorToken::danger};
}

Toast::Toast(const QString &message, Kind kind, std::optional<QString> actionTitle, std::function<void()> action,
             QWidget *parent)
    : QWidget(parent), message_(message), kind_(kind)
{
    setAccessibleRole(this, AccessibleRole::group);
    // A title without an action, or an action without a title, gives no button. The code below
    // tests actionButton_ alone, and a button implies that the title is set.
    if (actionTitle && action) {
        actionButton_ = new LinkButton(*actionTitle, this);
        connect(actionButton_, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    setAccessibleName(actionButton_ ? message_ + QStringLiteral(", ") + *actionTitle : message_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QRectF Toast::faceRect() const
{
    // The widget is larger than the pill by the shadow's offset on the right and at the bottom.
    // Contents are placed against this rectangle, not the widget's own.
    return QRectF(0, 0, width() - HardShadow::offset, kHeight);
}

double Toast::messageWidth() const
{
    return std::ceil(QFontMetricsF(messageFont(this)).horizontalAdvance(message_));
}

QSize Toast::sizeHint() const
{
    // From left to right: padding, symbol, spacing, message, padding. A button adds its own width
    // and one more spacing.
    double width = kPadding + symbolSide(kSymbolPoints) + kSpacing + messageWidth() + kPadding;
    if (actionButton_)
        width += kSpacing + actionButton_->sizeHint().width();
    return QSize(int(std::ceil(width + HardShadow::offset)), int(kHeight + HardShadow::offset));
}

QSize Toast::minimumSizeHint() const
{
    // The message may shrink to 40 and is then elided; the symbol and the button keep their full
    // size.
    double width = kPadding + symbolSide(kSymbolPoints) + kSpacing + 40 + kPadding;
    if (actionButton_)
        width += kSpacing + actionButton_->sizeHint().width();
    return QSize(int(std::ceil(width + HardShadow::offset)), int(kHeight + HardShadow::offset));
}

void Toast::resizeEvent(QResizeEvent *event)
{
    if (actionButton_) {
        const QSize size = actionButton_->sizeHint();
        const QRectF face = faceRect();
        // The button's right edge sits one padding inside the pill. Its top is centred and rounded
        // to a whole pixel: a button 19 high gives 22 - 9.5 = 12.5, which becomes 13.
        actionButton_->setGeometry(int(face.right() - kPadding - size.width()),
                                   int(std::round(face.center().y() - size.height() / 2.0)), size.width(),
                                   size.height());
    }
    QWidget::resizeEvent(event);
}

void Toast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face = faceRect();
    // The shadow is painted before the face, which then covers the part they share.
    HardShadowModifier(Radius::pill, false, false, true).paintShadow(painter, face);
    paintInkBordered(painter, face, Palette::surface(), Radius::pill, Stroke::border, Palette::ink());

    const KindLook kindLook = look(kind_);
    const double side = symbolSide(kSymbolPoints);
    double x = face.left() + kPadding;
    paintSymbol(painter, kindLook.symbol, SymbolWeight::semibold, QRectF(x, face.center().y() - side / 2, side, side),
                Palette::of(kindLook.color));
    x += side + kSpacing;
    double right = face.right() - kPadding;
    // This takes off what sizeHint added for the button. At the hinted width the message therefore
    // has at least messageWidth() left and is shown whole.
    if (actionButton_)
        right -= actionButton_->sizeHint().width() + kSpacing;
    const TextBlock text(message_, messageFont(this), Qt::AlignLeft, TextBlock::Wrap::singleLine);
    // The line is centred by its laid-out height, which may exceed the nominal one when a fallback
    // face is used. A height of 18 puts its top at 22 - 9 = 13.
    const double height = text.heightForWidth(right - x);
    text.paint(painter, QPointF(x, face.center().y() - height / 2), right - x, Palette::ink());
}

} // namespace qs
