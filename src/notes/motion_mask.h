#pragma once

#include "notes/gray_frame.h"

#include <optional>

namespace qs {

// Learns which 8 × 8 blocks of the picture keep moving (a webcam bubble,
// a playing video, a clock) so the snapshot pass can leave them out.
class MotionMask {
public:
    static constexpr int kBlock = 8;
    static constexpr int kChangedLevel = 29;       // a pixel moved when it differs by this much
    static constexpr int kPixelsPerMovingBlock = 2;
    static constexpr int kMinimumPairs = 60;
    static constexpr double kBusyShare = 0.5;

    MotionMask() = default;

    void add(const GrayFrame &frame);
    // Per-pixel flags of the blocks to ignore, or nothing when too few pairs
    // were seen or no block is busy.
    std::optional<PixelFlags> ignored(int width, int height) const;

    int pairs() const noexcept { return pairs_; }
    const std::vector<int> &moves() const noexcept { return moves_; }

private:
    std::optional<GrayFrame> previous_;
    std::vector<int> moves_;
    int pairs_ = 0;
    int blockColumns_ = 0;
    int blockRows_ = 0;
};

} // namespace qs
