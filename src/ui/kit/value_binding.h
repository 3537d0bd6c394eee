#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace qs {

// Binds a control that shows one of several options to values of T through a
// get and a set: a click (the control's clicked signal, with the option's
// index) sets the option's value and selects the one get then gives, animated;
// refresh() reads the value again after an outside change and jumps. Owned by
// the control, which has setSelectedIndex(std::optional<int>, bool animated).
template <typename Control, typename T>
class ValueBinding : public QObject {
public:
    ValueBinding(Control *control, void (Control::*clicked)(int), std::vector<T> values, std::function<T()> get,
                 std::function<void(const T &)> set)
        : QObject(control), control_(control), values_(std::move(values)), get_(std::move(get)), set_(std::move(set))
    {
        connect(control, clicked, this, [this](int index) {
            if (index < 0 || size_t(index) >= values_.size())
                return;
            set_(values_[size_t(index)]);
            control_->setSelectedIndex(indexOf(get_()), true);
        });
        refresh();
    }

    void refresh() { control_->setSelectedIndex(indexOf(get_()), false); }

private:
    std::optional<int> indexOf(const T &value) const
    {
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i] == value)
                return int(i);
        return std::nullopt;
    }

    Control *control_;
    std::vector<T> values_;
    std::function<T()> get_;
    std::function<void(const T &)> set_;
};

} // namespace qs
