#include "design/motion.h"

#include <QPointF>
#include <QVariantAnimation>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>
#include <numbers>

namespace qs {
namespace {

// A spring counts as settled once its distance from rest stays below this.
constexpr double kSettleTolerance = 0.001;
// Normalised to its settling time, a spring's curve depends only on its
// damping fraction and on ω·duration. QEasingCurve takes a plain function for
// a custom curve, so each distinct shape gets one of a few slots, each with
// its own function. (Long Bézier splines are unreliable in Qt 6.4.)
constexpr int kSpringSlots = 8;

struct SpringShape {
    std::atomic<bool> used{false};
    std::atomic<double> zeta{0};
    std::atomic<double> omegaDuration{0}; // ω × duration
};

std::array<SpringShape, kSpringSlots> springShapes;
std::mutex springShapesLock;

// Position of a unit spring moving from 0 to 1 from rest, t in units of 1/ω.
double springPosition(double zeta, double t)
{
    if (zeta < 1) {
        const double wd = std::sqrt(1 - zeta * zeta);
        return 1 - std::exp(-zeta * t) * (std::cos(wd * t) + zeta / wd * std::sin(wd * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-t) * (1 + t);
    const double s = std::sqrt(zeta * zeta - 1);
    const double r1 = -(zeta - s), r2 = -(zeta + s);
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

// The same over normalised time p of a run of omegaDuration / ω seconds,
// ending exactly at rest.
double normalisedSpring(double zeta, double omegaDuration, double p)
{
    return p >= 1 ? 1 : springPosition(zeta, p * omegaDuration);
}

template <int Slot>
qreal springSlot(qreal progress)
{
    const SpringShape &shape = springShapes[Slot];
    return normalisedSpring(shape.zeta.load(), shape.omegaDuration.load(), progress);
}

template <int... Slots>
constexpr std::array<QEasingCurve::EasingFunction, sizeof...(Slots)> slotFunctions(std::integer_sequence<int, Slots...>)
{
    return {&springSlot<Slots>...};
}

constexpr auto kSlotFunctions = slotFunctions(std::make_integer_sequence<int, kSpringSlots>());

QEasingCurve springEasing(double zeta, double omegaDuration)
{
    std::lock_guard guard(springShapesLock);
    for (int i = 0; i < kSpringSlots; ++i) {
        SpringShape &shape = springShapes[i];
        const bool same = shape.used.load() && shape.zeta.load() == zeta && shape.omegaDuration.load() == omegaDuration;
        if (!same && shape.used.load())
            continue;
        if (!shape.used.load()) {
            shape.zeta.store(zeta);
            shape.omegaDuration.store(omegaDuration);
            shape.used.store(true);
        }
        QEasingCurve curve;
        curve.setCustomType(kSlotFunctions[i]);
        return curve;
    }
    // More spring shapes than slots: the nearest standard curve.
    return QEasingCurve(QEasingCurve::OutCubic);
}

} // namespace

Animation Animation::spring(double response, double dampingFraction, double blendDuration)
{
    Animation a;
    a.kind_ = Kind::Spring;
    a.response_ = response > 0 ? response : 0.001;
    a.dampingFraction_ = dampingFraction > 0 ? dampingFraction : 0.001;
    a.blendDuration_ = blendDuration;

    const double omega = 2 * std::numbers::pi / a.response_;
    const double zeta = a.dampingFraction_;
    if (zeta < 1) {
        // The displacement is bounded by e^(-ζωt)/sqrt(1-ζ²).
        a.duration_ = std::log(1 / (kSettleTolerance * std::sqrt(1 - zeta * zeta))) / (zeta * omega);
    } else {
        // Without overshoot the spring approaches rest monotonically.
        double t = 0;
        const double step = 0.01 / omega;
        while (1 - a.springValue(t) >= kSettleTolerance)
            t += step;
        a.duration_ = t;
    }

    a.curve_ = springEasing(a.dampingFraction_, a.duration_ * omega);
    return a;
}

Animation Animation::easeInOut(double duration)
{
    Animation a;
    a.kind_ = Kind::EaseInOut;
    a.duration_ = duration;
    a.curve_ = QEasingCurve(QEasingCurve::BezierSpline);
    a.curve_.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return a;
}

int Animation::durationMs() const { return int(std::lround(duration_ * 1000)); }

double Animation::value(double seconds) const
{
    if (seconds <= 0)
        return 0;
    if (kind_ == Kind::Spring)
        return springValue(seconds);
    if (seconds >= duration_)
        return 1;
    return curve_.valueForProgress(seconds / duration_);
}

void Animation::applyTo(QVariantAnimation &animation) const
{
    animation.setDuration(durationMs());
    animation.setEasingCurve(curve_);
}

double Animation::springValue(double seconds) const
{
    return springPosition(dampingFraction_, seconds * 2 * std::numbers::pi / response_);
}

namespace Motion {

const Animation &spring()
{
    static const Animation a = Animation::spring(0.3, 0.8, 0);
    return a;
}

const Animation &hover()
{
    static const Animation a = Animation::spring(0.15, 0.8, 0);
    return a;
}

const Animation &fade()
{
    static const Animation a = Animation::easeInOut(0.2);
    return a;
}

const Animation &layout(bool reduceMotion) { return reduceMotion ? fade() : spring(); }

} // namespace Motion
} // namespace qs
