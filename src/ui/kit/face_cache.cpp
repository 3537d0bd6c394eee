/*
 * Keeps painted pixmaps in a list ordered by use, with a hash from id to list node, and evicts
 * from the old end once the byte total passes the budget. List, hash and total must change
 * together.
 */
#include "ui/kit/face_cache.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace qs {

std::optional<double> exactCopyScale(const QPainter &painter)
{
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster || painter.opacity() != 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform t = painter.deviceTransform();
    // Rotation, shear, mirroring, uneven scales and fractional offsets would all force resampling.
    // Scale 2 at offset 10 gives 2; at offset 10.5, none.
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || t.m11() <= 0 || t.dx() != std::round(t.dx())
        || t.dy() != std::round(t.dy()))
        return std::nullopt;
    return t.m11();
}

FaceCache::FaceCache(qint64 budgetBytes) : budget_(budgetBytes) {}

FaceCache &FaceCache::shared()
{
    // Computed once, on the first call, from the largest screen. At 3840 × 2160 pixels that is 4 ×
    // 33,177,600 bytes.
    static FaceCache cache([] {
        qint64 screenBytes = 0;
        for (const QScreen *screen : QGuiApplication::screens()) {
            const QSizeF pixels = QSizeF(screen->size()) * screen->devicePixelRatio();
            screenBytes = std::max(screenBytes, qint64(pixels.width() * pixels.height() * 4));
        }
        return std::max(kLeastBudget, 4 * screenBytes);
    }());
    return cache;
}

qint64 FaceCache::sizeOf(const QPixmap &face)
{
    return qint64(face.width()) * face.height() * std::max(face.depth(), 8) / 8;
}

std::optional<QPixmap> FaceCache::find(quint64 id)
{
    const auto it = index_.find(id);
    if (it == index_.end())
        return std::nullopt;
    // Splicing moves the node without invalidating iterators, so the index needs no update.
    order_.splice(order_.begin(), order_, it.value());
    return order_.front().second;
}

void FaceCache::insert(quint64 id, const QPixmap &face)
{
    // Takes an older face under this id out of the byte total first.
    remove(id);
    order_.emplace_front(id, face);
    index_.insert(id, order_.begin());
    bytes_ += sizeOf(face);
    while (bytes_ > budget_ && order_.size() > 1) {
        bytes_ -= sizeOf(order_.back().second);
        index_.remove(order_.back().first);
        order_.pop_back();
    }
}

void FaceCache::remove(quint64 id)
{
    const auto it = index_.find(id);
    if (it == index_.end())
        return;
    bytes_ -= sizeOf(it.value()->second);
    order_.erase(it.value());
    index_.erase(it);
}

} // namespace qs
