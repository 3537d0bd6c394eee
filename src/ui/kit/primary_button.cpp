/*
 * Draws an accent capsule whose face moves while its shadow is painted from the rest place. State
 * changes feed the shadow, its resulting lift becomes the animator's target, and painting shifts
 * the face by the animator's current value.
 */
#include "ui/kit/primary_button.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/layer.h"

#include <QPainter>

namespace qs {

using namespace metrics;

PrimaryButton::PrimaryButton(const QString &title, std::optional<Symbol> symbol, ControlSize size, QWidget *parent)
    : InkButton(title, symbol, size, parent), shadow_(Radius::pill, true, false, true), lift_(0, this)
{
    // stateChanged() also runs inside paintEvent(), where it may change the value; the flag keeps
    // that from requesting another repaint during the current one.
    connect(&lift_, &Animator::valueChanged, this, [this] {
        if (!painting_)
            update();
    });
}

QMarginsF PrimaryButton::faceMargins() const
{
    return QMarginsF(HardShadow::hoverLift, HardShadow::hoverLift, HardShadow::offset, HardShadow::offset);
}

// A lift of 2 gives (-2, -2), up and left; a negative lift moves the face down and right.
QPointF PrimaryButton::faceOffset() const { return QPointF(-lift_.value(), -lift_.value()); }

void PrimaryButton::stateChanged()
{
    shadow_.setPressed(isDown());
    shadow_.setEnabled(isEnabled());
    shadow_.setHovering(isHovered());
    const bool reduced = reduceMotion();
    lift_.animateTo(shadow_.lift(reduced), HardShadowModifier::animation(reduced));
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    // setDown() and the like change state without an event; catch up here.
    painting_ = true;
    // Must come before faceOffset() is read below, so the face is placed from the current state.
    stateChanged();
    painting_ = false;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintLayer(painter, size(), isEnabled() ? 1 : kDisabledButtonOpacity, [this](QPainter &p) {
        const QRectF rest = faceRect();
        shadow_.paintShadow(p, rest);
        const QRectF face = rest.translated(faceOffset());
        paintInkBordered(p, face, Palette::accent(), Radius::pill, Stroke::border, Palette::ink());
        paintLabel(p, face, Palette::onAccent());
    });
}

} // namespace qs
