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
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyGrid::place);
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
    updateGeometry();
    place();
}

int LazyGrid::columnCount(int width) const
{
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
    if (area_ && watched == area_->viewport() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void LazyGrid::place()
{
    if (keys_.isEmpty())
        return;
    // The first cell is always made: it gives every row its height.
    if (!cells_.contains(keys_.first())) {
        QWidget *first = make_(keys_.first(), this);
        cells_.insert(keys_.first(), first);
        first->show();
    }
    const int columns = columnCount(width());
    const double column = columnWidth(width());
    const double slot = std::max(0.0, (width() - layout_.columnSpacing * (columns - 1)) / columns);
    const int height = cellHeight(column);
    const double pitch = height + layout_.rowSpacing;

    // Cells are made for the rows within one view's height above and below
    // what shows, and dropped beyond three, so a long scroll keeps few widgets.
    int firstRow = 0;
    int lastRow = int(keys_.size());
    int keepFirst = 0;
    int keepLast = int(keys_.size());
    if (area_) {
        const QWidget *viewport = area_->viewport();
        const int shownTop = -mapTo(area_->widget(), QPoint(0, 0)).y() + area_->verticalScrollBar()->value();
        const int margin = viewport->height();
        if (pitch > 0) {
            firstRow = std::max(0, int(std::floor((shownTop - margin) / pitch)));
            lastRow = int(std::ceil((shownTop + viewport->height() + margin) / pitch));
            keepFirst = int(std::floor((shownTop - 3 * margin) / pitch));
            keepLast = int(std::ceil((shownTop + viewport->height() + 3 * margin) / pitch));
        }
    }
    for (int i = 0; i < keys_.size(); ++i) {
        const int row = i / columns;
        const int col = i % columns;
        QWidget *cell = cells_.value(keys_.at(i));
        if (cell && i > 0 && (row < keepFirst || row > keepLast)) {
            delete cell;
            cells_.remove(keys_.at(i));
            continue;
        }
        if (!cell) {
            if (row < firstRow || row > lastRow)
                continue;
            cell = make_(keys_.at(i), this);
            cells_.insert(keys_.at(i), cell);
            cell->show();
        }
        const double x = col * (slot + layout_.columnSpacing) + (layout_.centred ? (slot - column) / 2 : 0);
        cell->setGeometry(QRect(int(std::round(x)), int(std::round(row * pitch)), int(std::round(column)), height));
    }
}

} // namespace qs
