// Speed of the board-picture pass over a generated 20-minute 1920 × 1080 board
// movie at 30 frames per second, as a ratio to real time and to one bare
// decoding pass of the same movie; and whether its pictures are those of the
// way that reads the movie twice.
//
// usage: bench_snapshots [MOVIE]
// Without MOVIE the board movie is generated once (ten different pages of
// writing, each wiped after two minutes, and a moving square in the corner)
// and kept as board-20min.mp4 in the working folder for later runs.

#include "notes/board_snapshots.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <ctime>
#include <thread>

namespace {

// Ten pages of 120 s make the 1,200 s, or 20 minutes, of the generated movie.
constexpr int kPages = 10;
constexpr int kPageSeconds = 120;
constexpr int kBars = 12;
constexpr int kParallelEncoders = 4;

// The processor time of all threads of the process, seconds.
double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// One stream, built on first use, serves the whole program. It buffers, so text that must show
// before a long step needs a flush.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QStringList pageArguments(int page, const QString &path)
{
    QStringList bars;
    for (int k = 0; k < kBars; ++k)
        bars << QStringLiteral("drawbox=x=%1:y=%2:w=%3:h=36:color=black:t=fill:enable='gte(t,%4)'")
                    .arg(120 + page * 40)
                    .arg(120 + k * 70)
                    .arg(900 + ((page * 7 + k * 3) % 10) * 30)
                    .arg(10 * k + 2.2);
    // The square's left edge swings between 1660 and 1740. The widest bar ends at 480 + 1170 =
    // 1650, so the square never covers writing.
    const QString filter = QStringLiteral("[0:v]%1[b];[b][1:v]overlay=x='1700+40*sin(t*3)':y='60+40*cos(t*3)'[out]")
                               .arg(bars.join(QLatin1Char(',')));
    // Size, rate, pixel format and codec settings are the same for all pages, which lets
    // generate() join them by stream copy.
    return {"-hide_banner", "-loglevel", "error", "-y",
            "-f", "lavfi", "-i", QStringLiteral("color=c=white:s=1920x1080:r=30:d=%1").arg(kPageSeconds),
            "-f", "lavfi", "-i", QStringLiteral("color=c=red:s=120x120:r=30:d=%1").arg(kPageSeconds),
            "-filter_complex", filter, "-map", "[out]", "-c:v", "libx264", "-preset", "ultrafast",
            "-threads", "2", "-pix_fmt", "yuv420p", path};
}

// Waits without a time limit, because an encoding may outlast QProcess's default of 30 seconds. A
// crash or a nonzero exit code prints ffmpeg's error text and gives false.
bool run(QProcess &process)
{
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    out() << "ffmpeg failed: " << process.readAllStandardError() << '\n';
    return false;
}

// Encodes the pages in batches of 4, 4 and 2, then joins them. The pages live in a temporary
// folder that goes away on return, so the join has to finish first.
bool generate(const QString &movie)
{
    QTemporaryDir work;
    if (!work.isValid())
        return false;
    out() << "generating the board movie (" << kPages << " pages of " << kPageSeconds << " s)…\n";
    // Encoding takes a while, and without the flush the message would stay in the buffer until
    // later.
    out().flush();
    QStringList pages;
    for (int first = 0; first < kPages; first += kParallelEncoders) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int p = first; p < std::min(kPages, first + kParallelEncoders); ++p) {
            const QString path = work.filePath(QStringLiteral("page%1.mp4").arg(p));
            pages << path;
            auto process = std::make_unique<QProcess>();
            // start() doesn't wait for the encoder to finish, so the processes of a batch run side
            // by side until the loop below collects them.
            process->start(QStringLiteral("ffmpeg"), pageArguments(p, path));
            running.push_back(std::move(process));
        }
        // On a failure the early return destroys the batch's other QProcess objects, which kills
        // encoders still running.
        for (auto &process : running)
            if (!run(*process))
                return false;
    }
    QFile list(work.filePath(QStringLiteral("pages.txt")));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    for (const QString &page : pages)
        list.write(QStringLiteral("file '%1'\n").arg(page).toUtf8());
    // Closing writes out the buffered list before ffmpeg opens it by name.
    list.close();
    QProcess concat;
    // The concat reader refuses absolute paths unless given "-safe 0", and the list holds the
    // temporary folder's full paths.
    concat.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-y", "-f", "concat", "-safe", "0",
                                            "-i", list.fileName(), "-c", "copy", movie});
    return run(concat);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QGuiApplication is constructed, so this must come first.
    // It lets the program run without a display, and a platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString movie = args.size() > 1 ? args.at(1) : QDir::current().filePath(QStringLiteral("board-20min.mp4"));
    // A movie named on the command line is used as given; generation is for the default file when
    // it doesn't exist yet.
    if (args.size() <= 1 && !QFileInfo::exists(movie) && !generate(movie))
        return 1;

    QTemporaryDir folder;
    try {
        double duration = 0;
        int ticks = 0;
        // The baseline: one bare decoding pass, timed before and after the board pictures.
        const auto bareDecode = [&] {
            QElapsedTimer decodeTimer;
            decodeTimer.start();
            // Reset for each pass, so the second pass replaces the count instead of doubling it.
            ticks = 0;
            qs::BoardSnapshots::forEachTick(movie, [&](const qs::GrayFrame &) { ++ticks; }, {});
            return decodeTimer.nsecsElapsed() / 1e9;
        };
        const double decodeBefore = bareDecode();
        // The movie's length comes from the ticks delivered, so a bare pass must run before any
        // speed can be worked out.
        duration = ticks * qs::SnapshotDetector::tick;

        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds();
        const auto snapshots = qs::BoardSnapshots::extract(movie, {}, folder.filePath(QStringLiteral("once")),
                                                           QStringLiteral("snapshots"), {});
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double cpu = cpuSeconds() - cpuBefore;
        const double decodeAfter = bareDecode();
        // The mean evens out a steady drift in machine load: 50 s before and 60 s after give 55 s.
        const double decodeSeconds = (decodeBefore + decodeAfter) / 2;

        // The same pictures as when the movie is read twice, and that way's time.
        timer.restart();
        const auto twice = qs::BoardSnapshots::extract(movie, {}, folder.filePath(QStringLiteral("twice")),
                                                       QStringLiteral("snapshots"), {}, {}, 0);
        const double twiceSeconds = timer.nsecsElapsed() / 1e9;
        // The returned lists must match first, then the bytes of each file. Once same is false,
        // the && opens no more files.
        bool same = snapshots == twice;
        for (const auto &s : snapshots) {
            QFile a(QDir(folder.filePath(QStringLiteral("once"))).filePath(s.file));
            QFile b(QDir(folder.filePath(QStringLiteral("twice"))).filePath(s.file));
            same = same && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll();
        }

        out() << "movie: " << movie << " (" << duration << " s of movie, " << ticks << " grey frames)\n";
        out() << "hardware threads: " << std::thread::hardware_concurrency() << ", load average " << loadAverage()
              << '\n';
        out() << "one decoding pass alone: " << QString::number(decodeSeconds, 'f', 1) << " s (before "
              << QString::number(decodeBefore, 'f', 1) << " s, after " << QString::number(decodeAfter, 'f', 1)
              << " s), " << QString::number(duration / decodeSeconds, 'f', 1) << "x real time\n";
        out() << "board pictures (one reading, two passes, detector, " << snapshots.size() << " pictures): "
              << QString::number(seconds, 'f', 1) << " s, " << QString::number(duration / seconds, 'f', 1)
              << "x real time (target: at least 20x on 8 cores)\n";
        // The ratio compares two times from the same machine: 66 s against a 55 s decode is 1.20.
        // Missed targets and differing pictures are printed but leave the exit status at 0.
        out() << "board pictures / bare decode: " << QString::number(seconds / decodeSeconds, 'f', 2)
              << " (target: at most 1.5)\n";
        out() << "reading the movie twice: " << QString::number(twiceSeconds, 'f', 1) << " s, "
              << QString::number(twiceSeconds / decodeSeconds, 'f', 2) << "x the bare decode; pictures identical: "
              << (same ? "yes" : "no") << '\n';
        // For example, 60 s of processor time over a 1,200 s movie is 50 ms per second of movie.
        out() << "processor time of the board pictures: " << QString::number(cpu, 'f', 1) << " s, "
              << QString::number(cpu / duration * 1000, 'f', 1) << " ms per second of movie\n";
    } catch (const qs::QsError &e) {
        out() << "failed: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
