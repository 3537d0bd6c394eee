#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace qs {

// One row of a flow: the children's positions in order, the width with the
// gaps and the height of its tallest child.
struct FlowRow {
    std::vector<int> indices;
    double width = 0;
    double height = 0;
    friend bool operator==(const FlowRow &, const FlowRow &) = default;
};

enum class FlowAlignment { leading, center, trailing };

// Children left to right, a new row when the next one would pass `width`
// (none: open, one row). A child wider than the width gets a row of its own;
// children are never resized. No children, no rows.
std::vector<FlowRow> flowRows(const std::vector<QSizeF> &sizes, double spacing, std::optional<double> width);

// The proposed width (or the widest row) by the rows' heights and gaps.
QSizeF flowSize(const std::vector<QSizeF> &sizes, double spacing, double lineSpacing, std::optional<double> width);

// Each child's rectangle in bounds, at its own size, centred vertically in
// its row; rows placed by alignment one by one.
std::vector<QRectF> flowPlace(const std::vector<QSizeF> &sizes, double spacing, double lineSpacing,
                              FlowAlignment alignment, const QRectF &bounds);

// A layout that wraps its items like words in a paragraph, each at its size hint.
class FlowLayout : public QLayout {
public:
    FlowLayout(double spacing, double lineSpacing, FlowAlignment alignment, QWidget *parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return spacing_; }
    double lineSpacing() const { return lineSpacing_; }
    FlowAlignment flowAlignment() const { return alignment_; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    std::vector<QSizeF> itemSizes() const;

    QList<QLayoutItem *> items_;
    double spacing_;
    double lineSpacing_;
    FlowAlignment alignment_;
};

} // namespace qs
