/*
 * Tries out the capture classes from the command line: it records made-up video and sound through
 * a MovieWriter in real time, and prints sources, microphones, input level and permissions. The
 * recording loop runs to a schedule of 30 frames a second, takes its pictures from a StrokeCanvas
 * and gives the writer its times in seconds on the steady clock. The level meter keeps a schedule
 * in the same way. Both loops watch an interrupt token and still close down in order when it is
 * set.
 */
#include "command.h"

#include "capture/capture_catalog.h"
#include "capture/capture_permissions.h"
#include "capture/microphone_level_monitor.h"
#include "capture/movie_writer.h"

#include <QDir>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts from the steady clock's own epoch, so the value is no time of day. Times given to the
// writer must all come from this scale to be comparable.
double seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// A light screen with a pen stroke that grows, frame by frame. The canvas
// is made writable before each change, so frames still queued in the writer
// keep their own picture.
class StrokeCanvas {
public:
    // Format and size have to be set before av_frame_get_buffer, which works out the planes from
    // them. An alignment of 0 leaves the choice to FFmpeg.
    StrokeCanvas(int width, int height) : frame_(qs::av::allocFrame())
    {
        frame_->format = AV_PIX_FMT_BGR0;
        frame_->width = width;
        frame_->height = height;
        qs::av::check(av_frame_get_buffer(frame_.get(), 0), "av_frame_get_buffer");
        // Filled row by row because linesize may be larger than width * 4 when rows are padded.
        for (int y = 0; y < height; ++y)
            std::memset(frame_->data[0] + y * frame_->linesize[0], 0xf4, static_cast<std::size_t>(width) * 4);
    }

    // The reference is to the canvas's single frame, which the next call changes, so whoever keeps
    // a picture needs a frame reference of its own. av_frame_make_writable copies the pixels only
    // if such a reference exists. The background is never redrawn, which is why the stroke grows.
    const AVFrame &next(int n)
    {
        qs::av::check(av_frame_make_writable(frame_.get()), "av_frame_make_writable");
        const int w = frame_->width, h = frame_->height;
        // The pen's place depends only on n, so a given frame number looks the same however late
        // it is drawn. At 1280 by 720 it starts at (640, 360) and stays within 426 pixels across
        // and 240 down from there.
        const double a = n * 0.05;
        const int cx = static_cast<int>(w / 2 + w / 3 * std::sin(a) * std::cos(a * 0.31));
        const int cy = static_cast<int>(h / 2 + h / 3 * std::sin(a * 0.73));
        // A square of 6 by 6 pixels, clipped to the picture so nothing is written outside the
        // buffer: with cy = 1 only rows 0 to 3 are drawn.
        for (int y = std::max(cy - 3, 0); y < std::min(cy + 3, h); ++y)
            for (int x = std::max(cx - 3, 0); x < std::min(cx + 3, w); ++x) {
                std::uint8_t *p = frame_->data[0] + y * frame_->linesize[0] + x * 4;
                // The bytes are blue, green and red in BGR0 order, so the stroke is dark blue. The
                // fourth byte is unused and left alone.
                p[0] = 0x80, p[1] = 0x30, p[2] = 0x20;
            }
        return *frame_;
    }

private:
    qs::av::Frame frame_;
};

// Accepts two numbers from 0 up, the second larger: “3-5” gives {3, 5}, while “5-3” and “3-3” are
// refused. A minus sign also splits the text, so “-1-2” has three parts and is refused too.
std::optional<std::pair<double, double>> parseRange(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return std::nullopt;
    bool okA = false, okB = false;
    const double a = parts[0].toDouble(&okA), b = parts[1].toDouble(&okB);
    if (!okA || !okB || a < 0 || b <= a)
        return std::nullopt;
    return std::pair{a, b};
}

int writeTest(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const double total = args.option(QStringLiteral("seconds")).value_or(QStringLiteral("12")).toDouble();
    const auto pauseText = args.option(QStringLiteral("pause"));
    const auto killText = args.option(QStringLiteral("kill-after"));
    const QString sizeText = args.option(QStringLiteral("size")).value_or(QStringLiteral("1280x720"));
    const bool silent = args.flag(QStringLiteral("no-audio"));
    const QStringList size = sizeText.split(QLatin1Char('x'));
    std::optional<std::pair<double, double>> pause;
    // The range is stored by the assignment inside the condition, so pause stays empty only when
    // the option wasn't given.
    if (pauseText && !(pause = parseRange(*pauseText)))
        return qsdev::usageError(QStringLiteral("write-test"));
    if (args.malformed || args.positional.size() != 1 || total <= 0 || size.size() != 2)
        return qsdev::usageError(QStringLiteral("write-test"));
    const int width = size[0].toInt(), height = size[1].toInt();
    // -1 means no kill, as the loop acts only on values from 0 up; a value of 0 kills at the first
    // frame.
    const double killAfter = killText ? killText->toDouble() : -1;

    auto writer = qs::MovieWriter::create(args.positional[0], width, height, !silent);
    StrokeCanvas canvas(width, height);
    const qs::CancelToken interrupted = qsdev::interruptToken();

    constexpr int kFps = 30;
    // 1600 samples, an exact division, so the sound sent per frame lasts just as long as the
    // frame.
    constexpr int kSamplesPerFrame = 48000 / kFps;
    std::vector<std::int16_t> tone(kSamplesPerFrame);
    std::int64_t samplesSent = 0;
    const Clock::time_point begin = Clock::now();
    const double start = seconds(begin);
    bool paused = false, resumed = false, reported = false;
    double nextKeepAlive = start + 0.5;
    for (int n = 0;; ++n) {
        // Worked out from begin and n instead of adding a step each time, so late wake-ups don't
        // add up: frame 45 is due at 1.5 s. After a stall the due times lie in the past,
        // sleep_until returns at once and the loop catches up.
        const Clock::time_point due = begin + std::chrono::microseconds(static_cast<std::int64_t>(n * 1e6 / kFps));
        std::this_thread::sleep_until(due);
        const double now = seconds(Clock::now());
        const double elapsed = now - start;
        // An interrupt leaves the loop the same way as the time limit, so finish() still runs.
        if (elapsed >= total || interrupted.isCancelled())
            break;
        if (killAfter >= 0 && elapsed >= killAfter)
            std::raise(SIGKILL); // a recording cut off without any clean-up
        // The two flags make pause and resume happen once each, in that order. Frames and sound go
        // on being sent in between, so the writer has to deal with input while paused.
        if (pause && !paused && elapsed >= pause->first) {
            writer->pause(now);
            paused = true;
        }
        if (pause && paused && !resumed && elapsed >= pause->second) {
            writer->resume(now);
            resumed = true;
        }
        writer->appendVideo(canvas.next(n), now);
        if (!silent) {
            // samplesSent runs on across frames, so the sine continues without a jump where one
            // buffer meets the next.
            for (int i = 0; i < kSamplesPerFrame; ++i, ++samplesSent)
                tone[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * samplesSent / 48000.0));
            auto buffer = qs::makeAudioBuffer(tone);
            // samplesSent has already moved past this buffer, so one buffer is taken off to get
            // the time of its first sample: 0 for the first, 1600 / 48000 for the second. Sound is
            // timed by its sample count and not by the clock, so buffers join up even when a frame
            // is late.
            writer->appendAudio(*buffer, start + static_cast<double>(samplesSent - kSamplesPerFrame) / 48000);
        }
        if (now >= nextKeepAlive) {
            writer->keepAlive(now);
            nextKeepAlive += 0.5;
        }
        // A failure is reported once, not thirty times a second. The loop carries on, and finish()
        // is still called at the end.
        if (const auto failure = writer->failureReason(); failure && !reported) {
            qsdev::err() << "writer failed: " << *failure << '\n';
            qsdev::err().flush();
            reported = true;
        }
    }
    const double duration = writer->finish(seconds(Clock::now()));
    qsdev::out() << QStringLiteral("wrote %1: %2 s, %3 frames dropped\n")
                        .arg(args.positional[0])
                        .arg(duration, 0, 'f', 3)
                        .arg(writer->droppedFrames());
    return 0;
}

const qsdev::Registration writeTestCommand{{QStringLiteral("write-test"),
                                            QStringLiteral("[--seconds N] [--pause A-B] [--kill-after S] "
                                                           "[--size WxH] [--no-audio] OUT.mov"),
                                            QStringLiteral("records synthetic screen frames and a tone in real "
                                                           "time into a movie, optionally paused or killed"),
                                            qsdev::AppKind::Core, writeTest}};

int listSources(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const int maximum = args.option(QStringLiteral("max")).value_or(QStringLiteral("8")).toInt();
    if (args.malformed || args.positional.size() > 1)
        return qsdev::usageError(QStringLiteral("sources"));
    // value(0) gives an empty string when no folder was named; thumbnails are then described but
    // not saved.
    const QString folder = args.positional.value(0);
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw qs::FileError(QStringLiteral("“%1” couldn't be created.").arg(folder));
    for (const qs::CaptureSourceInfo &s : qs::CaptureCatalog::sources(qs::CaptureCatalog::ownBundleID(), maximum)) {
        QString thumb = QStringLiteral("no thumbnail");
        if (s.thumbnail) {
            thumb = QStringLiteral("thumbnail %1x%2").arg(s.thumbnail->width()).arg(s.thumbnail->height());
            if (!folder.isEmpty()) {
                // The change is made on a copy, so the id is printed as it is: an id “a:1” is
                // saved as a-1.png.
                const QString file = QDir(folder).filePath(QString(s.id).replace(QLatin1Char(':'), QLatin1Char('-'))
                                                           + QStringLiteral(".png"));
                // A failed save ends the listing with an exception; the rows before it have
                // already been written.
                if (!s.thumbnail->save(file))
                    throw qs::FileError(QStringLiteral("“%1” couldn't be written.").arg(file));
                thumb += QStringLiteral(" ") + file;
            }
        }
        qsdev::out() << s.id << '\t' << s.name << '\t' << s.detail << '\t' << thumb << '\n';
    }
    return 0;
}

int listMicrophones(const QStringList &arguments)
{
    if (!arguments.isEmpty())
        return qsdev::usageError(QStringLiteral("mics"));
    for (const qs::MicrophoneInfo &m : qs::CaptureCatalog::microphones())
        qsdev::out() << m.id << '\t' << m.name << '\n';
    // The last line is always the default, so “default” in the first column marks it, with
    // “(none)” when there isn't one.
    qsdev::out() << "default\t" << qs::CaptureCatalog::defaultMicrophoneID().value_or(QStringLiteral("(none)"))
                 << '\n';
    return 0;
}

int meterLevel(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const double total = args.option(QStringLiteral("seconds")).value_or(QStringLiteral("5")).toDouble();
    if (args.malformed || args.positional.size() > 1 || total <= 0)
        return qsdev::usageError(QStringLiteral("level"));
    // Left empty when no source is named, which leaves the choice to the monitor.
    std::optional<QString> device;
    if (!args.positional.isEmpty())
        device = args.positional[0];
    qs::MicrophoneLevelMonitor monitor;
    monitor.start(device);
    const qs::CancelToken interrupted = qsdev::interruptToken();
    const auto begin = Clock::now();
    for (int n = 1; !interrupted.isCancelled(); ++n) {
        // Line n is due at 100 * n ms from the beginning, so delays don't build up. Counting from
        // 1 gives the monitor a tenth of a second before the first reading.
        std::this_thread::sleep_until(begin + std::chrono::milliseconds(100 * n));
        const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
        qsdev::out() << QString::number(elapsed, 'f', 1) << '\t' << QString::number(monitor.level(), 'f', 3) << '\n';
        qsdev::out().flush();
        // Tested after printing, so the reading at the end is included: --seconds 0.5 prints five
        // lines when the loop keeps time.
        if (elapsed >= total)
            break;
    }
    monitor.stop();
    return 0;
}

int showPermissions(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const auto request = args.option(QStringLiteral("request"));
    if (args.malformed || !args.positional.isEmpty())
        return qsdev::usageError(QStringLiteral("permissions"));
    // The request comes before the listing, so the states printed below are read after the user
    // has answered.
    if (request) {
        // A name that matches no permission ends as a usage error before anything is asked.
        const auto permission = qs::capturePermissionFromRawValue(*request);
        if (!permission)
            return qsdev::usageError(QStringLiteral("permissions"));
        QFuture<bool> answer = qs::Permissions::request(*permission);
        // Blocks until there is an answer; the interrupt token isn't looked at here.
        answer.waitForFinished();
        qsdev::out() << "requested " << *request << ": " << (answer.result() ? "granted" : "refused") << '\n';
    }
    for (const qs::CapturePermission p : qs::allCapturePermissions)
        qsdev::out() << qs::rawValue(p) << '\t' << qs::permissionStateName(qs::Permissions::state(p)) << '\n';
    return 0;
}

const qsdev::Registration sourcesCommand{{QStringLiteral("sources"), QStringLiteral("[--max N] [THUMBNAIL_DIR]"),
                                          QStringLiteral("lists the displays and windows that can be recorded, "
                                                         "writing their thumbnails"),
                                          qsdev::AppKind::Gui, listSources}};
const qsdev::Registration micsCommand{{QStringLiteral("mics"), QString(),
                                       QStringLiteral("lists the microphones and names the default one"),
                                       qsdev::AppKind::Core, listMicrophones}};
const qsdev::Registration levelCommand{{QStringLiteral("level"), QStringLiteral("[--seconds N] [SOURCE]"),
                                        QStringLiteral("prints a microphone's level every 0.1 s"),
                                        qsdev::AppKind::Core, meterLevel}};
const qsdev::Registration permissionsCommand{{QStringLiteral("permissions"), QStringLiteral("[--request NAME]"),
                                              QStringLiteral("prints the four capture permission states"),
                                              qsdev::AppKind::Core, showPermissions}};

} // namespace
