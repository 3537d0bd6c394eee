/*
 * Fades a drawing as one piece: below full opacity it is painted into a transparent image first,
 * and only that image is blended.
 */
#include "ui/kit/layer.h"

#include "ui/kit/symbol.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace qs {

void paintLayer(QPainter &painter, QSize size, double opacity, const std::function<void(QPainter &)> &paint)
{
    if (opacity >= 1) {
        paint(painter);
        return;
    }
    const double ratio = effectivePixelRatio(painter);
    // Sized in device pixels, rounded up: 101 points at ratio 1.5 need 152.
    QImage layer(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        paint(inner);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

} // namespace qs
