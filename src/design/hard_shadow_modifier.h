#pragma once

#include <QPointF>
#include <QRectF>

class QPainter;

namespace qs {

class Animation;

// The hard offset ink shadow of buttons and cards. The shadow stays put at
// HardShadow::offset; the content lifts away from it while hovered and sinks
// onto it while pressed. A widget keeps one per shadowed shape, feeds it the
// pointer's entering and leaving, and paints the shadow before the content.
class HardShadowModifier {
public:
    HardShadowModifier(double cornerRadius, bool interactive, bool isPressed, bool isEnabled);

    double cornerRadius() const { return cornerRadius_; }
    bool interactive() const { return interactive_; }
    bool isPressed() const { return isPressed_; }
    bool isEnabled() const { return isEnabled_; }
    bool hovering() const { return hovering_; }

    void setPressed(bool pressed) { isPressed_ = pressed; }
    void setEnabled(bool enabled) { isEnabled_ = enabled; }
    // The pointer entered (true) or left (false) the view, interactive or not.
    void setHovering(bool hovering) { hovering_ = hovering; }

    // How far the content rises towards the top left: 2 hovered, −2 pressed
    // (pressed wins), 0 when not interactive, disabled or reduce motion is on.
    double lift(bool reduceMotion) const;
    // (−lift, −lift): where the content is drawn relative to its rest place.
    QPointF contentOffset(bool reduceMotion) const;
    // The lift without the reduce-motion rule; a change of it starts the animation.
    double animationKey() const { return lift(false); }
    // Motion::fade with reduce motion on, else Motion::hover.
    static const Animation &animation(bool reduceMotion);

    // The shadow's shape for content resting in contentRect.
    QRectF shadowRect(const QRectF &contentRect) const;
    double shadowOpacity() const;
    void paintShadow(QPainter &painter, const QRectF &contentRect) const;

private:
    double cornerRadius_;
    bool interactive_;
    bool isPressed_;
    bool isEnabled_;
    bool hovering_ = false;
};

} // namespace qs
