#pragma once

#include "notes/gray_frame.h"
#include "capture/stroke.h"

#include <optional>
#include <vector>

namespace qs {

// Decides, frame by frame, when the board shows something worth a picture:
// the writing settled while the pen rested, or the board is about to be wiped.
class SnapshotDetector {
public:
    struct Pick {
        double time = 0;     // always frameIndex × tick
        int frameIndex = 0;
        bool operator==(const Pick &) const = default;
    };

    static constexpr double tick = 0.5;   // seconds between two frames
    static constexpr double quiet = 3.0;  // how long the pen must have rested

    static constexpr int kChangedLevel = 29;   // grey difference of a changed pixel
    static constexpr int kInkLevel = 40;       // ink differs from the median by more than this
    static constexpr int kContentDivisor = 500;
    static constexpr double kWipeShare = 0.25;
    static constexpr double kStableShare = 0.002;
    static constexpr double kNewShare = 0.003;
    static constexpr double kDuplicateShare = 0.005;
    static constexpr double kContainedShare = 0.05;
    static constexpr std::size_t kHistory = 7;

    SnapshotDetector(std::vector<Stroke> strokes, std::optional<PixelFlags> ignored);

    void add(const GrayFrame &frame);
    // The kept picks from position max(from − 1, 0) on: a pick that replaced
    // the last one is reported again.
    std::vector<Pick> picks(std::size_t from) const;
    std::vector<Pick> finish();
    std::size_t keptCount() const noexcept { return kept_.size(); }

    // Share of changed pixels, 0 to 1; flagged pixels are not looked at.
    static double changedShare(const GrayFrame &a, const GrayFrame &b, const std::optional<PixelFlags> &ignored);
    // Whether a holds the ink of b.
    static bool contains(const GrayFrame &a, const GrayFrame &b);
    static bool hasContent(const GrayFrame &frame);
    static PixelFlags inkMask(const GrayFrame &frame);
    static GrayFrame blanked(const GrayFrame &frame, const std::optional<PixelFlags> &flags);
    static int median(const GrayFrame &frame);

private:
    struct Kept {
        Pick pick;
        GrayFrame frame;
    };

    void keep(const GrayFrame &frame, int index);
    bool strokeActive(double from, double to);
    double share(const GrayFrame &a, const GrayFrame &b) const { return changedShare(a, b, ignored_); }

    std::vector<Stroke> strokes_;
    std::optional<PixelFlags> ignored_;
    std::vector<GrayFrame> history_;   // oldest first
    std::optional<GrayFrame> reference_;
    std::vector<Kept> kept_;
    int index_ = -1;
    std::size_t nextStroke_ = 0;
};

} // namespace qs
