#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace qs {

// A small luma picture of the board: video-range grey values, row by row
// from the top left.
struct GrayFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    GrayFrame() = default;
    // pixels must hold exactly width × height values.
    GrayFrame(int width, int height, std::vector<std::uint8_t> pixels);

    std::size_t pixelCount() const noexcept { return pixels.size(); }
    bool operator==(const GrayFrame &) const = default;
};

// One flag per pixel; a set flag (non-zero) marks a pixel to leave out.
using PixelFlags = std::vector<std::uint8_t>;

// A picked board picture.
struct BoardSnapshot {
    double time = 0;     // seconds into the movie
    QString file;        // relative to the lecture folder: "<subfolder>/001.jpg"
    GrayFrame frame;     // the grey frame of the moment, ignored regions blanked

    bool operator==(const BoardSnapshot &) const = default;
};

} // namespace qs
