#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"

#include <QFont>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <optional>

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
    // Paints a cached face at ratio device pixels a point ahead of its first
    // showing, so that frame only copies it.
    void prepareFace(double ratio) const;

    ~MediaCard() override;

protected:
    MediaCard(QWidget *picture, QWidget *parent);

    // Keeps the card's own drawing, under and over the picture, as one
    // pixmap painted again only when the size, pixel ratio, type scale, lift
    // or hover change, or after invalidateFace(). The picture still paints
    // itself and must cover its area: what lies under it is left out.
    void setFaceCached(bool cached);
    // The drawing of paintOverlay() changed: paint it anew.
    void invalidateFace();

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
    struct FaceKey {
        QSize size;
        double ratio = 0;
        QPointF offset;
        bool hovered = false;
        double typeScale = 0;
        QRegion picture;
        quint64 generation = 0;
        friend bool operator==(const FaceKey &, const FaceKey &) = default;
    };
    void hoverChanged(bool hovering);
    void paintUnder(QPainter &painter) const;
    // The device pixels per point when the painter takes an exact copy of
    // the cached face; none when the card must be drawn as it is.
    std::optional<double> cacheRatio(const QPainter &painter) const;
    // Where the picture shows, in card coordinates.
    QRegion pictureArea() const;
    // The face at ratio, painted anew when what it shows changed; none when
    // no pixmap can be made.
    std::optional<QPixmap> cachedFace(double ratio) const;
    // Everything but the picture, under and over it, from the cached face.
    void paintFace(QPainter &painter, double ratio) const;
    void paintFaceDrawing(QPainter &painter, const QRegion &picture) const;

    bool faceCached_ = false;
    quint64 faceId_ = 0;
    quint64 generation_ = 0;
    mutable FaceKey faceKey_;
    QPointer<QWidget> picture_;
    Overlay *overlay_;
    HardShadowModifier shadow_;
    Animator lift_;
};

} // namespace qs
