#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace qs {

// True for the screen pixel formats that convertScreenPicture() takes.
bool isScreenPixelFormat(int format);

// Converts a screen picture (BGR0, BGRA, RGB0 or RGBA, full range) into the
// movie's 4:2:0 picture: BT.709 in video range, each chroma sample the mean
// of its 2 × 2 pixels, alpha ignored. picture is a YUV420P frame of even size
// with its buffers; source must be as large, or one pixel wider or taller
// (an odd source size), and the extra column or row is left out. False when
// the formats or sizes don't fit, and nothing is written then.
bool convertScreenPicture(const AVFrame &source, AVFrame &picture);

} // namespace qs
