#pragma once

#include "ui/kit/animator.h"

#include <QAbstractButton>

namespace qs {

// The ink switch: a 44 × 26 capsule track (accent when on, line when off)
// with an 18-point knob that slides to the trailing end when on. Only the
// capsule answers clicks. Its label is never drawn; it is the accessible name,
// and the value reads "On" or "Off".
class InkSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit InkSwitch(bool on = false, const QString &label = QString(), QWidget *parent = nullptr);

    static constexpr QSize kSize{44, 26};
    // The knob's left edge within the track: 4 off, 22 on.
    static double knobLeft(bool on);
    // Where the knob is drawn now.
    double knobPosition() const { return knob_.value(); }
    // The drawing, for the toggle row to share.
    static void paintSwitch(QPainter &painter, const QRectF &track, bool on, double knobLeft);

    QSize sizeHint() const override { return kSize; }
    QSize minimumSizeHint() const override { return kSize; }

protected:
    bool hitButton(const QPoint &pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    Animator knob_;
};

} // namespace qs
