/*
 * Wraps boxes into rows from left to right, first as plain functions on sizes, then as a Qt layout
 * built on them. Splitting into rows feeds both the total size and the placement, so the height a
 * layout reports for a width matches the rows it later places at that width. Results keep the
 * order of the input, which lets rectangles be matched to items by index.
 */
#include "ui/kit/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qs {

std::vector<FlowRow> flowRows(const std::vector<QSizeF> &sizes, double spacing, std::optional<double> width)
{
    std::vector<FlowRow> rows;
    if (sizes.empty())
        return rows;
    rows.emplace_back();
    for (int i = 0; i < int(sizes.size()); ++i) {
        const QSizeF size = sizes[std::size_t(i)];
        FlowRow *row = &rows.back();
        // An exact fit stays in the row. With width 100, spacing 10 and children 40, 50 and 30
        // wide, the first two fill 100 and the third starts a new row. A row's first child is
        // accepted at whatever width it has.
        if (!row->indices.empty() && width && row->width + spacing + size.width() > *width) {
            rows.emplace_back();
            // Adding a row may reallocate the vector, so the pointer is taken again.
            row = &rows.back();
        }
        // Must run before the index is appended, because an empty row is how the first child,
        // which gets no gap, is recognised.
        row->width += size.width() + (row->indices.empty() ? 0 : spacing);
        row->height = std::max(row->height, size.height());
        row->indices.push_back(i);
    }
    return rows;
}

QSizeF flowSize(const std::vector<QSizeF> &sizes, double spacing, double lineSpacing, std::optional<double> width)
{
    const std::vector<FlowRow> rows = flowRows(sizes, spacing, width);
    double widest = 0;
    double height = 0;
    for (const FlowRow &row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // Gaps lie only between rows: heights 20 and 30 with line spacing 8 give 58. The check also
    // keeps the unsigned subtraction from wrapping when there are no rows.
    if (rows.size() > 1)
        height += lineSpacing * double(rows.size() - 1);
    return {width.value_or(widest), height};
}

std::vector<QRectF> flowPlace(const std::vector<QSizeF> &sizes, double spacing, double lineSpacing,
                              FlowAlignment alignment, const QRectF &bounds)
{
    std::vector<QRectF> placed(sizes.size());
    double top = bounds.top();
    for (const FlowRow &row : flowRows(sizes, spacing, bounds.width())) {
        double x = bounds.left();
        if (alignment == FlowAlignment::trailing)
            x = bounds.right() - row.width;
        else if (alignment == FlowAlignment::center)
            x = bounds.left() + (bounds.width() - row.width) / 2;
        for (int index : row.indices) {
            const QSizeF size = sizes[std::size_t(index)];
            placed[std::size_t(index)] = QRectF(QPointF(x, top + (row.height - size.height()) / 2), size);
            x += size.width() + spacing;
        }
        top += row.height + lineSpacing;
    }
    return placed;
}

FlowLayout::FlowLayout(double spacing, double lineSpacing, FlowAlignment alignment, QWidget *parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing), alignment_(alignment)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items; takeAt() returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
// value() yields null outside the range, which is how Qt's callers detect the end of the items.
QLayoutItem *FlowLayout::itemAt(int index) const { return items_.value(index); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }
bool FlowLayout::hasHeightForWidth() const { return true; }

// Returns one entry for each item, empty ones included, so positions match items_ in
// setGeometry().
std::vector<QSizeF> FlowLayout::itemSizes() const
{
    std::vector<QSizeF> sizes;
    sizes.reserve(std::size_t(items_.size()));
    for (QLayoutItem *item : items_)
        sizes.emplace_back(item->isEmpty() ? QSize() : item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const double inner = width - m.left() - m.right();
    // The height is rounded up so that a fractional row height is not cut off.
    return int(std::ceil(flowSize(itemSizes(), spacing_, lineSpacing_, inner).height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF open = flowSize(itemSizes(), spacing_, lineSpacing_, std::nullopt);
    return QSize(int(std::ceil(open.width())) + m.left() + m.right(),
                 int(std::ceil(open.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    // The widest item, at the height of the flow at that width.
    const QMargins m = contentsMargins();
    int widest = 0;
    for (const QSizeF &size : itemSizes())
        widest = std::max(widest, int(std::ceil(size.width())));
    const int width = widest + m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRectF inner = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    // The rows are wrapped again at the real inner width, which may differ from the one used for
    // the size hint.
    const std::vector<QRectF> placed = flowPlace(itemSizes(), spacing_, lineSpacing_, alignment_, inner);
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setGeometry(placed[std::size_t(i)].toRect());
}

} // namespace qs
