#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"

#include <QFont>
#include <QPainterPath>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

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

    ~MediaCard() override;

protected:
    MediaCard(QWidget *picture, QWidget *parent);

    // Keeps the card's own drawing, under and over the picture, as pixmaps
    // painted again only when the size, pixel ratio, type scale, lift or
    // hover change, or after invalidateFace(); the picture still paints itself.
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
        quint64 generation = 0;
        friend bool operator==(const FaceKey &, const FaceKey &) = default;
    };
    struct CachedFace {
        quint64 id = 0;
        FaceKey key;
    };
    void hoverChanged(bool hovering);
    void paintUnder(QPainter &painter) const;
    // Paints through face's pixmap when the painter takes an exact copy of
    // it; false (nothing painted) when it does not.
    bool paintCached(QPainter &painter, CachedFace &face, QSize size,
                     const std::function<void(QPainter &)> &paint) const;

    bool faceCached_ = false;
    quint64 generation_ = 0;
    mutable CachedFace under_;
    mutable CachedFace over_;
    QPointer<QWidget> picture_;
    Overlay *overlay_;
    HardShadowModifier shadow_;
    Animator lift_;
};

} // namespace qs
