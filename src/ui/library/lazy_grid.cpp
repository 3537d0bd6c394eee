/*
 * Lays out keyed cells in equal columns and keeps widgets only for the rows around a scroll area's
 * viewport. Changes of keys, column range, size, visibility or scroll position lead to place(),
 * which drops far cells, makes the missing ones in view and positions the rest. If rows near the
 * view still lack cells, it queues makeAhead(), which makes one per event-loop turn until none is
 * missing. Both take columns, height and pitch from the same functions, so their cells line up.
 */
#include "ui/library/lazy_grid.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace qs {

LazyGrid::LazyGrid(Layout layout, Make make, QWidget *parent)
    : QWidget(parent), layout_(layout), make_(std::move(make))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LazyGrid::setScrollArea(QScrollArea *area)
{
    area_ = area;
    viewport_ = area->viewport();
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyGrid::place);
    // A viewport resize changes which rows show even when the grid keeps its own size, so
    // resizeEvent() alone would miss it.
    area->viewport()->installEventFilter(this);
}

void LazyGrid::setKeys(const QStringList &keys)
{
    if (keys == keys_)
        return;
    keys_ = keys;
    const QSet<QString> kept(keys.begin(), keys.end());
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!kept.contains(it.key())) {
            delete it.value();
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    // The row count may have changed, so the parent layout must ask for the height again. place()
    // still runs here, because no resize event comes when the size stays the same.
    updateGeometry();
    place();
}

void LazyGrid::setColumnRange(double least, std::optional<double> most)
{
    if (least == layout_.minColumn && most == layout_.maxColumn)
        return;
    layout_.minColumn = least;
    layout_.maxColumn = most;
    updateGeometry();
    place();
}

int LazyGrid::columnCount(int width) const
{
    // Each column brings one gap except the last, so one gap is added to the width before
    // dividing. With a least width of 248 and gaps of 24, a width of 780 gives 804 / 272 = 2.96,
    // so two columns.
    const double fit = (width + layout_.columnSpacing) / (layout_.minColumn + layout_.columnSpacing);
    return std::max(1, int(std::floor(fit)));
}

double LazyGrid::columnWidth(int width) const
{
    const int columns = columnCount(width);
    const double slot = std::max(0.0, (width - layout_.columnSpacing * (columns - 1)) / columns);
    return layout_.maxColumn ? std::min(slot, *layout_.maxColumn) : slot;
}

int LazyGrid::cellHeight(double width) const
{
    // The height is 0 while the first key has no cell, so place() makes that cell before it works
    // out a pitch.
    QWidget *probe = keys_.isEmpty() ? nullptr : cells_.value(keys_.first());
    if (!probe)
        return 0;
    return probe->hasHeightForWidth() ? probe->heightForWidth(int(width)) : probe->sizeHint().height();
}

int LazyGrid::heightForWidth(int width) const
{
    if (keys_.isEmpty())
        return 0;
    const int columns = columnCount(width);
    const int rows = int((keys_.size() + columns - 1) / columns);
    return int(std::ceil(rows * cellHeight(columnWidth(width)) + (rows - 1) * layout_.rowSpacing));
}

QSize LazyGrid::sizeHint() const
{
    const int width = int(layout_.minColumn);
    return QSize(width, heightForWidth(width));
}

void LazyGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void LazyGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    place();
}

bool LazyGrid::eventFilter(QObject *watched, QEvent *event)
{
    // By the view alone: the scroll area may be part way through its destruction.
    if (viewport_ && watched == viewport_ && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

LazyGrid::Rows LazyGrid::rows(double pitch) const
{
    const int count = int(keys_.size());
    // With no scroll area or no usable pitch, each range spans every row, so all cells are made
    // and none is dropped.
    if (!area_ || pitch <= 0)
        return {0, count, 0, count, 0, count};
    // Rows within one view's height above and below what shows are made, and
    // dropped beyond three, so a long scroll keeps few widgets.
    const QWidget *viewport = area_->viewport();
    // The scroll value less the grid's own top inside the scrolled widget. With the grid 100 down,
    // a scroll of 500 and a view 600 high, 400 to 1000 shows; at a pitch of 228 that is rows 1 to
    // 5, with rows 0 to 8 near.
    const int shownTop = -mapTo(area_->widget(), QPoint(0, 0)).y() + area_->verticalScrollBar()->value();
    const int shownBottom = shownTop + viewport->height();
    const int margin = viewport->height();
    return {std::max(0, int(std::floor(shownTop / pitch))),
            int(std::ceil(shownBottom / pitch)),
            std::max(0, int(std::floor((shownTop - margin) / pitch))),
            int(std::ceil((shownBottom + margin) / pitch)),
            int(std::floor((shownTop - 3 * margin) / pitch)),
            int(std::ceil((shownBottom + 3 * margin) / pitch))};
}

QWidget *LazyGrid::make(int index)
{
    // Callers first check that the key has no cell, since the insert would replace the old pointer
    // without deleting its widget.
    QWidget *cell = make_(keys_.at(index), this);
    cells_.insert(keys_.at(index), cell);
    cell->show();
    return cell;
}

void LazyGrid::setCellGeometry(QWidget *cell, int index) const
{
    const int columns = columnCount(width());
    const double column = columnWidth(width());
    // The uncapped share of the width. At 780 wide the slot is 378 and a column capped at 340 is
    // centred with 19 on either side.
    const double slot = std::max(0.0, (width() - layout_.columnSpacing * (columns - 1)) / columns);
    const int height = cellHeight(column);
    const double pitch = height + layout_.rowSpacing;
    const int row = index / columns;
    const double x = (index % columns) * (slot + layout_.columnSpacing) + (layout_.centred ? (slot - column) / 2 : 0);
    cell->setGeometry(QRect(int(std::round(x)), int(std::round(row * pitch)), int(std::round(column)), height));
}

void LazyGrid::place()
{
    if (keys_.isEmpty())
        return;
    // The first cell is always made: it gives every row its height.
    if (!cells_.contains(keys_.first()))
        make(0);
    const int columns = columnCount(width());
    const double pitch = cellHeight(columnWidth(width())) + layout_.rowSpacing;
    const Rows near = rows(pitch);
    bool ahead = false;
    for (int i = 0; i < keys_.size(); ++i) {
        const int row = i / columns;
        QWidget *cell = cells_.value(keys_.at(i));
        // The first cell is exempt because cellHeight() measures it. Cells between the near and
        // keep bounds stay, so small scrolls back and forth don't remake them.
        if (cell && i > 0 && (row < near.keepFirst || row > near.keepLast)) {
            delete cell;
            cells_.remove(keys_.at(i));
            continue;
        }
        if (!cell) {
            if (row >= near.nearFirst && row <= near.nearLast && (row < near.shownFirst || row > near.shownLast))
                ahead = true;
            if (row < near.shownFirst || row > near.shownLast)
                continue;
            cell = make(i);
        }
        setCellGeometry(cell, i);
    }
    if (ahead && !aheadQueued_) {
        aheadQueued_ = true;
        QMetaObject::invokeMethod(this, &LazyGrid::makeAhead, Qt::QueuedConnection);
    }
}

void LazyGrid::makeAhead()
{
    // Cleared before the early returns, or place() could never queue another turn.
    aheadQueued_ = false;
    if (keys_.isEmpty())
        return;
    const int columns = columnCount(width());
    const double pitch = cellHeight(columnWidth(width())) + layout_.rowSpacing;
    const Rows near = rows(pitch);
    // Nearest first; of two as near, the one below.
    int chosen = -1;
    int distance = 0;
    for (int i = 0; i < keys_.size(); ++i) {
        const int row = i / columns;
        if (row < near.nearFirst || row > near.nearLast || cells_.contains(keys_.at(i)))
            continue;
        // A missing cell in a row that shows gets zero or less here, so it goes before those
        // outside the view.
        const int away = row > near.shownLast ? row - near.shownLast : near.shownFirst - row;
        if (chosen < 0 || away < distance || (away == distance && row > near.shownLast)) {
            chosen = i;
            distance = away;
        }
    }
    if (chosen < 0)
        return;
    QWidget *cell = make(chosen);
    setCellGeometry(cell, chosen);
    if (prepare_)
        prepare_(cell);
    aheadQueued_ = true;
    QMetaObject::invokeMethod(this, &LazyGrid::makeAhead, Qt::QueuedConnection);
}

} // namespace qs
