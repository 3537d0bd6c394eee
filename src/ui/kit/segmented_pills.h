#pragma once

#include "ui/kit/animator.h"
#include "ui/kit/value_binding.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qs {

// The segmented control: text options in a capsule tray; the selected one sits
// on a yellow pill that slides to a newly clicked option. This core works on
// option positions; SegmentedPillsOf<T> binds it to values.
class SegmentedPills : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString title;
        std::optional<QString> accessibilityLabel = std::nullopt;
        bool devanagari = false;
    };

    // Heights, side space and the Devanagari drop of one option.
    struct Metrics {
        double optionHeight;
        double sidePadding;
        double trayHeight;
    };
    static Metrics metricsFor(bool compact);
    static constexpr double kDevanagariDrop = 1.5;

    SegmentedPills(std::vector<Option> options, std::optional<int> selected, bool compact = false,
                   QWidget *parent = nullptr);

    const std::vector<Option> &options() const { return options_; }
    std::optional<int> selectedIndex() const { return selected_; }
    // Marks an option selected: animated slides the pill (a click does so),
    // otherwise it jumps there. An index outside the options selects nothing.
    void setSelectedIndex(std::optional<int> index, bool animated = false);
    bool compact() const { return compact_; }

    // An option's capsule in the tray.
    QRectF optionRect(int index) const;
    // Where the pill is drawn now; empty when nothing is selected.
    QRectF pillRect() const;
    QAbstractButton *optionButton(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Every click, also on the option already selected.
    void optionClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double optionWidth(int index) const;
    void placeOptions();

    std::vector<Option> options_;
    std::vector<QAbstractButton *> buttons_;
    std::optional<int> selected_;
    bool compact_;
    // The pill slides from pillFrom_ to the selected option as slide_ runs 0 → 1.
    QRectF pillFrom_;
    Animator slide_;
};

// Binds pills to values of T through a get and a set: a click sets the
// option's value (also the one selected) and slides the pill; refresh() reads
// the value again after an outside change and jumps. Owned by the pills.
template <typename T>
class SegmentedPillsOf : public ValueBinding<SegmentedPills, T> {
public:
    SegmentedPillsOf(SegmentedPills *pills, std::vector<T> values, std::function<T()> get,
                     std::function<void(const T &)> set)
        : ValueBinding<SegmentedPills, T>(pills, &SegmentedPills::optionClicked, std::move(values), std::move(get),
                                          std::move(set))
    {
    }
};

} // namespace qs
