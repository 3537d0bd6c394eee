#pragma once

#include <QList>
#include <QRectF>
#include <QWidget>

namespace qs {

// The position slider of a player: a track, the played part, a mark at every
// chapter start and a knob on the position. A press or drag anywhere on it
// moves the position there; assistive technology steps it by 10 seconds.
// The track is inset by the knob's radius at both ends, so the knob stays
// whole at 0 and at the end. A duration of 0 draws the knob and the played
// part at the start and no marks.
class Scrubber : public QWidget {
    Q_OBJECT
public:
    explicit Scrubber(QWidget *parent = nullptr);

    double position() const { return position_; }
    // Moves the knob without emitting positionChanged.
    void setPosition(double seconds);
    double duration() const { return duration_; }
    void setDuration(double seconds);
    QList<double> chapters() const { return chapters_; }
    void setChapters(QList<double> chapters);

    // Whether the pointer holds the knob; a player leaves the position alone meanwhile.
    bool isDragging() const { return dragging_; }

    // Painted parts, in widget coordinates.
    QRectF trackRect() const;
    QRectF playedRect() const;
    QRectF knobRect() const;
    QList<QRectF> chapterMarks() const;
    // The position under a horizontal widget coordinate, clamped to [0, duration].
    double positionAt(double x) const;

    // Adjustments of assistive technology: 10 s up or down, clamped.
    void increment();
    void decrement();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void positionChanged(double seconds);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Position over duration in [0, 1]; 0 without a duration.
    double fraction(double seconds) const;
    void moveByUser(double seconds);

    double position_ = 0;
    double duration_ = 0;
    QList<double> chapters_;
    bool dragging_ = false;
};

} // namespace qs
