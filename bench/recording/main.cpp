// Records a 1920×1080 screen with the microphone, once still (the baseline)
// and once changing every frame, and prints dropped frames and CPU seconds per
// recorded second. Run inside scripts/test-env: bench_recording [SECONDS]
#include "capture/input_monitor.h"
#include "capture/screen_recorder.h"
#include "platform/xcb.h"

#include <xcb/randr.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Fills the whole root window with moving bands of colour, 30 times a second.
class Painter {
public:
    explicit Painter(bool changing) : changing_(changing), thread_([this] { run(); }) {}
    ~Painter()
    {
        stop_ = true;
        thread_.join();
    }

private:
    void run()
    {
        const qs::xcb::Display d = qs::xcb::connect();
        xcb_connection_t *c = d.connection.get();
        const xcb_window_t root = d.screen->root;
        const xcb_gcontext_t gc = xcb_generate_id(c);
        xcb_create_gc(c, gc, root, 0, nullptr);
        for (std::uint32_t frame = 0; !stop_; ++frame) {
            for (int band = 0; band < 16; ++band) {
                const std::uint32_t colour = changing_ ? (frame * 2654435761u + std::uint32_t(band) * 40503u) & 0xffffff
                                                       : std::uint32_t(band) * 0x0f0f0f;
                xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colour);
                const xcb_rectangle_t r{std::int16_t(band * 120), 0, 120, d.screen->height_in_pixels};
                xcb_poly_fill_rectangle(c, root, gc, 1, &r);
            }
            xcb_flush(c);
            if (!changing_ && frame > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
        xcb_free_gc(c, gc);
    }

    bool changing_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Run {
    double seconds = 0;
    double cpuPerSecond = 0;
    int dropped = 0;
};

Run record(const QString &display, bool changing, double seconds)
{
    QTemporaryDir dir;
    Painter painter(changing);
    auto recorder = qs::ScreenRecorder::create();
    const double cpu = cpuSeconds();
    recorder->start({display, QStringLiteral("qs_mic"), dir.path(), std::nullopt, {}, false});
    const double end = qs::InputMonitor::hostSeconds() + seconds;
    while (qs::InputMonitor::hostSeconds() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        recorder->keepAlive(qs::InputMonitor::hostSeconds());
    }
    const auto [duration, timeline] = recorder->stop();
    Run run;
    run.seconds = duration;
    run.cpuPerSecond = (cpuSeconds() - cpu) / duration;
    run.dropped = recorder->droppedFrames();
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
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
                if (it.rem && xcb_randr_monitor_info_outputs_length(it.data))
                    id = QStringLiteral("display:%1").arg(xcb_randr_monitor_info_outputs(it.data)[0]);
            }
        }
        if (id.isEmpty()) {
            std::fprintf(stderr, "bench_recording: no RandR monitor on this display\n");
            return 1;
        }
        const Run still = record(id, false, seconds);
        const Run changing = record(id, true, seconds);
        std::printf("baseline still screen : %.1f s recorded, %d frames dropped, %.2f CPU s per s\n", still.seconds,
                    still.dropped, still.cpuPerSecond);
        std::printf("changing screen       : %.1f s recorded, %d frames dropped, %.2f CPU s per s (%.2fx baseline)\n",
                    changing.seconds, changing.dropped, changing.cpuPerSecond,
                    still.cpuPerSecond > 0 ? changing.cpuPerSecond / still.cpuPerSecond : 0.0);
        std::printf("target: no frame dropped, at most 2 CPU s per s -> %s\n",
                    changing.dropped == 0 && changing.cpuPerSecond <= 2.0 ? "met" : "NOT met");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_recording: %s\n", e.what());
        return 1;
    }
}
