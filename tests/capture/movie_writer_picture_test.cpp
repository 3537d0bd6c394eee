/*
 * Checks convertScreenPicture, which turns a 32-bit RGB screen frame into a planar YUV 4:2:0
 * picture. screenFrame paints a source from a function of x and y, moviePicture makes a target
 * prefilled with a known value, and sample reads one plane back. The results are compared with
 * BT.709 values, with the mean of neighbouring pixels and with swscale's output. Refused input
 * must leave the prefilled value in place.
 */
#include "capture/movie_writer_picture.h"

#include "platform/ffmpeg.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using Pixel = std::array<int, 3>; // red, green, blue

// Handles 4-byte pixel formats only, since it writes four bytes per pixel into the first plane.
qs::av::Frame screenFrame(AVPixelFormat format, int width, int height, const std::function<Pixel(int, int)> &at)
{
    qs::av::Frame frame = qs::av::allocFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    // Rows padded past the pixels, as an X server's or a pool's may be.
    qs::av::check(av_frame_get_buffer(frame.get(), 64), "av_frame_get_buffer");
    const bool blueFirst = format == AV_PIX_FMT_BGR0 || format == AV_PIX_FMT_BGRA;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Pixel p = at(x, y);
            // Steps by linesize and not by width · 4, because the rows may be padded.
            std::uint8_t *d = frame->data[0] + y * frame->linesize[0] + 4 * x;
            d[0] = std::uint8_t(blueFirst ? p[2] : p[0]);
            d[1] = std::uint8_t(p[1]);
            d[2] = std::uint8_t(blueFirst ? p[0] : p[2]);
            d[3] = 0x5a; // alpha or padding, never read
        }
    return frame;
}

qs::av::Frame moviePicture(int width, int height)
{
    qs::av::Frame frame = qs::av::allocFrame();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    qs::av::check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    // Video-range samples start at 16, so a 7 found later means the sample was not written. The
    // chroma planes have half as many rows as the luma plane.
    for (int plane = 0; plane < 3; ++plane)
        std::memset(frame->data[plane], 7, std::size_t(frame->linesize[plane]) * (plane ? height / 2 : height));
    return frame;
}

// For planes 1 and 2, x and y count chroma samples, each covering two pixels across and two down.
int sample(const AVFrame &f, int plane, int x, int y)
{
    return f.data[plane][y * f.linesize[plane] + x];
}

// BT.709 in video range, as players decode HD pictures.
TEST(ScreenPictureConversion, SolidColoursGiveTheirBt709VideoRangeValues)
{
    struct Case {
        const char *name;
        Pixel rgb;
        int y, cb, cr;
    };
    // Red, for example, has a luma of 16 + 219 · 0.2126 = 62.6, rounded to 63, and its Cr reaches
    // the upper limit of 240. Grey gives 16 + 219 · 128 / 255, which rounds to 126.
    const Case cases[] = {
        {"white", {255, 255, 255}, 235, 128, 128}, {"black", {0, 0, 0}, 16, 128, 128},
        {"red", {255, 0, 0}, 63, 102, 240},        {"green", {0, 255, 0}, 173, 42, 26},
        {"blue", {0, 0, 255}, 32, 240, 118},       {"grey", {128, 128, 128}, 126, 128, 128},
    };
    for (const AVPixelFormat format : {AV_PIX_FMT_BGR0, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB0, AV_PIX_FMT_RGBA})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(av_get_pix_fmt_name(format)) + " " + c.name);
            qs::av::Frame source = screenFrame(format, 40, 6, [&](int, int) { return c.rgb; });
            qs::av::Frame picture = moviePicture(40, 6);
            ASSERT_TRUE(qs::convertScreenPicture(*source, *picture));
            // Takes the first and the last pixel and one between them, so a conversion that stops
            // short of the row's end or the last row is noticed.
            for (const auto &[x, y] : {std::pair{0, 0}, std::pair{39, 5}, std::pair{17, 3}})
                EXPECT_NEAR(sample(*picture, 0, x, y), c.y, 1);
            // The chroma planes of a 40 × 6 picture are 20 × 3, which makes (19, 2) their last
            // sample.
            for (const auto &[x, y] : {std::pair{0, 0}, std::pair{19, 2}, std::pair{8, 1}}) {
                EXPECT_NEAR(sample(*picture, 1, x, y), c.cb, 1);
                EXPECT_NEAR(sample(*picture, 2, x, y), c.cr, 1);
            }
        }
}

TEST(ScreenPictureConversion, ChromaIsTheMeanOfEachTwoByTwoBlock)
{
    // Red and blue columns: every chroma sample sees two of each.
    qs::av::Frame source = screenFrame(AV_PIX_FMT_BGR0, 8, 4, [](int x, int) {
        return x % 2 ? Pixel{0, 0, 255} : Pixel{255, 0, 0};
    });
    qs::av::Frame picture = moviePicture(8, 4);
    ASSERT_TRUE(qs::convertScreenPicture(*source, *picture));
    EXPECT_NEAR(sample(*picture, 0, 0, 0), 63, 1);
    EXPECT_NEAR(sample(*picture, 0, 1, 0), 32, 1);
    for (int x = 0; x < 4; ++x) {
        // The means are 171 for Cb and 179 for Cr. A converter that took just one pixel of the
        // block would give 102 or 240 for Cb. Row 1 is made from source rows 2 and 3.
        EXPECT_NEAR(sample(*picture, 1, x, 1), (102 + 240) / 2, 1);
        EXPECT_NEAR(sample(*picture, 2, x, 1), (240 + 118) / 2, 1);
    }
}

// The library's own converter, same matrix and ranges, as the reference.
TEST(ScreenPictureConversion, AgreesWithTheLibraryConverterOnAGradientAndCropsAnOddSize)
{
    constexpr int w = 130, h = 74; // source 131 × 75: the last column and row are left out
    // Red wraps to 0 at x = 128, which puts a hard step near the right edge, while green and blue
    // stay below 256 at this size.
    qs::av::Frame source = screenFrame(AV_PIX_FMT_BGR0, w + 1, h + 1, [](int x, int y) {
        return Pixel{(x * 2) % 256, (y * 3) % 256, (x + y) % 256};
    });
    qs::av::Frame picture = moviePicture(w, h);
    ASSERT_TRUE(qs::convertScreenPicture(*source, *picture));

    // The cropped source, converted by swscale.
    qs::av::Frame cropped = screenFrame(AV_PIX_FMT_BGR0, w, h, [](int x, int y) {
        return Pixel{(x * 2) % 256, (y * 3) % 256, (x + y) % 256};
    });
    qs::av::Frame reference = moviePicture(w, h);
    qs::av::Scaler scaler(sws_getContext(w, h, AV_PIX_FMT_BGR0, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                         nullptr, nullptr, nullptr));
    ASSERT_TRUE(scaler);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Full range for the RGB side, video range for the picture, and neutral brightness, contrast
    // and saturation (1 << 16 is 1.0 in fixed point). Without this call swscale would use its
    // default BT.601 matrix and the comparison would mean nothing.
    sws_setColorspaceDetails(scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, bt709, 0, 0, 1 << 16, 1 << 16);
    ASSERT_GE(sws_scale_frame(scaler.get(), reference.get(), cropped.get()), 0);

    int worstLuma = 0, worstChroma = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            worstLuma = std::max(worstLuma, std::abs(sample(*picture, 0, x, y) - sample(*reference, 0, x, y)));
    // Away from the edges, where the two place chroma alike.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 1; y < h / 2 - 1; ++y)
            for (int x = 1; x < w / 2 - 1; ++x)
                worstChroma = std::max(worstChroma, std::abs(sample(*picture, plane, x, y) - sample(*reference, plane, x, y)));
    EXPECT_LE(worstLuma, 1);
    // Chroma gets a wider tolerance than luma because the two converters need not filter
    // neighbouring pixels in the same way.
    EXPECT_LE(worstChroma, 3);
}

TEST(ScreenPictureConversion, RefusesFormatsAndSizesItCannotTakeWithoutWriting)
{
    struct Case {
        const char *name;
        AVPixelFormat format;
        int width, height; // source; the picture is 16 × 8
    };
    // One extra column or row is cropped, as the 131 × 75 source above shows, so the oversized
    // cases exceed the picture by two.
    const Case cases[] = {
        {"not a screen format", AV_PIX_FMT_RGB24, 16, 8},
        {"smaller", AV_PIX_FMT_BGR0, 14, 8},
        {"two columns wider", AV_PIX_FMT_BGR0, 18, 8},
        {"two rows taller", AV_PIX_FMT_BGR0, 16, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pixels are left unset, since a refusal has to rest on format and size alone.
        qs::av::Frame source = qs::av::allocFrame();
        source->format = c.format;
        source->width = c.width;
        source->height = c.height;
        ASSERT_GE(av_frame_get_buffer(source.get(), 0), 0);
        qs::av::Frame picture = moviePicture(16, 8);
        EXPECT_FALSE(qs::convertScreenPicture(*source, *picture));
        EXPECT_EQ(sample(*picture, 0, 0, 0), 7);
        // The last Cr sample: the chroma planes of a 16 × 8 picture are 8 × 4. Together with the
        // first luma sample it covers both ends of the picture.
        EXPECT_EQ(sample(*picture, 2, 7, 3), 7);
    }
}

} // namespace
