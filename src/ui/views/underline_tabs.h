#pragma once

#include "ui/kit/animator.h"
#include "ui/kit/value_binding.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qs {

// A row of text tabs with an accent underline under the selected one, which
// slides to a newly clicked tab. Works on positions; UnderlineTabsOf<T> binds
// it to values.
class UnderlineTabs : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString title;
        std::optional<QString> badge;
    };

    explicit UnderlineTabs(std::vector<Item> items, std::optional<int> selected = std::nullopt,
                           QWidget *parent = nullptr);

    const std::vector<Item> &items() const { return items_; }
    std::optional<int> selectedIndex() const { return selected_; }
    void setSelectedIndex(std::optional<int> index, bool animated = false);
    // A tab's whole label, the hit area.
    QRectF tabRect(int index) const;
    // The accent underline now; empty when no tab is selected.
    QRectF underlineRect() const;
    QAbstractButton *tabButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QSizeF tabSize(int index) const;
    QRectF restingUnderline(int index) const;

    std::vector<Item> items_;
    std::vector<QAbstractButton *> buttons_;
    std::optional<int> selected_;
    QRectF from_;
    Animator slide_;
};

// Binds tabs to values of T through a get and a set, like SegmentedPillsOf.
template <typename T>
class UnderlineTabsOf : public ValueBinding<UnderlineTabs, T> {
public:
    UnderlineTabsOf(UnderlineTabs *tabs, std::vector<T> values, std::function<T()> get,
                    std::function<void(const T &)> set)
        : ValueBinding<UnderlineTabs, T>(tabs, &UnderlineTabs::tabClicked, std::move(values), std::move(get),
                                         std::move(set))
    {
    }
};

} // namespace qs
