#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace qs {

// A grid of adaptive columns, as many as fit at the least width, that makes
// a cell only when its row comes near the scroll area's view and drops it once
// it is far away. Cells of rows that show are made at once; those of the rows
// near them one per event-loop turn, nearest first, so a scroll frame makes
// few. Cells are kept by key, so a new list of keys moves, adds and drops
// cells without making the kept ones again. Every cell is as high as the
// first one at the column width, which is always made.
class LazyGrid : public QWidget {
    Q_OBJECT
public:
    struct Layout {
        double minColumn = 248;
        std::optional<double> maxColumn;
        double columnSpacing = 24;
        double rowSpacing = 24;
        bool centred = true; // else cells sit at the leading edge of their column
    };
    using Make = std::function<QWidget *(const QString &key, QWidget *parent)>;
    // Called on a cell made ahead of its row showing, once it has its place.
    using Prepare = std::function<void(QWidget *cell)>;

    LazyGrid(Layout layout, Make make, QWidget *parent = nullptr);

    // The scroll area whose view decides which rows are made.
    void setScrollArea(QScrollArea *area);
    void setPrepare(Prepare prepare) { prepare_ = std::move(prepare); }
    void setKeys(const QStringList &keys);
    // The least and most width of a column; cells already made are placed again.
    void setColumnRange(double least, std::optional<double> most);
    const QStringList &keys() const { return keys_; }
    // The cell of a key, or null while it is not made (or no longer).
    QWidget *cell(const QString &key) const { return cells_.value(key); }
    const QHash<QString, QWidget *> &cells() const { return cells_; }

    int columnCount(int width) const;
    double columnWidth(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int cellHeight(double width) const;
    // Makes the cells of the rows that show, places every made cell and
    // queues the making of those near the view.
    void place();
    // Makes the missing cell nearest the view among the rows near it.
    void makeAhead();
    struct Rows {
        int shownFirst, shownLast; // made at once
        int nearFirst, nearLast;   // made one a turn
        int keepFirst, keepLast;   // dropped beyond
    };
    Rows rows(double pitch) const;
    QWidget *make(int index);
    void setCellGeometry(QWidget *cell, int index) const;

    Layout layout_;
    Make make_;
    Prepare prepare_;
    bool aheadQueued_ = false;
    QStringList keys_;
    QHash<QString, QWidget *> cells_;
    QPointer<QScrollArea> area_;
    QPointer<QWidget> viewport_;
};

} // namespace qs
