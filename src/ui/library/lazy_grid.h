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
// it is far away. Cells are kept by key, so a new list of keys moves, adds and
// drops cells without making the kept ones again. Every cell is as high as the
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

    LazyGrid(Layout layout, Make make, QWidget *parent = nullptr);

    // The scroll area whose view decides which rows are made.
    void setScrollArea(QScrollArea *area);
    void setKeys(const QStringList &keys);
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
    // Makes the cells of the rows near the view and places every made cell.
    void place();

    Layout layout_;
    Make make_;
    QStringList keys_;
    QHash<QString, QWidget *> cells_;
    QPointer<QScrollArea> area_;
};

} // namespace qs
