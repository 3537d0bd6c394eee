#pragma once

#include "library/lecture.h"

#include <QWidget>

#include <functional>

namespace qs {

class SegmentedPills;
template <typename T>
class SegmentedPillsOf;

// The caption-script switch: Hinglish, हिंदी (in the Devanagari face) and
// English on segmented pills, read as "Captions in …", the whole control as
// "Caption script".
class ScriptToggle : public QWidget {
    Q_OBJECT
public:
    ScriptToggle(std::function<CaptionScript()> get, std::function<void(const CaptionScript &)> set,
                 bool compact = false, QWidget *parent = nullptr);

    SegmentedPills *pills() const { return pills_; }
    // Reads the selection again after an outside change; the pill jumps.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    SegmentedPills *pills_;
    SegmentedPillsOf<CaptionScript> *binding_;
};

} // namespace qs
