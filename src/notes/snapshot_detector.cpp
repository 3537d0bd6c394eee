/*
 * Picks frames of a board by the share of grey pixels that changed. Frames must go through add()
 * in time order, one per tick, with finish() after the last. Each frame is compared with the one
 * before it, with a short history and with reference_, the state new writing is measured from.
 * Frames that pass go to keep(), which moves reference_ and drops near-duplicates.
 */
#include "notes/snapshot_detector.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qs {

SnapshotDetector::SnapshotDetector(std::vector<Stroke> strokes, std::optional<PixelFlags> ignored)
    : strokes_(std::move(strokes)), ignored_(std::move(ignored))
{
    // strokeActive() walks the strokes once and relies on this order by start time.
    std::stable_sort(strokes_.begin(), strokes_.end(),
                     [](const Stroke &a, const Stroke &b) { return a.start < b.start; });
}

double SnapshotDetector::changedShare(const GrayFrame &a, const GrayFrame &b, const std::optional<PixelFlags> &ignored)
{
    const std::size_t count = a.pixelCount();
    // Frames of different size count as wholly changed, so they can pass as new but never as
    // stable or duplicate.
    if (count != b.pixelCount())
        return 1;
    if (count == 0)
        return 0;
    const std::uint8_t *pa = a.pixels.data();
    const std::uint8_t *pb = b.pixels.data();
    // Branch-free counting: these loops run several times for every frame.
    std::uint32_t changed = 0;
    std::uint32_t looked = 0;
    // Flags of another size are disregarded and every pixel is looked at.
    if (ignored && ignored->size() == count) {
        const std::uint8_t *flags = ignored->data();
        for (std::size_t i = 0; i < count; ++i) {
            const int d = int(pa[i]) - int(pb[i]);
            const std::uint32_t use = flags[i] == 0;
            looked += use;
            changed += use & std::uint32_t(d >= kChangedLevel || d <= -kChangedLevel);
        }
    } else {
        looked = std::uint32_t(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int d = int(pa[i]) - int(pb[i]);
            changed += std::uint32_t(d >= kChangedLevel || d <= -kChangedLevel);
        }
    }
    // With every pixel flagged there is nothing to compare, and the result is 0 instead of a
    // division by zero.
    return looked == 0 ? 0.0 : double(changed) / double(looked);
}

int SnapshotDetector::median(const GrayFrame &frame)
{
    const std::size_t count = frame.pixelCount();
    if (count == 0)
        return 0;
    std::array<std::size_t, 256> histogram{};
    for (std::uint8_t v : frame.pixels)
        ++histogram[v];
    std::size_t atMost = 0;
    for (int v = 0; v < 256; ++v) {
        atMost += histogram[v];
        // The lower median: for the pixels 10, 10, 200, 200, atMost is 2 at v = 10, and 2 * 2 >= 4
        // returns 10.
        if (2 * atMost >= count)
            return v;
    }
    return 255;
}

PixelFlags SnapshotDetector::inkMask(const GrayFrame &frame)
{
    const int m = median(frame);
    PixelFlags mask(frame.pixelCount(), 0);
    // Ink may be lighter or darker than the median, so this holds for chalk and marker alike; a
    // difference of exactly kInkLevel is not ink.
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = std::abs(int(frame.pixels[i]) - m) > kInkLevel;
    return mask;
}

bool SnapshotDetector::hasContent(const GrayFrame &frame)
{
    const std::size_t count = frame.pixelCount();
    if (count == 0)
        return false;
    const int m = median(frame);
    std::size_t ink = 0;
    for (std::uint8_t v : frame.pixels)
        ink += std::abs(int(v) - m) > kInkLevel;
    // The division is whole: 1000 pixels give 2, so at least 3 ink pixels are needed.
    return ink > count / kContentDivisor;
}

// Gives flagged pixels the frame's median, so that hasContent(), which takes no flags, can't count
// them as ink.
GrayFrame SnapshotDetector::blanked(const GrayFrame &frame, const std::optional<PixelFlags> &flags)
{
    if (!flags || flags->size() != frame.pixelCount())
        return frame;
    GrayFrame out = frame;
    const auto m = static_cast<std::uint8_t>(median(frame));
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        if ((*flags)[i])
            out.pixels[i] = m;
    return out;
}

bool SnapshotDetector::contains(const GrayFrame &a, const GrayFrame &b)
{
    if (a.pixelCount() != b.pixelCount() || b.pixelCount() == 0)
        return false;
    const PixelFlags ink = inkMask(b);
    std::size_t looked = 0;
    std::size_t changed = 0;
    // Only where b has ink is a compared, so a may hold more writing. Of 100 ink pixels 4 may
    // differ, but not 5.
    for (std::size_t i = 0; i < ink.size(); ++i) {
        if (!ink[i])
            continue;
        ++looked;
        changed += std::abs(int(a.pixels[i]) - int(b.pixels[i])) >= kChangedLevel;
    }
    if (looked == 0)
        return false;
    return double(changed) / double(looked) < kContainedShare;
}

// nextStroke_ only moves forward, so from must not fall between calls. The first stroke not yet
// over decides alone, as later ones start no earlier.
bool SnapshotDetector::strokeActive(double from, double to)
{
    while (nextStroke_ < strokes_.size()) {
        const Stroke &s = strokes_[nextStroke_];
        if (s.end < from) {
            ++nextStroke_;
            continue;
        }
        return s.start <= to;
    }
    return false;
}

void SnapshotDetector::add(const GrayFrame &frame)
{
    GrayFrame b = blanked(frame, ignored_);
    // Starts at -1, so the first frame gets index 0 and time 0, and frame 10 is at 5 seconds.
    ++index_;
    if (!reference_)
        reference_ = b;

    if (!history_.empty()) {
        const GrayFrame &p = history_.back();
        // A wipe: over a quarter of the pixels changed at once. The frame before it is picked
        // without waiting for stillness, since its writing is about to be lost from view.
        if (share(p, b) > kWipeShare && share(*reference_, p) >= kNewShare && hasContent(p)) {
            const GrayFrame before = p;
            keep(before, index_ - 1);
        }
    }

    history_.push_back(std::move(b));
    if (history_.size() > kHistory)
        history_.erase(history_.begin());

    // Seven frames span six ticks, 3 seconds, the same stretch as quiet.
    if (history_.size() != kHistory || !reference_)
        return;
    const GrayFrame &newest = history_.back();
    const double t = index_ * tick;
    // Every older frame is compared with the newest, not with its neighbour, so slow writing adds
    // up and is noticed.
    for (std::size_t i = 0; i + 1 < history_.size(); ++i) {
        const GrayFrame &older = history_[i];
        if (older.pixelCount() != newest.pixelCount() || share(older, newest) >= kStableShare)
            return;
    }
    if (strokeActive(t - quiet, t))
        return;
    if (share(*reference_, newest) < kNewShare)
        return;
    // A settled board without content is not picked but becomes the reference, so the next writing
    // is measured against the empty board.
    if (hasContent(newest))
        keep(newest, index_);
    else
        reference_ = newest;
}

void SnapshotDetector::keep(const GrayFrame &frame, int index)
{
    // Set even when the frame turns out to be a duplicate below; otherwise the same still board
    // would pass as new on every tick.
    reference_ = frame;
    // A change of 0.4 % is enough to be new but still a near-duplicate, so the later frame takes
    // the last one's place.
    if (!kept_.empty() && share(kept_.back().frame, frame) < kDuplicateShare)
        kept_.pop_back();
    for (const Kept &k : kept_)
        if (k.frame.pixelCount() == frame.pixelCount() && share(k.frame, frame) < kDuplicateShare)
            return;
    kept_.push_back({Pick{index * tick, index}, frame});
}

std::vector<SnapshotDetector::Pick> SnapshotDetector::picks(std::size_t from) const
{
    std::vector<Pick> out;
    for (std::size_t i = from > 0 ? from - 1 : 0; i < kept_.size(); ++i)
        out.push_back(kept_[i].pick);
    return out;
}

std::vector<SnapshotDetector::Pick> SnapshotDetector::finish()
{
    // The last frame needs neither stillness nor a resting pen, as no later frame can settle it.
    if (!history_.empty() && reference_) {
        const GrayFrame p = history_.back();
        if (share(*reference_, p) >= kNewShare && hasContent(p))
            keep(p, index_);
    }
    return picks(0);
}

} // namespace qs
