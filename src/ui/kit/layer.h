#pragma once

#include <QSize>

#include <functional>

class QPainter;

namespace qs {

// Paints a whole drawing at one opacity, as one layer: a faded button keeps
// its shadow from showing through its face. size: the drawing's extent from
// (0, 0) in the painter's coordinates.
void paintLayer(QPainter &painter, QSize size, double opacity, const std::function<void(QPainter &)> &paint);

} // namespace qs
