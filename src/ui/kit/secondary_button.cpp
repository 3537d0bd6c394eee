/*
 * Paints a pill button whose outline and label share one tint taken from the tone, while the fill
 * follows the pressed and hovered state. setTone() just stores the tone and asks for a repaint,
 * since paintEvent() looks the colours up afresh.
 */
#include "ui/kit/secondary_button.h"

#include "design/metrics.h"
#include "design/shape.h"
#include "ui/kit/layer.h"

#include <QPainter>

namespace qs {

using namespace metrics;

SecondaryButton::SecondaryButton(const QString &title, std::optional<Symbol> symbol, ControlSize size, Tone tone,
                                 QWidget *parent)
    : InkButton(title, symbol, size, parent), tone_(tone)
{
}

void SecondaryButton::setTone(Tone tone)
{
    tone_ = tone;
    update();
}

ColorToken SecondaryButton::toneColor(Tone tone)
{
    return tone == Tone::danger ? ColorToken::danger : ColorToken::ink;
}

ColorToken SecondaryButton::fill() const { return buttonFill(isDown(), isHovered()); }

void SecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Face and label go through one layer, so a single opacity covers both when the button is
    // disabled.
    paintLayer(painter, size(), isEnabled() ? 1 : kDisabledButtonOpacity, [this](QPainter &p) {
        const QRectF face = faceRect();
        const QColor &tint = Palette::of(toneColor(tone_));
        paintInkBordered(p, face, Palette::of(fill()), Radius::pill, Stroke::border, tint);
        paintLabel(p, face, tint);
    });
}

} // namespace qs
