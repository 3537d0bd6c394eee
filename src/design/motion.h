#pragma once

#include <QEasingCurve>

class QVariantAnimation;

namespace qs {

// One animation curve: a damped spring (mass 1, zero initial velocity) or a
// cubic ease-in-out. Qt animations take it as a duration and an easing curve.
class Animation {
public:
    enum class Kind { Spring, EaseInOut };

    // response: period of the undamped oscillation in seconds (> 0);
    // dampingFraction: 0 < ζ < 1 (underdamped) or ≥ 1 (no overshoot).
    static Animation spring(double response, double dampingFraction, double blendDuration = 0);
    // The standard ease-in-out, cubic Bézier (0.42, 0) (0.58, 1), over duration seconds.
    static Animation easeInOut(double duration);

    Kind kind() const { return kind_; }
    double response() const { return response_; }
    double dampingFraction() const { return dampingFraction_; }
    double blendDuration() const { return blendDuration_; }
    // Seconds the curve runs; for a spring, until it is within 0.001 of rest.
    double duration() const { return duration_; }
    int durationMs() const;

    // Progress 0 → 1 after `seconds` (a spring may overshoot 1 on the way).
    double value(double seconds) const;
    // The curve over normalised time [0, 1] of duration().
    const QEasingCurve &easingCurve() const { return curve_; }
    // Sets the duration and easing curve of a Qt animation.
    void applyTo(QVariantAnimation &animation) const;

private:
    Animation() = default;
    double springValue(double seconds) const;

    Kind kind_ = Kind::EaseInOut;
    double response_ = 0;
    double dampingFraction_ = 0;
    double blendDuration_ = 0;
    double duration_ = 0;
    QEasingCurve curve_;
};

// The shared animation curves, each made once on first use.
namespace Motion {
const Animation &spring(); // response 0.3 s, damping 0.8
const Animation &hover();  // response 0.15 s, damping 0.8
const Animation &fade();   // ease-in-out, 0.2 s
// The curve for layout changes: fade() when reduce motion is on, else spring().
const Animation &layout(bool reduceMotion);
} // namespace Motion

} // namespace qs
