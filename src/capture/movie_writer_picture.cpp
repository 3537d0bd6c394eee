/*
 * Turns a packed 32-bit RGB screen picture into planar YUV420P with integer arithmetic.
 * convertScreenPicture() checks formats and sizes, picks the red-first or blue-first row function
 * once, then walks the picture two rows at a time. Both row functions wrap the same template,
 * which reads blocks of 2 × 2 pixels and writes four luma samples and one sample in each chroma
 * plane. The weights are computed at compile time as 16-bit fixed point, so the loops hold no
 * floating-point work.
 */
#include "capture/movie_writer_picture.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>

// The row loops below are written for the vectoriser; it runs at this level
// only, and the AVX2 copies are picked at load time where the processor has it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("O3")
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QS_PICTURE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QS_PICTURE_CLONES
#endif

namespace qs {
namespace {

// BT.709 luma weights; video range puts luma on 16..235 and chroma on 16..240.
constexpr int kShift = 16;
constexpr double kR = 0.2126;
constexpr double kB = 0.0722;
constexpr double kG = 1.0 - kR - kB;

// Rounds to the nearest 1/65536. The cast cuts toward zero, so the half is subtracted for negative
// weights; kUR, about -1648.95, becomes -1649.
constexpr int fixedPoint(double v)
{
    return static_cast<int>(v * (1 << kShift) + (v < 0 ? -0.5 : 0.5));
}

constexpr double kLumaScale = 219.0 / 255.0;
constexpr double kChromaScale = 224.0 / 255.0;
// The three luma weights come to 11966, 40254 and 4064, 56284 together. White gives (56284 × 255 +
// kLumaOffset) >> 16 = 235, and black gives 16.
constexpr int kYR = fixedPoint(kLumaScale * kR);
constexpr int kYG = fixedPoint(kLumaScale * kG);
constexpr int kYB = fixedPoint(kLumaScale * kB);
// Chroma weights apply to the sum of four pixels, hence the quarter.
constexpr int kUR = fixedPoint(kChromaScale * -kR / (2 * (1 - kB)) / 4);
constexpr int kUG = fixedPoint(kChromaScale * -kG / (2 * (1 - kB)) / 4);
// The rounded weights of each chroma plane must add up to zero, or greys pick up a tint: here
// -1649 - 5547 + 7196 = 0, so a grey pixel block gives exactly 128.
constexpr int kUB = fixedPoint(kChromaScale * 0.5 / 4);
constexpr int kVR = fixedPoint(kChromaScale * 0.5 / 4);
constexpr int kVG = fixedPoint(kChromaScale * -kG / (2 * (1 - kR)) / 4);
constexpr int kVB = fixedPoint(kChromaScale * -kB / (2 * (1 - kR)) / 4);
// The added half of 1 << kShift makes the right shift round to nearest instead of down.
constexpr int kLumaOffset = (16 << kShift) + (1 << (kShift - 1));
constexpr int kChromaOffset = (128 << kShift) + (1 << (kShift - 1));

// Two source rows into two luma rows and one row of each chroma plane; R and
// B are the byte offsets of red and blue in a pixel.
template <int R, int B>
[[gnu::always_inline]] inline void convertRows(const std::uint8_t *__restrict top,
                                               const std::uint8_t *__restrict bottom,
                                               std::uint8_t *__restrict lumaTop, std::uint8_t *__restrict lumaBottom,
                                               std::uint8_t *__restrict cb, std::uint8_t *__restrict cr, int pairs)
{
    for (int x = 0; x < pairs; ++x) {
        // A pair is two pixels of four bytes, hence the step of 8. Green is at byte 1 in both
        // layouts, and byte 3 is not read.
        const std::uint8_t *p = top + 8 * x;
        const std::uint8_t *q = bottom + 8 * x;
        const int r0 = p[R], g0 = p[1], b0 = p[B], r1 = p[4 + R], g1 = p[5], b1 = p[4 + B];
        const int r2 = q[R], g2 = q[1], b2 = q[B], r3 = q[4 + R], g3 = q[5], b3 = q[4 + B];
        lumaTop[2 * x] = std::uint8_t((kYR * r0 + kYG * g0 + kYB * b0 + kLumaOffset) >> kShift);
        lumaTop[2 * x + 1] = std::uint8_t((kYR * r1 + kYG * g1 + kYB * b1 + kLumaOffset) >> kShift);
        lumaBottom[2 * x] = std::uint8_t((kYR * r2 + kYG * g2 + kYB * b2 + kLumaOffset) >> kShift);
        lumaBottom[2 * x + 1] = std::uint8_t((kYR * r3 + kYG * g3 + kYB * b3 + kLumaOffset) >> kShift);
        // Chroma works on plain sums of up to 1020. Pure blue gives (7196 × 1020 + kChromaOffset)
        // >> 16 = 240, the top of the range, so the narrowing to a byte needs no clamp.
        const int r = r0 + r1 + r2 + r3, g = g0 + g1 + g2 + g3, b = b0 + b1 + b2 + b3;
        cb[x] = std::uint8_t((kUR * r + kUG * g + kUB * b + kChromaOffset) >> kShift);
        cr[x] = std::uint8_t((kVR * r + kVG * g + kVB * b + kChromaOffset) >> kShift);
    }
}

#define QS_ROW_ARGUMENTS                                                                                            \
    const std::uint8_t *__restrict top, const std::uint8_t *__restrict bottom, std::uint8_t *__restrict lumaTop,    \
        std::uint8_t *__restrict lumaBottom, std::uint8_t *__restrict cb, std::uint8_t *__restrict cr, int pairs

// The clones attribute sits on these plain functions, and convertRows() is forced inline so that
// its loop is compiled anew for each processor variant.
QS_PICTURE_CLONES void convertBlueFirst(QS_ROW_ARGUMENTS)
{
    convertRows<2, 0>(top, bottom, lumaTop, lumaBottom, cb, cr, pairs);
}

QS_PICTURE_CLONES void convertRedFirst(QS_ROW_ARGUMENTS)
{
    convertRows<0, 2>(top, bottom, lumaTop, lumaBottom, cb, cr, pairs);
}

#undef QS_ROW_ARGUMENTS

} // namespace

bool isScreenPixelFormat(int format)
{
    return format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_BGRA || format == AV_PIX_FMT_RGB0
        || format == AV_PIX_FMT_RGBA;
}

bool convertScreenPicture(const AVFrame &source, AVFrame &picture)
{
    const int w = picture.width;
    const int h = picture.height;
    // Even sizes are required because the loops take whole 2 × 2 blocks; a 1921-pixel-wide source
    // goes with a 1920-pixel-wide picture.
    const bool fits = isScreenPixelFormat(source.format) && picture.format == AV_PIX_FMT_YUV420P && w >= 2
        && h >= 2 && w % 2 == 0 && h % 2 == 0 && (source.width == w || source.width == w + 1)
        && (source.height == h || source.height == h + 1) && source.data[0] && picture.data[0]
        && picture.data[1] && picture.data[2];
    if (!fits)
        return false;
    const bool blueFirst = source.format == AV_PIX_FMT_BGR0 || source.format == AV_PIX_FMT_BGRA;
    const auto convert = blueFirst ? convertBlueFirst : convertRedFirst;
    for (int y = 0; y < h; y += 2) {
        // Offsets are widened before multiplying, so that a large picture can't overflow int. Each
        // plane advances by its own linesize, which may include padding.
        const std::uint8_t *top = source.data[0] + std::ptrdiff_t(y) * source.linesize[0];
        std::uint8_t *luma = picture.data[0] + std::ptrdiff_t(y) * picture.linesize[0];
        convert(top, top + source.linesize[0], luma, luma + picture.linesize[0],
                picture.data[1] + std::ptrdiff_t(y / 2) * picture.linesize[1],
                picture.data[2] + std::ptrdiff_t(y / 2) * picture.linesize[2], w / 2);
    }
    return true;
}

} // namespace qs
