#pragma once

#include <QObject>
#include <QVariantAnimation>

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
    // Jumps to value, stopping any run.
    void setValue(double value);

signals:
    void valueChanged(double value);

private:
    void assign(double value);

    QVariantAnimation animation_;
    double value_;
    double target_;
};

} // namespace qs
