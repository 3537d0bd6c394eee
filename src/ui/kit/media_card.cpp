#include "ui/kit/media_card.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/face_cache.h"
#include "ui/kit/text.h"

#include <QFontMetricsF>
#include <QPaintEngine>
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
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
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
        const auto paint = [this](QPainter &p) {
            card_->paintOverlay(p, card_->faceRect().translated(card_->faceOffset()));
        };
        if (!card_->paintCached(painter, card_->over_, size(), paint))
            paint(painter);
    }

private:
    MediaCard *card_;
};

MediaCard::MediaCard(QWidget *picture, QWidget *parent)
    : QWidget(parent), picture_(picture), overlay_(nullptr),
      shadow_(kCornerRadius, true, false, true), lift_(0, this)
{
    if (picture_) {
        picture_->setParent(this);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    overlay_ = new Overlay(this);
    connect(&lift_, &Animator::valueChanged, this, [this] {
        placeChildren();
        update();
    });
}

MediaCard::~MediaCard()
{
    FaceCache::shared().remove(under_.id);
    FaceCache::shared().remove(over_.id);
}

void MediaCard::setFaceCached(bool cached)
{
    if (cached == faceCached_)
        return;
    faceCached_ = cached;
    if (cached) {
        under_.id = FaceCache::shared().newId();
        over_.id = FaceCache::shared().newId();
    } else {
        FaceCache::shared().remove(under_.id);
        FaceCache::shared().remove(over_.id);
    }
}

void MediaCard::invalidateFace()
{
    ++generation_;
    update();
    overlay_->update();
}

bool MediaCard::paintCached(QPainter &painter, CachedFace &face, QSize size,
                            const std::function<void(QPainter &)> &paint) const
{
    if (!faceCached_ || size.isEmpty() || !painter.paintEngine() ||
        painter.paintEngine()->type() != QPaintEngine::Raster || painter.opacity() != 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // A copy is exact only where the face's pixels land on whole device
    // pixels at one scale.
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0 || t.dx() != std::round(t.dx()) ||
        t.dy() != std::round(t.dy()))
        return false;
    const double ratio = t.m11();
    const FaceKey key{size, ratio, faceOffset(), isHovered(), typeScale(this), generation_};
    std::optional<QPixmap> pixmap;
    if (face.key == key)
        pixmap = FaceCache::shared().find(face.id);
    if (!pixmap) {
        QPixmap drawn(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
        if (drawn.isNull())
            return false;
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter inner(&drawn);
        inner.setRenderHints(painter.renderHints());
        inner.setFont(painter.font());
        paint(inner);
        inner.end();
        FaceCache::shared().insert(face.id, drawn);
        face.key = key;
        pixmap = std::move(drawn);
    }
    painter.drawPixmap(QPointF(0, 0), *pixmap);
    return true;
}

QMarginsF MediaCard::faceMargins()
{
    using namespace metrics;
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
    overlay_->raise();
    if (!picture_)
        return;
    const QRectF face = faceRect().translated(faceOffset());
    const QRect area = pictureRect(face).toAlignedRect();
    picture_->setGeometry(area);
    // Clipped to the rounded face: the picture is a child, so a mask does it.
    const QPainterPath shape =
        roundedRectPath(face, kCornerRadius, CornerStyle::continuous).translated(-QPointF(area.topLeft()));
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
    if (!paintCached(painter, under_, size(), [this](QPainter &p) { paintUnder(p); }))
        paintUnder(painter);
}

void MediaCard::paintUnder(QPainter &painter) const
{
    const QRectF rest = faceRect();
    shadow_.paintShadow(painter, rest);
    painter.fillPath(roundedRectPath(rest.translated(faceOffset()), kCornerRadius, CornerStyle::continuous),
                     Palette::surface());
}

} // namespace qs
