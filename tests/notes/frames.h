/*
 * Makes flat grey frames and paints rectangles into them.
 */
#pragma once

#include "notes/gray_frame.h"

// Small synthetic boards for the detector and mask tests.
namespace notestest {

inline qs::GrayFrame filled(int width, int height, std::uint8_t value)
{
    return qs::GrayFrame(width, height, std::vector<std::uint8_t>(std::size_t(width) * height, value));
}

// Works on its own copy, so the caller's frame stays unchanged. The rectangle is clipped at the
// right and bottom; x and y must not be negative.
inline qs::GrayFrame withRect(qs::GrayFrame frame, int x, int y, int w, int h, std::uint8_t value)
{
    for (int row = y; row < y + h && row < frame.height; ++row)
        for (int col = x; col < x + w && col < frame.width; ++col)
            frame.pixels[std::size_t(row) * frame.width + col] = value;
    return frame;
}

} // namespace notestest
