/*
 * Drives one number over time and announces each change. Timed runs and direct jumps both end in
 * assign, the single place that stores the value and emits. A loop is a chain of single runs: when
 * one finishes, nextLap starts the next for as long as looping_ is set, so whatever ends a loop
 * has to clear that flag.
 */
#include "ui/kit/animator.h"

#include "design/motion.h"

#include <atomic>

namespace qs {
namespace {

std::atomic<bool> frozen{false};

} // namespace

void setMotionFrozen(bool on) { frozen.store(on); }
bool motionFrozen() { return frozen.load(); }

Animator::Animator(double initial, QObject *parent) : QObject(parent), value_(initial), target_(initial)
{
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { assign(v.toDouble()); });
    connect(&animation_, &QAbstractAnimation::finished, this, [this] {
        if (looping_)
            nextLap();
    });
}

void Animator::loop(double from, double to, int durationMs, const QEasingCurve &curve, LoopMode mode,
                    std::optional<double> rest)
{
    animation_.stop();
    looping_ = false;
    if (motionFrozen() || durationMs <= 0) {
        target_ = rest.value_or(from);
        assign(target_);
        return;
    }
    target_ = from;
    assign(from);
    looping_ = true;
    mode_ = mode;
    animation_.setDuration(durationMs);
    animation_.setEasingCurve(curve);
    animation_.setStartValue(from);
    animation_.setEndValue(to);
    animation_.start();
}

void Animator::nextLap()
{
    // Swapping the ends turns a 0 to 1 lap into 1 to 0, and the next swap turns it back. In
    // restart mode the value jumps back to the start instead.
    if (mode_ == LoopMode::reverse) {
        const QVariant start = animation_.startValue();
        animation_.setStartValue(animation_.endValue());
        animation_.setEndValue(start);
    }
    animation_.start();
}

bool Animator::isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

void Animator::animateTo(double target, const Animation &curve)
{
    // During a loop target_ holds the loop's start value. Without the looping_ test, a request for
    // that value would return here and leave the loop running.
    if (!looping_ && target == target_ && (isRunning() || value_ == target))
        return;
    target_ = target;
    looping_ = false;
    animation_.stop();
    if (motionFrozen() || curve.durationMs() <= 0 || value_ == target) {
        assign(target);
        return;
    }
    curve.applyTo(animation_);
    // Starting at the present value avoids a jump on a change of direction: a run from 0 to 1
    // turned back at 0.4 goes from 0.4 to 0.
    animation_.setStartValue(value_);
    animation_.setEndValue(target);
    animation_.start();
}

void Animator::setValue(double value)
{
    looping_ = false;
    animation_.stop();
    target_ = value;
    assign(value);
}

void Animator::assign(double value)
{
    if (value == value_)
        return;
    // Stored before the signal, so a listener that calls value() gets the new number.
    value_ = value;
    emit valueChanged(value);
}

} // namespace qs
