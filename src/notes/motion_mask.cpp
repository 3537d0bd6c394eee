/*
 * Finds the parts of the picture that change too often to be writing, by comparing successive grey
 * frames block by block. add counts, for each block of a grid fixed by the first frame, in how
 * many frame pairs it moved; ignored turns those counts into per-pixel flags. Frames must
 * therefore be added in time order, and ignored gives an answer only after enough pairs.
 */
#include "notes/motion_mask.h"

#include <cstdlib>

namespace qs {

GrayFrame::GrayFrame(int width, int height, std::vector<std::uint8_t> pixels)
    : width(width), height(height), pixels(std::move(pixels))
{
    // The parameter has been moved from by now, so the size check has to read the member.
    Q_ASSERT(width >= 0 && height >= 0
             && this->pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void MotionMask::add(const GrayFrame &frame)
{
    if (moves_.empty() && !previous_) {
        // Rounding up gives a partly filled edge block its own cell: a height of 180 makes 23
        // rows.
        blockColumns_ = (frame.width + kBlock - 1) / kBlock;
        blockRows_ = (frame.height + kBlock - 1) / kBlock;
        moves_.assign(static_cast<std::size_t>(blockColumns_) * blockRows_, 0);
    }
    // A frame of another size forms no pair; it just becomes the one the next frame is compared
    // with.
    if (previous_ && previous_->pixelCount() == frame.pixelCount()) {
        ++pairs_;
        // Blocks follow the first frame's grid; anything outside it is not counted.
        const int w = frame.width;
        std::vector<int> changed(moves_.size(), 0);
        const std::uint8_t *a = previous_->pixels.data();
        const std::uint8_t *b = frame.pixels.data();
        for (int y = 0; y < frame.height; ++y) {
            const int blockRow = y / kBlock;
            if (blockRow >= blockRows_)
                break;
            int *row = changed.data() + static_cast<std::size_t>(blockRow) * blockColumns_;
            const std::size_t offset = static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x) {
                if (std::abs(int(a[offset + x]) - int(b[offset + x])) >= kChangedLevel) {
                    const int column = x / kBlock;
                    if (column < blockColumns_)
                        ++row[column];
                }
            }
        }
        // A block gains at most one move per pair however many pixels changed, so its count never
        // exceeds pairs_.
        for (std::size_t i = 0; i < moves_.size(); ++i)
            if (changed[i] >= kPixelsPerMovingBlock)
                ++moves_[i];
    }
    previous_ = frame;
}

std::optional<PixelFlags> MotionMask::ignored(int width, int height) const
{
    if (pairs_ < kMinimumPairs)
        return std::nullopt;
    std::vector<std::uint8_t> busy(moves_.size(), 0);
    bool anyBusy = false;
    for (std::size_t i = 0; i < moves_.size(); ++i) {
        // The share must be exceeded: of 60 pairs, 30 moves leave a block quiet and 31 make it
        // busy.
        if (double(moves_[i]) / double(pairs_) > kBusyShare) {
            busy[i] = 1;
            anyBusy = true;
        }
    }
    if (!anyBusy)
        return std::nullopt;

    // Busy blocks are widened by one block on every side, so a lone one away from the edges covers
    // 3 × 3 blocks. The result goes to a second array; marking busy itself would let the growth
    // run on across the grid.
    std::vector<std::uint8_t> blocked(moves_.size(), 0);
    for (int by = 0; by < blockRows_; ++by) {
        for (int bx = 0; bx < blockColumns_; ++bx) {
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy) {
                for (int dx = -1; dx <= 1 && !hit; ++dx) {
                    const int nx = bx + dx;
                    const int ny = by + dy;
                    if (nx >= 0 && ny >= 0 && nx < blockColumns_ && ny < blockRows_)
                        hit = busy[static_cast<std::size_t>(ny) * blockColumns_ + nx] != 0;
                }
            }
            blocked[static_cast<std::size_t>(by) * blockColumns_ + bx] = hit ? 1 : 0;
        }
    }

    if (width <= 0 || height <= 0)
        return PixelFlags{};
    PixelFlags flags(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const int by = y / kBlock;
        for (int x = 0; x < width; ++x) {
            const int bx = x / kBlock;
            // Pixels beyond the learned grid keep flag 0 and so stay in the picture.
            if (bx < blockColumns_ && by < blockRows_)
                flags[static_cast<std::size_t>(y) * width + x]
                    = blocked[static_cast<std::size_t>(by) * blockColumns_ + bx];
        }
    }
    return flags;
}

} // namespace qs
