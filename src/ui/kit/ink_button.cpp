/*
 * Measures a capsule button, tests hits on it and draws its label, leaving the painting of the
 * capsule to subclasses. labelWidth feeds both sizeHint and faceRect, and faceRect in turn gives
 * the hit area and the baseline. Press, release, hover and enabled changes all lead to the virtual
 * stateChanged, the one hook a subclass needs to react to them. A subclass that overrides
 * faceMargins shifts the capsule and enlarges the size hint together.
 */
#include "ui/kit/ink_button.h"

#include "design/metrics.h"
#include "design/shape.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

InkButton::InkButton(const QString &title, std::optional<Symbol> symbol, ControlSize size, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size)
{
    setText(title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lambda makes the virtual call when the signal fires, after construction, so a subclass's
    // override is the one that runs.
    connect(this, &QAbstractButton::pressed, this, [this] { stateChanged(); });
    connect(this, &QAbstractButton::released, this, [this] { stateChanged(); });
}

void InkButton::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
    update();
}

void InkButton::setSymbol(std::optional<Symbol> symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

QFont InkButton::labelFont() const { return textStyle(capsuleGeometry().style, typeScale(this)); }

// The symbol at the small image scale, a little under the title's size.
double InkButton::symbolBox() const { return symbolSide(labelFont().pixelSize() * 0.85); }

double InkButton::labelWidth() const
{
    const double title = QFontMetricsF(labelFont()).horizontalAdvance(text());
    return symbol_ ? symbolBox() + kLabelIconSpacing + title : title;
}

QRectF InkButton::faceRect() const
{
    const QMarginsF m = faceMargins();
    const ButtonGeometry g = capsuleGeometry();
    const double natural = std::ceil(labelWidth() + 2 * g.padding);
    const double given = width() - m.left() - m.right();
    // The natural width is a floor even when stretched: with a natural width of 120 and no
    // margins, a widget 200 wide gets a face of 200, and one 100 wide still gets 120.
    return QRectF(m.left(), m.top(), stretched_ ? std::max(natural, given) : natural, g.height);
}

void InkButton::setStretched(bool stretched)
{
    stretched_ = stretched;
    setSizePolicy(stretched ? QSizePolicy::Expanding : QSizePolicy::Fixed, sizePolicy().verticalPolicy());
    updateGeometry();
    update();
}

QSize InkButton::sizeHint() const
{
    const QMarginsF m = faceMargins();
    const ButtonGeometry g = capsuleGeometry();
    // Built from the natural width and not from faceRect, whose stretched width depends on the
    // current width(); the hint would then grow with the widget and never shrink back.
    const QRectF face(m.left(), m.top(), std::ceil(labelWidth() + 2 * g.padding), g.height);
    return QSize(int(std::ceil(face.width() + m.left() + m.right())),
                 int(std::ceil(face.height() + m.top() + m.bottom())));
}

QSize InkButton::minimumSizeHint() const { return sizeHint(); }

double InkButton::firstBaseline() const
{
    const QFontMetricsF metrics(labelFont());
    const QRectF face = faceRect();
    // Centres the font's line in the face: a face 40 high with a line of 20 and an ascent of 15
    // puts the baseline 25 below its top. paintLabel uses the same sum, so change both together.
    return face.top() + (face.height() - metrics.height()) / 2 + metrics.ascent();
}

void InkButton::paintLabel(QPainter &painter, const QRectF &face, const QColor &color) const
{
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    // Symbol, gap and title are centred as one group. The position comes from the face passed in,
    // so a subclass can draw the label on a face it has moved.
    double x = face.center().x() - labelWidth() / 2;
    if (symbol_) {
        const double box = symbolBox();
        paintSymbol(painter, *symbol_, SymbolWeight::medium,
                    QRectF(x, face.center().y() - box / 2, box, box), color);
        x += box + kLabelIconSpacing;
    }
    painter.setFont(font);
    painter.setPen(color);
    const double baseline = face.top() + (face.height() - metrics.height()) / 2 + metrics.ascent();
    painter.drawText(QPointF(x, baseline), text());
}

bool InkButton::hitButton(const QPoint &pos) const
{
    return roundedRectPath(faceRect(), metrics::Radius::pill).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void InkButton::enterEvent(QEnterEvent *event)
{
    // Set before stateChanged, so an override that reads isHovered sees the new value.
    hovered_ = true;
    stateChanged();
    update();
    QAbstractButton::enterEvent(event);
}

void InkButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    stateChanged();
    update();
    QAbstractButton::leaveEvent(event);
}

void InkButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        stateChanged();
    QAbstractButton::changeEvent(event);
}

} // namespace qs
