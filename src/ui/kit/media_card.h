#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"

#include <QFont>
#include <QPainterPath>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPainter;

namespace qs {

// Text wrapped at word boundaries into at most maxLines lines of width; the
// last line, when text is left over, is cut on a user-perceived character
// with "…".
QStringList wrapLines(const QString &text, const QFont &font, double width, int maxLines);

// A card round a picture widget: the fixed hard shadow behind, the picture
// clipped to the rounded face, and the card's own drawing over the picture.
// While hovered the face lifts 2 points up and left; not under reduce motion.
class MediaCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 18;

    QWidget *picture() const { return picture_; }
    bool isHovered() const { return shadow_.hovering(); }
    // Where the face is drawn now, relative to its rest place.
    QPointF faceOffset() const;
    // The face at rest, in widget coordinates.
    QRectF faceRect() const;
    // The face's outline where it is drawn now; the pointer's shape.
    QPainterPath hitShape() const;

protected:
    MediaCard(QWidget *picture, QWidget *parent);

    // Room kept round the face for lift and shadow.
    static QMarginsF faceMargins();
    // The face inside the space after the margins.
    virtual QRectF faceIn(const QRectF &space) const { return space; }
    // Where the picture goes in a face.
    virtual QRectF pictureRect(const QRectF &face) const = 0;
    // Everything drawn over the picture, in widget coordinates.
    virtual void paintOverlay(QPainter &painter, const QRectF &face) const = 0;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void placeChildren();

private:
    class Overlay;
    void hoverChanged(bool hovering);

    QPointer<QWidget> picture_;
    Overlay *overlay_;
    HardShadowModifier shadow_;
    Animator lift_;
};

} // namespace qs
