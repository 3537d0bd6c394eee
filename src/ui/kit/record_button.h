#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"

#include <QAbstractButton>

namespace qs {

// The round record button: an accent disc on a hard shadow with a dot (idle)
// or a small square (recording) and, while recording, a ring pulsing out of
// the disc. The widget is 1.4 × the diameter square; only the circle inside
// it answers clicks. A click only reports itself: the caller sets recording.
class RecordButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RecordButton(bool recording = false, double diameter = 72, QWidget *parent = nullptr);

    bool isRecording() const { return recording_; }
    // Restarts the pulse from its beginning on every change; idle has no ring.
    void setRecording(bool recording);
    double diameter() const { return diameter_; }

    // The ring now: drawn at all, its scale and opacity.
    struct Ring {
        bool shown;
        double scale;
        double opacity;
    };
    Ring ring() const;
    bool isPulsing() const { return pulse_.isLooping(); }
    // Where the disc is drawn now, relative to its rest place.
    QPointF discOffset() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint &pos) const override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void startPulse();
    void followHover();
    QRectF discRect() const;

    bool recording_;
    double diameter_;
    HardShadowModifier shadow_;
    Animator lift_;
    Animator pulse_;
};

} // namespace qs
