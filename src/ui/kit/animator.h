#pragma once

#include <QObject>
#include <QVariantAnimation>

#include <optional>

namespace qs {

class Animation;

// The process motion freeze, for sheets, screenshots and tests: while it is
// on, every animation ends at once at its end value.
void setMotionFrozen(bool frozen);
bool motionFrozen();

// One animated number of a view, run on a design curve. Asking for the target
// it already heads to changes nothing, so callers may ask on every event.
class Animator : public QObject {
    Q_OBJECT
public:
    explicit Animator(double initial = 0, QObject *parent = nullptr);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isRunning() const;

    // Runs from the current value to target on curve; with motion frozen or a
    // curve of no duration the value jumps there.
    void animateTo(double target, const Animation &curve);
    // Jumps to value, stopping any run or loop.
    void setValue(double value);

    enum class LoopMode { restart, reverse };
    // Runs from `from` to `to` over durationMs on curve, again and again:
    // restarting from `from`, or coming back the same way. With motion frozen
    // nothing runs and the value rests at `rest` (by default `from`).
    void loop(double from, double to, int durationMs, const QEasingCurve &curve, LoopMode mode,
              std::optional<double> rest = std::nullopt);
    bool isLooping() const { return looping_; }

signals:
    void valueChanged(double value);

private:
    void assign(double value);

    void nextLap();

    QVariantAnimation animation_;
    double value_;
    double target_;
    bool looping_ = false;
    LoopMode mode_ = LoopMode::restart;
};

} // namespace qs
