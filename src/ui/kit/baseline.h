#pragma once

class QWidget;

namespace qs {

// Widgets that know where their first line of text sits.
class BaselineProvider {
public:
    virtual ~BaselineProvider() = default;
    // From the widget's top to its first text baseline.
    virtual double firstBaseline() const = 0;
};

// The first baseline of any widget: its own answer, a label's, a container's
// first visible child's, else the middle of its ideal height.
double firstBaseline(const QWidget *widget);

} // namespace qs
