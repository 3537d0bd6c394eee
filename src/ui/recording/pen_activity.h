#pragma once

#include "ui/kit/animator.h"

#include <QWidget>

#include <array>

namespace qs {

// Whether the pen (or a mouse button) is writing now: a pen tip and three
// bars, accent and 8, 13 and 10 high while active, three 5-high line bars
// while idle; changes move on the spring curve.
class PenActivity : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<double, 3> kActiveHeights{8, 13, 10};
    static constexpr double kIdleHeight = 5;

    explicit PenActivity(bool active = false, QWidget *parent = nullptr);

    bool isActive() const { return active_; }
    void setActive(bool active);
    // The bars' heights drawn now.
    std::array<double, 3> barHeights() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool active_;
    Animator blend_; // 0 idle, 1 active
};

} // namespace qs
