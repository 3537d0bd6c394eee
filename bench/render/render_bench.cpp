// Exports a generated class (1920×1080, with captions, cuts, sped-up stretches and
// zooms) and times it against Debian's ffmpeg doing a bilinear crop/scale + H.264
// encode (same preset, quality, profile and key-frame interval) of the same length
// from the same source, in the same run. Pin it to the cores to compare on
// (taskset -c 0-7); the CPU-seconds lines matter more than the times on a busy machine.
//
//   bench_render [--minutes N] [--keep DIR]
//   bench_render --4k [--seconds S]
//
// N: the class's length, 10 by default (2 for a quick run); DIR keeps the class
// and both videos, and a class already there is used again. --4k exports an
// S-second (60 by default) 3840x2160 class the same way and reports the
// process's peak memory; ffmpeg makes that class in a process of its own.
#include "reels/render_plan.h"
#include "reels/video_composition.h"
#include "reels/video_export.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cmath>
#include <numbers>

using namespace qs;

namespace {

// Writes the source through ExportEncoder. Each turn adds one picture and a thirtieth of a second
// of sound, so the two streams advance together.
void makeClass(const QString &path, double seconds)
{
    ExportEncoder encoder(path, QSize(1920, 1080), true);
    // Rounds rather than truncates, so a product just below a whole number does not lose a frame.
    const auto frames = int(std::lround(seconds * 30));
    std::vector<float> tone(ExportEncoder::sampleRate / 30);
    int64_t sample = 0;
    QImage board(1920, 1080, QImage::Format_RGB32);
    board.fill(Qt::white);
    QPainter pen(&board);
    pen.setPen(QPen(Qt::black, 6));
    QPointF last(200, 200);
    for (int n = 0; n < frames; ++n) {
        // A pen wandering over the board, with a clock in the corner.
        const double t = n / 30.0;
        const QPointF next(960 + 700 * std::sin(t * 0.37) * std::cos(t * 0.11), 540 + 400 * std::sin(t * 0.53));
        pen.drawLine(last, next);
        last = next;
        // Wipes the board every 1800 frames, one minute at 30 fps. It comes after drawLine, so the
        // stroke of that frame goes too, while last carries the pen's position on.
        if (n % 1800 == 0)
            board.fill(Qt::white);
        // The clock is painted on a separate image; drawn on the board itself, the old numbers
        // would stay under the pen strokes.
        QImage frame = board;
        QPainter clock(&frame);
        clock.fillRect(40, 40, 300, 60, Qt::darkBlue);
        clock.setPen(Qt::white);
        clock.drawText(QRect(40, 40, 300, 60), Qt::AlignCenter, QString::number(n));
        // Painting must be finished before the encoder reads the image.
        clock.end();
        encoder.writeVideo(frame);
        // sample keeps counting across frames, so the sine has no jump where one buffer ends and
        // the next begins.
        for (float &value : tone)
            value = float(0.3 * std::sin(2 * std::numbers::pi * 440 * double(sample++) / ExportEncoder::sampleRate));
        encoder.writeAudio(tone.data(), tone.data(), int(tone.size()));
    }
    encoder.finish();
}

// Builds the same edit for any length. Each full 20 s block gives 12 + 5 / 2 = 14.5 s of output,
// so a 600 s class has 30 blocks and 435 s of output. A remainder shorter than 20 s gets no
// segment.
RenderPlan classPlan(double seconds)
{
    RenderPlan plan;
    std::vector<EditSegment> segments;
    std::vector<CameraPath::Move> moves;
    QList<TranscriptWord> words;
    // Every 20 s: 12 s kept, 3 s cut, 5 s of silent writing at 2x.
    for (double start = 0; start + 20 <= seconds; start += 20) {
        segments.emplace_back(start, start + 12, 1);
        segments.emplace_back(start + 15, start + 20, 2);
        // The camera moves in 2 s into the block and returns to the whole view at 9 s, both within
        // the 12 s that are kept.
        moves.push_back({start + 2, {0.4, 0.45, 0.5, 0.5}});
        moves.push_back({start + 9, CameraPath::wholeView});
    }
    plan.timeline = EditTimeline(segments);
    // Words run through the whole class, cut stretches included, one every 0.4 s; the number in
    // the text stays below 97, so texts repeat.
    for (double t = 0; t + 0.4 < seconds; t += 0.4)
        words.append(TranscriptWord{QStringLiteral("word%1").arg(int(t * 10) % 97), t, t + 0.35, false});
    // Captions come from the words as the timeline returns them, so plan.timeline has to be set
    // first.
    plan.captions = CaptionTrack(plan.timeline.words(words));
    plan.camera = CameraPath(CameraPath::wholeView, moves, 0.6);
    plan.size = QSize(1920, 1080);
    return plan;
}

// who is RUSAGE_SELF or RUSAGE_CHILDREN. The latter counts only children that have ended and been
// waited for, so ffmpeg's time appears after waitForFinished.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    // The first three fields are the averages over 1, 5 and 15 minutes.
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

long peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not go down, so a
    // later reading includes earlier peaks.
    return usage.ru_maxrss / 1024;
}

// Makes the source with ffmpeg, exports it once and returns the program's exit status. ffmpeg's
// memory stays out of the figures because peakMegabytes() asks for this process only.
int export4k(QTextStream &out, double seconds)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("original.mov"));
    out << "generating a " << seconds << "-second 3840x2160 class…\n" << Qt::flush;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", source});
    // -1 waits without a time limit, as encoding may outlast the 30 s default. A program that
    // could not be started also ends up here, since the wait then returns false.
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        out << "ffmpeg failed: " << ffmpeg.readAllStandardError() << "\n";
        return 1;
    }
    // classPlan sets 1920x1080, so the size is replaced before the export. The default 60 s gives
    // three blocks, 43.5 s of output.
    RenderPlan plan = classPlan(seconds);
    plan.size = QSize(3840, 2160);
    const double duration = plan.timeline.duration();
    // Taken just before the export, to show how much of the final peak was already reached by
    // then.
    const long before = peakMegabytes();
    QElapsedTimer timer;
    timer.start();
    VideoRenderer::exportVideo(source, plan, dir.filePath(QStringLiteral("ours.mp4")));
    const double took = timer.nsecsElapsed() / 1e9;
    out << QStringLiteral("4K export: %1 s of output in %2 s (%3x real time)\n")
               .arg(duration, 0, 'f', 1)
               .arg(took, 0, 'f', 2)
               .arg(duration / took, 0, 'f', 2);
    out << QStringLiteral("peak memory 4K full export: %1 MB (before the export %2 MB; target below 1024 MB)\n")
               .arg(peakMegabytes())
               .arg(before);
    out << QStringLiteral("load average: %1\n").arg(loadAverage());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QGuiApplication is constructed, which is when the platform plugin is
    // chosen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    double minutes = 10;
    QString keep;
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--4k"))) {
        const qsizetype at = args.indexOf(QStringLiteral("--seconds"));
        // A missing --seconds gives -1, and one without a value fails the size check; both fall
        // back to 60.
        return export4k(out, at > 0 && at + 1 < args.size() ? args[at + 1].toDouble() : 60);
    }
    // Stops one short of the end so that args[i + 1] exists; an option without a value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--minutes"))
            minutes = args[i + 1].toDouble();
        if (args[i] == QLatin1String("--keep"))
            keep = args[i + 1];
    }
    QTemporaryDir temporary;
    const QString dir = keep.isEmpty() ? temporary.path() : keep;
    const QString source = dir + QStringLiteral("/original.mov");
    const double seconds = minutes * 60;
    // A kept class is used whatever its length, while the plan below follows --minutes, so use the
    // same N again with the same folder.
    if (!QFile::exists(source)) {
        out << "generating a " << minutes << "-minute 1920x1080 class…\n" << Qt::flush;
        makeClass(source, seconds);
    }
    const RenderPlan plan = classPlan(seconds);
    const double duration = plan.timeline.duration();

    const QString loadBefore = loadAverage();
    QElapsedTimer timer;
    const double ourCpuStart = cpuSeconds(RUSAGE_SELF);
    timer.start();
    VideoRenderer::exportVideo(source, plan, dir + QStringLiteral("/ours.mp4"));
    const double ours = timer.nsecsElapsed() / 1e9;
    const double ourCpu = cpuSeconds(RUSAGE_SELF) - ourCpuStart;

    const double theirCpuStart = cpuSeconds(RUSAGE_CHILDREN);
    // Restarted before the process is launched, so ffmpeg's start-up counts in its time.
    timer.restart();
    QProcess ffmpeg;
    // Encodes the first duration seconds of the source, as long as our output. The crop is three
    // quarters of each side and centred: (1920 - 1440) / 2 = 240 and (1080 - 810) / 2 = 135.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-i", source, "-t", QString::number(duration, 'f', 3), "-vf",
                  "crop=1440:810:240:135,scale=1920:1080:flags=bilinear", "-r", "30", "-c:v", "libx264", "-preset", "veryfast",
                  "-crf", "20", "-profile:v", "high", "-pix_fmt", "yuv420p", "-g", "60", "-c:a", "aac", "-b:a",
                  "160k", "-movflags", "+faststart", dir + QStringLiteral("/ffmpeg.mp4")});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        out << "ffmpeg failed: " << ffmpeg.readAllStandardError() << "\n";
        return 1;
    }
    const double theirs = timer.nsecsElapsed() / 1e9;
    // The difference leaves out children that ended earlier, and is valid only because the wait
    // above has succeeded.
    const double theirCpu = cpuSeconds(RUSAGE_CHILDREN) - theirCpuStart;

    out << QStringLiteral("edited video: %1 s of output from %2 s of class\n").arg(duration, 0, 'f', 1).arg(seconds);
    // Output length over time taken: 435 s written in 100 s would print 4.35x.
    out << QStringLiteral("ours:   %1 s (%2x real time; target at least 4x)\n").arg(ours, 0, 'f', 2).arg(duration / ours, 0, 'f', 2);
    out << QStringLiteral("ffmpeg: %1 s\n").arg(theirs, 0, 'f', 2);
    out << QStringLiteral("ours / ffmpeg: %1 (target at most 1.3)\n").arg(ours / theirs, 0, 'f', 2);
    out << QStringLiteral("cpu: ours %1 s, ffmpeg %2 s; %3 and %4 cpu-s per output s; ours / ffmpeg %5\n")
               .arg(ourCpu, 0, 'f', 1)
               .arg(theirCpu, 0, 'f', 1)
               .arg(ourCpu / duration, 0, 'f', 3)
               .arg(theirCpu / duration, 0, 'f', 3)
               .arg(ourCpu / theirCpu, 0, 'f', 2);
    out << QStringLiteral("load average: %1 before, %2 after\n").arg(loadBefore, loadAverage());
    // The targets are only printed; missing one does not change the exit status.
    return 0;
}
