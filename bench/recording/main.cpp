// Records a 1920×1080 screen with the microphone, once still (the baseline),
// once changing every frame the way a class screen does (a page of text
// scrolling) and once filled with bands of colour that all
// change every frame (no class looks like this; it shows the encoder's worst
// case), and prints dropped frames and CPU seconds per recorded second. Run
// inside scripts/test-env: bench_recording [SECONDS]
#include "capture/input_monitor.h"
#include "capture/screen_recorder.h"
#include "platform/xcb.h"

#include <xcb/randr.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>

namespace {

// Sums user and system time of the whole process since it started, across its threads, so callers
// subtract two readings. The painter's thread counts too, but not the X server's own work, which
// is another process.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// still and colourBands both go through paintBands and differ only in the colours chosen;
// scrollingPage goes through paintPage.
enum class Screen { still, scrollingPage, colourBands };

// Paints the whole root window, 30 times a second.
class Painter {
public:
    explicit Painter(Screen screen) : screen_(screen), thread_([this] { run(); }) {}
    // Raises the flag, then waits for the thread. This can take as long as one sleep of run(), up
    // to 200 ms on a still screen. Without the join, destroying a running std::thread would end
    // the program.
    ~Painter()
    {
        stop_ = true;
        thread_.join();
    }

private:
    // Works on an X connection of its own, opened and used only on this thread. The loop ends at
    // the first check of stop_ after the destructor sets it.
    void run()
    {
        const qs::xcb::Display d = qs::xcb::connect();
        xcb_connection_t *c = d.connection.get();
        const xcb_window_t root = d.screen->root;
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, root, 0, nullptr);
        const int width = d.screen->width_in_pixels;
        const int height = d.screen->height_in_pixels;
        for (std::uint32_t frame = 0; !stop_; ++frame) {
            if (screen_ == Screen::scrollingPage)
                paintPage(c, root, gc, width, height, int(frame) * kScrollPerFrame);
            else
                paintBands(c, root, gc, height, frame);
            // xcb buffers requests on the client side; without the flush a frame could sit there
            // through the sleep instead of reaching the screen.
            xcb_flush(c);
            // The still screen is repainted with identical pixels, so after the first frame a
            // slower pace of 200 ms is enough.
            if (screen_ == Screen::still && frame > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        // Only paintPage opens the font, so in the other modes there is nothing to close.
        if (font_ != XCB_NONE)
            xcb_close_font(c, font_);
        xcb_free_gc(c, gc);
    }

    void paintBands(xcb_connection_t *c, xcb_window_t root, xcb_gcontext_t gc, int height, std::uint32_t frame)
    {
        // 16 bands of 120 pixels make up the 1920 columns of the screen.
        for (int band = 0; band < 16; ++band) {
            // The unsigned product wraps and the mask keeps 24 bits of RGB: band 0 is 0x000000 in
            // frame 0 and 0x3779b1 in frame 1. The still case leaves frame out, giving fixed greys
            // from 0x000000 to 0xe1e1e1 for band 15.
            const std::uint32_t colour = screen_ == Screen::colourBands
                                             ? (frame * 2654435761u + std::uint32_t(band) * 40503u) & 0xffffff
                                             : std::uint32_t(band) * 0x0f0f0f;
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{std::int16_t(band * 120), 0, 120, std::uint16_t(height)};
            xcb_poly_fill_rectangle(c, root, gc, 1, &r);
        }
    }

    // A light page of text lines in the server's "fixed" font, a blue heading
    // every 12 lines, scrolled up by offset pixels; the page repeats every 40
    // lines.
    void paintPage(xcb_connection_t *c, xcb_window_t root, xcb_gcontext_t gc, int width, int height, int offset)
    {
        constexpr int kLine = 20;
        constexpr int kLines = 40;
        static const char *const kWords[] = {"the",      "derivative", "of",    "x",       "squared", "is",
                                             "2x",       "limit",      "as",    "h",       "goes",    "to",
                                             "zero",     "slope",      "curve", "tangent", "line",    "function",
                                             "integral", "area",       "under", "rule",    "chain",   "product"};
        const std::uint32_t paper = 0xf7f6f0, ink = 0x303030, heading = 0x1f4e8c;
        // The font is opened on the first page and stays set in the graphics context, so later
        // frames skip this.
        if (font_ == XCB_NONE) {
            font_ = xcb_generate_id(c);
            xcb_open_font(c, font_, 5, "fixed");
            xcb_change_gc(c, gc, XCB_GC_FONT, &font_);
        }
        xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &paper);
        const xcb_rectangle_t all{0, 0, std::uint16_t(width), std::uint16_t(height)};
        xcb_poly_fill_rectangle(c, root, gc, 1, &all);
        // xcb_image_text_8 fills the box behind the glyphs with the background colour; paper makes
        // that box blend into the page.
        xcb_change_gc(c, gc, XCB_GC_BACKGROUND, &paper);
        const int first = offset / kLine;
        for (int line = first; (line - first) * kLine < height + kLine; ++line) {
            const int n = line % kLines;
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, n % 12 == 0 ? &heading : &ink);
            // The seed depends only on n, so a line keeps its words from frame to frame and the
            // text really scrolls instead of being replaced.
            std::uint32_t seed = std::uint32_t(n) * 2654435761u + 12345u;
            std::string text;
            // Ends at 200 to 210 characters, as the longest word with its space adds 11. The
            // length must fit the single byte xcb_image_text_8 takes, so at most 255.
            while (text.size() < 200) {
                seed = seed * 1103515245u + 12345u;
                // Uses the upper bits because the low bits of such a generator repeat after short
                // periods.
                text += kWords[(seed >> 16) % std::size(kWords)];
                text += ' ';
            }
            xcb_image_text_8(c, std::uint8_t(text.size()), root, gc, std::int16_t(width / 10),
                             std::int16_t(line * kLine - offset + 14), text.c_str());
        }
    }

    xcb_font_t font_ = XCB_NONE;
    static constexpr int kScrollPerFrame = 4;
    Screen screen_;
    // Written by the destroying thread and read by the painting one, hence atomic.
    std::atomic<bool> stop_{false};
    // Must stay the last member: members are initialised in order, and the thread starts reading
    // the others at once.
    std::thread thread_;
};

struct Run {
    double seconds = 0;
    double cpuPerSecond = 0;
    int dropped = 0;
};

// Runs one recording while a Painter changes the screen. Locals are destroyed in reverse, so the
// recorder goes first, then the painter is joined, then the folder is removed; the next run starts
// with no painter left over.
Run record(const QString &display, Screen screen, double seconds)
{
    QTemporaryDir dir;
    Painter painter(screen);
    auto recorder = qs::ScreenRecorder::create();
    const double cpu = cpuSeconds();
    recorder->start({display, QStringLiteral("qs_mic"), dir.path(), std::nullopt, {}, false});
    const double end = qs::InputMonitor::hostSeconds() + seconds;
    // May run up to half a second past end, so the rates below use the duration that stop()
    // returns, not the one requested.
    while (qs::InputMonitor::hostSeconds() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        recorder->keepAlive(qs::InputMonitor::hostSeconds());
    }
    const auto [duration, timeline] = recorder->stop();
    Run run;
    run.seconds = duration;
    // Read after stop(), so the cost of finishing the recording is included. A value of 1.0 equals
    // one core busy throughout.
    run.cpuPerSecond = (cpuSeconds() - cpu) / duration;
    run.dropped = recorder->droppedFrames();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    // Written as a negation so that NaN is refused along with zero, negatives and text that atof
    // turns into 0.
    if (!(seconds > 0)) {
        std::fprintf(stderr, "usage: bench_recording [SECONDS]\n");
        return 2;
    }
    try {
        // The first monitor's RandR output names the display.
        QString id;
        {
            const qs::xcb::Display d = qs::xcb::connect();
            xcb_connection_t *c = d.connection.get();
            qs::xcb::Reply<xcb_randr_get_monitors_reply_t> monitors(
                xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, d.screen->root, 1), nullptr));
            if (monitors) {
                auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get());
                // A missing reply, no monitor, or a monitor without outputs all leave id empty,
                // which ends the program below.
                if (it.rem && xcb_randr_monitor_info_outputs_length(it.data))
                    id = QStringLiteral("display:%1").arg(xcb_randr_monitor_info_outputs(it.data)[0]);
            }
        }
        if (id.isEmpty()) {
            std::fprintf(stderr, "bench_recording: no RandR monitor on this display\n");
            return 1;
        }
        const Run still = record(id, Screen::still, seconds);
        const Run changing = record(id, Screen::scrollingPage, seconds);
        const Run bands = record(id, Screen::colourBands, seconds);
        std::printf("baseline still screen : %.1f s recorded, %d frames dropped, %.2f CPU s per s\n", still.seconds,
                    still.dropped, still.cpuPerSecond);
        std::printf("changing screen       : %.1f s recorded, %d frames dropped, %.2f CPU s per s (%.2fx baseline)\n",
                    changing.seconds, changing.dropped, changing.cpuPerSecond,
                    still.cpuPerSecond > 0 ? changing.cpuPerSecond / still.cpuPerSecond : 0.0);
        std::printf("colour bands (worst)  : %.1f s recorded, %d frames dropped, %.2f CPU s per s (%.2fx baseline)\n",
                    bands.seconds, bands.dropped, bands.cpuPerSecond,
                    still.cpuPerSecond > 0 ? bands.cpuPerSecond / still.cpuPerSecond : 0.0);
        // Judges the scrolling page alone; the colour bands are only reported, and a missed target
        // does not change the exit status.
        std::printf("target: no frame dropped, at most 2 CPU s per s -> %s\n",
                    changing.dropped == 0 && changing.cpuPerSecond <= 2.0 ? "met" : "NOT met");
        // Other work on the machine slows the wall clock; compare by processor time then.
        if (double load = 0; getloadavg(&load, 1) == 1)
            std::printf("machine load: %.1f (1-minute average) on %ld processors\n", load, sysconf(_SC_NPROCESSORS_ONLN));
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_recording: %s\n", e.what());
        return 1;
    }
}
