/*
 * Stacks a card in three layers: the card widget paints shadow and surface, the picture is a
 * masked child, and an overlay child on top paints what the subclass draws in paintOverlay().
 * Hovering drives the lift animator, and each new value places the children again and repaints.
 * With caching on, the card's own paint step draws nothing and the overlay copies one pixmap
 * holding both the under and over drawing. That pixmap sits in the shared FaceCache under faceId_,
 * while faceKey_ records the state it was painted for.
 */
#include "ui/kit/media_card.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/face_cache.h"
#include "ui/kit/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace qs {

QStringList wrapLines(const QString &text, const QFont &font, double width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines < 1)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word only when the word alone is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line the layout's own break is ignored and all remaining text is
        // taken. With maxLines 2, the first pass adds a whole line and the second ends here.
        if (int(lines.size()) == maxLines - 1) {
            // The rest of the text on this last line, cut to fit.
            const QString rest = text.mid(line.textStart());
            lines << elideGraphemes(rest.trimmed(), QFontMetricsF(font), width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// A child widget is needed because a parent's own painting lies beneath its children, and this
// drawing must be above the picture.
class MediaCard::Overlay : public QWidget {
public:
    explicit Overlay(MediaCard *card) : QWidget(card), card_(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (const auto ratio = card_->cacheRatio(painter))
            card_->paintFace(painter, *ratio);
        else
            card_->paintOverlay(painter, card_->faceRect().translated(card_->faceOffset()));
    }

private:
    MediaCard *card_;
};

MediaCard::MediaCard(QWidget *picture, QWidget *parent)
    : QWidget(parent), picture_(picture), overlay_(nullptr),
      shadow_(kCornerRadius, true, false, true), lift_(0, this)
{
    if (picture_) {
        // The card becomes the picture's parent and so deletes it; picture_ is a QPointer and
        // turns null if the picture is deleted earlier.
        picture_->setParent(this);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    overlay_ = new Overlay(this);
    connect(&lift_, &Animator::valueChanged, this, [this] {
        placeChildren();
        update();
    });
}

MediaCard::~MediaCard() { FaceCache::shared().remove(faceId_); }

void MediaCard::setFaceCached(bool cached)
{
    if (cached == faceCached_)
        return;
    faceCached_ = cached;
    FaceCache::shared().remove(faceId_);
    faceId_ = cached ? FaceCache::shared().newId() : 0;
    update();
    overlay_->update();
}

void MediaCard::invalidateFace()
{
    // The generation is part of FaceKey, so raising it makes the next cachedFace() call miss and
    // paint again.
    ++generation_;
    update();
    overlay_->update();
}

std::optional<double> MediaCard::cacheRatio(const QPainter &painter) const
{
    if (!faceCached_)
        return std::nullopt;
    return exactCopyScale(painter);
}

QRegion MediaCard::pictureArea() const
{
    if (!picture_ || picture_->isHidden())
        return {};
    const QRegion mask = picture_->mask();
    // An empty mask means none has been set, so the whole rectangle counts as covered.
    return mask.isEmpty() ? QRegion(picture_->geometry()) : mask.translated(picture_->pos());
}

void MediaCard::paintFaceDrawing(QPainter &painter, const QRegion &picture) const
{
    // What lies under the picture is drawn after it, round it: the picture covers the rest.
    painter.save();
    // Intersecting keeps a clip the painter already has, such as the area being repainted.
    painter.setClipRegion(QRegion(rect()) - picture, Qt::IntersectClip);
    paintUnder(painter);
    painter.restore();
    paintOverlay(painter, faceRect().translated(faceOffset()));
}

std::optional<QPixmap> MediaCard::cachedFace(double ratio) const
{
    const FaceKey key{size(), ratio, faceOffset(), isHovered(), typeScale(this), pictureArea(), generation_};
    // Both tests are needed: the key tells whether the pixmap would still be right, the lookup
    // whether the shared cache still holds it.
    if (faceKey_ == key)
        if (auto face = FaceCache::shared().find(faceId_))
            return face;
    QPixmap drawn(QSize(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio))));
    // A null pixmap makes paintFace() draw the face directly instead.
    if (drawn.isNull())
        return std::nullopt;
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    QPainter inner(&drawn);
    inner.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // A painter on a pixmap does not start with the widget's font, so it is set to match direct
    // painting.
    inner.setFont(overlay_->font());
    paintFaceDrawing(inner, key.picture);
    // Painting must end before the pixmap is stored and copied.
    inner.end();
    FaceCache::shared().insert(faceId_, drawn);
    faceKey_ = key;
    return drawn;
}

void MediaCard::paintFace(QPainter &painter, double ratio) const
{
    if (const auto face = cachedFace(ratio))
        painter.drawPixmap(QPointF(0, 0), *face);
    else
        paintFaceDrawing(painter, pictureArea());
}

void MediaCard::prepareFace(double ratio) const
{
    if (faceCached_ && !size().isEmpty())
        cachedFace(ratio);
}

QMarginsF MediaCard::faceMargins()
{
    using namespace metrics;
    // Left and top leave room for the lifted face, right and bottom for the shadow.
    return QMarginsF(HardShadow::hoverLift, HardShadow::hoverLift, HardShadow::offset, HardShadow::offset);
}

QPointF MediaCard::faceOffset() const { return QPointF(-lift_.value(), -lift_.value()); }

QRectF MediaCard::faceRect() const { return faceIn(QRectF(rect()).marginsRemoved(faceMargins())); }

QPainterPath MediaCard::hitShape() const
{
    return roundedRectPath(faceRect().translated(faceOffset()), kCornerRadius, CornerStyle::continuous);
}

void MediaCard::placeChildren()
{
    overlay_->setGeometry(rect());
    // Keeps the overlay above the picture, whatever order the children were added in.
    overlay_->raise();
    if (!picture_)
        return;
    const QRectF face = faceRect().translated(faceOffset());
    // Rounds outward to whole pixels, so a lift of 0.5 leaves no gap at the picture's edge; the
    // mask below trims the surplus.
    const QRect area = pictureRect(face).toAlignedRect();
    picture_->setGeometry(area);
    // Clipped to the rounded face: the picture is a child, so a mask does it.
    const QPainterPath shape =
        roundedRectPath(face, kCornerRadius, CornerStyle::continuous).translated(-QPointF(area.topLeft()));
    // A mask is in the picture's own coordinates, hence the shift by its top left corner above.
    // The picture's square lower corners remain where they lie away from the face's rounding.
    picture_->setMask(QRegion(shape.toFillPolygon().toPolygon()) & QRegion(0, 0, area.width(), area.height()));
}

void MediaCard::resizeEvent(QResizeEvent *event)
{
    placeChildren();
    QWidget::resizeEvent(event);
}

void MediaCard::hoverChanged(bool hovering)
{
    shadow_.setHovering(hovering);
    const bool reduced = reduceMotion();
    lift_.animateTo(shadow_.lift(reduced), HardShadowModifier::animation(reduced));
}

void MediaCard::enterEvent(QEnterEvent *event)
{
    hoverChanged(true);
    QWidget::enterEvent(event);
}

void MediaCard::leaveEvent(QEvent *event)
{
    hoverChanged(false);
    QWidget::leaveEvent(event);
}

void MediaCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A cached face is painted whole by the overlay, over the picture.
    if (!cacheRatio(painter))
        paintUnder(painter);
}

void MediaCard::paintUnder(QPainter &painter) const
{
    const QRectF rest = faceRect();
    // The shadow is given the resting face; only the surface below moves by faceOffset(), which
    // opens the distance between them on hover.
    shadow_.paintShadow(painter, rest);
    painter.fillPath(roundedRectPath(rest.translated(faceOffset()), kCornerRadius, CornerStyle::continuous),
                     Palette::surface());
}

} // namespace qs
