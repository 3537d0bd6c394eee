#pragma once

#include <QHash>
#include <QPixmap>

class QPainter;

#include <list>
#include <optional>

namespace qs {

// Painted faces of widgets, each under an id its owner takes once; the least
// recently used are dropped first once the pixmaps pass the byte budget, so
// only faces that are painted again and again stay. Main thread only.
class FaceCache {
public:
    static constexpr qint64 kLeastBudget = 64ll * 1024 * 1024;

    explicit FaceCache(qint64 budgetBytes = kLeastBudget);
    // Room for four screens' worth of faces, at least the least budget: the
    // faces painted in one frame never push each other out.
    static FaceCache &shared();

    quint64 newId() { return ++lastId_; }
    // The face, marked as just used; none once dropped.
    std::optional<QPixmap> find(quint64 id);
    // Stores the face, dropping the least recently used ones over budget; the
    // newest stays even when it alone is over.
    void insert(quint64 id, const QPixmap &face);
    void remove(quint64 id);
    qint64 bytes() const { return bytes_; }
    int count() const { return int(index_.size()); }

private:
    using Entry = std::pair<quint64, QPixmap>;
    static qint64 sizeOf(const QPixmap &face);

    std::list<Entry> order_; // most recently used first
    QHash<quint64, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
    qint64 budget_;
    quint64 lastId_ = 0;
};

// The scale a pixmap painted at it and copied through this painter lands at
// pixel for pixel: a raster painter, fully opaque and blending normally, whose
// transform is one scale with whole-pixel offsets; none otherwise.
std::optional<double> exactCopyScale(const QPainter &painter);

} // namespace qs
