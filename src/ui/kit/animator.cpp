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
}

bool Animator::isRunning() const { return animation_.state() == QAbstractAnimation::Running; }

void Animator::animateTo(double target, const Animation &curve)
{
    if (target == target_ && (isRunning() || value_ == target))
        return;
    target_ = target;
    animation_.stop();
    if (motionFrozen() || curve.durationMs() <= 0 || value_ == target) {
        assign(target);
        return;
    }
    curve.applyTo(animation_);
    animation_.setStartValue(value_);
    animation_.setEndValue(target);
    animation_.start();
}

void Animator::setValue(double value)
{
    animation_.stop();
    target_ = value;
    assign(value);
}

void Animator::assign(double value)
{
    if (value == value_)
        return;
    value_ = value;
    emit valueChanged(value);
}

} // namespace qs
