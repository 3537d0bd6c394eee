// Plays the edited video of a generated class (1920×1080, 100 s, with cuts,
// sped-up silent writing, burnt-in captions and zooms that follow the pen) the
// way the class screen does, through Playback, an ItemPlayer and the
// renderer's item builder, and checks two things:
//
//   - "After" chosen at 95 s of the class shows the renderer's own still of
//     the output moment of 95 s;
//   - 20 s of playing show at least 95 % of the 30 frames a second, never
//     more than 2 frames behind the sound clock.
//
// Run it inside scripts/test-env (the sound server is the clock), pinned to the
// cores to compare on: taskset -c 0-7 scripts/test-env build/bench/ui/player/bench_ui_player
//
//   bench_ui_player [--keep DIR] [--seconds S]
//
// DIR keeps the class, and a class already there is used again; S is how long
// it plays (20 by default).
#include "capture/event_log_document.h"
#include "library/lecture_folders.h"
#include "library/transcript.h"
#include "reels/class_material.h"
#include "reels/movie_player.h"
#include "reels/render_test_support.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/renderer_item_builder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace qs;

namespace {

constexpr double kClassSeconds = 100;
constexpr QSize kSize(1920, 1080);

// One buffered stream for all the output, made at the first call. Text may appear late, so main
// flushes it after the verdict.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Every 20 s of the class: 8 s of speech, then 12 s of silent writing.
bool writingAt(double t) { return std::fmod(t, 20) >= 8; }

// The pen's place as fractions of the frame, within 0.2 to 0.8 across and 0.3 to 0.8 down. The
// movie and the pen log both take their positions from here, which keeps the logged pen on the
// drawn ink; a change to the path must stay in this one function.
QPointF penAt(double t)
{
    return QPointF(0.5 + 0.3 * std::sin(t * 0.37) * std::cos(t * 0.11), 0.55 + 0.25 * std::sin(t * 0.53));
}

// Writes picture and sound in step, one video frame and then one frame's length of samples, for
// 100 * 30 = 3000 frames. The board keeps its ink from frame to frame.
void writeMovie(const QString &path)
{
    ExportEncoder encoder(path, kSize, true);
    const auto frames = int(std::lround(kClassSeconds * 30));
    std::vector<float> tone(ExportEncoder::sampleRate / 30);
    int64_t sample = 0;
    QImage board(kSize, QImage::Format_RGB32);
    board.fill(Qt::white);
    QPainter pen(&board);
    pen.setRenderHint(QPainter::Antialiasing);
    pen.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
    QPointF last;
    for (int n = 0; n < frames; ++n) {
        const double t = n / 30.0;
        const QPointF next(penAt(t).x() * kSize.width(), penAt(t).y() * kSize.height());
        // Both this frame and the one before must lie in a writing stretch. At 8 s the previous
        // frame is still speech, so nothing is drawn and the stroke begins at the next frame from
        // the pen's place at 8 s.
        if (writingAt(t) && writingAt(t - 1 / 30.0))
            pen.drawLine(last, next);
        last = next;
        // 600 frames are one 20 s block, so the board is wiped just as speech starts again.
        if (n % 600 == 0)
            board.fill(Qt::white);
        // The counter is painted on a copy, so the numbers don't pile up on the board. Without the
        // counter all frames of a speech stretch would look the same, and a wrong frame could pass
        // for the right one.
        QImage frame = board;
        QPainter clock(&frame);
        clock.fillRect(40, 40, 300, 60, Qt::darkBlue);
        clock.setPen(Qt::white);
        clock.drawText(QRect(40, 40, 300, 60), Qt::AlignCenter, QString::number(n));
        clock.end();
        encoder.writeVideo(frame);
        const double loudness = writingAt(t) ? 0 : 0.3;
        // The sample count runs on across frames and through the silent stretches, so the tone has
        // no jump in phase where two frames meet.
        for (float &value : tone)
            value = float(loudness * std::sin(2 * std::numbers::pi * 220 * double(sample++) / ExportEncoder::sampleRate));
        encoder.writeAudio(tone.data(), tone.data(), int(tone.size()));
    }
    encoder.finish();
}

// Matches the blocks of writingAt. In each block the 16 words start 0.45 s apart from 0.3 s, so
// the last runs from 7.05 s to 7.4 s, before the pause of 12 s that begins at 8 s. Five blocks
// give 80 words.
Transcript speech()
{
    QList<TranscriptWord> words;
    QList<TranscriptPause> pauses;
    const QStringList said{QStringLiteral("toh"), QStringLiteral("yeh"), QStringLiteral("function"),
                           QStringLiteral("khud"), QStringLiteral("ko"), QStringLiteral("call"),
                           QStringLiteral("karta"), QStringLiteral("hai")};
    for (double block = 0; block < kClassSeconds; block += 20) {
        for (int i = 0; i < 16; ++i) {
            const double start = block + 0.3 + i * 0.45;
            words.append({said[i % said.size()], start, start + 0.35, i == 5});
        }
        pauses.append({block + 8, 12});
    }
    return Transcript(QStringLiteral("bench"), {{CaptionScript::hinglish, words}}, pauses);
}

// In each block the pen goes down at 8 s and up at 19.95 s, with a move about every 0.1 s between,
// over the same stretch in which writeMovie draws ink.
EventLogDocument penLog()
{
    std::vector<InputEvent> events;
    auto at = [](double t, InputEvent::Kind kind) {
        InputEvent e;
        e.t = t;
        e.type = kind;
        e.x = penAt(t).x();
        e.y = penAt(t).y();
        e.source = InputEvent::Source::pen;
        // Only the down and up events name a button; moves leave it unset.
        if (kind != InputEvent::Kind::move)
            e.button = InputEvent::Button::left;
        return e;
    };
    for (double block = 0; block < kClassSeconds; block += 20) {
        events.push_back(at(block + 8, InputEvent::Kind::down));
        for (double t = block + 8.1; t < block + 20; t += 0.1)
            events.push_back(at(t, InputEvent::Kind::move));
        events.push_back(at(block + 19.95, InputEvent::Kind::up));
    }
    return EventLogDocument({kSize.width(), kSize.height()}, events);
}

// Returns the first class folder that has both metadata and a movie, and makes a class only when
// there is none. A library folder that doesn't exist yet lists no entries, so it takes the second
// path. main reads the metadata of the returned folder without checking it and relies on this.
QString makeClass(const QString &library)
{
    for (const QString &name : QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = QDir(library).filePath(name);
        if (LectureFolders::meta(folder) && QFileInfo::exists(QDir(folder).filePath(LectureFolders::movieName)))
            return folder;
    }
    const QDateTime when(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    const QString folder = LectureFolders::create(library, when);
    LectureMeta meta(QUuid::createUuid(), QStringLiteral("Bench class"), when, kClassSeconds,
                     LectureMeta::State::recorded, CaptionScript::hinglish, QStringLiteral("Bench"), true, std::nullopt);
    QElapsedTimer timer;
    timer.start();
    writeMovie(QDir(folder).filePath(LectureFolders::movieName));
    speech().write(folder);
    penLog().write(QDir(folder).filePath(ClassMaterial::eventsName));
    // Written last, once the movie, the transcript and the pen log are in place.
    LectureFolders::write(meta, folder);
    out() << "class made in " << timer.elapsed() / 1000.0 << " s\n";
    return folder;
}

// Runs the event loop until done() or the limit; false when the limit came first.
bool waitFor(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds whatever the
    // limit. The limit is looked at only between turns of the event loop, so a slow handler can
    // overrun it.
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Frames a second the drawing thread's work reaches alone: decode and draw
// the first 150 output frames in order.
double drawRate(const QString &movie, const RenderPlan &plan)
{
    // Preparing the plan is left out of the timing. The reader and the scaler are shared by all
    // the frames, as when playing in order. 150 frames drawn in 2.5 s would give 60 frames a
    // second.
    const VideoRenderer::Prepared prepared = VideoRenderer::prepare(movie, plan);
    VideoFrameReader reader(movie);
    FrameScaler scaler;
    QElapsedTimer timer;
    timer.start();
    const int frames = 150;
    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / VideoRenderer::framesPerSecond;
        VideoRenderer::draw(reader.frameAt(prepared.sourceTime(t)), t, prepared.plan, prepared.renderSize,
                            *prepared.overlays, scaler);
    }
    return frames / (timer.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Read from the application and not from argv, because QApplication takes out the options it
    // knows itself, such as -platform, which would otherwise end in the usage message.
    QStringList args = app.arguments().mid(1);
    std::optional<QString> keep;
    double seconds = 20;
    for (int i = 0; i < args.size(); ++i) {
        // An option given last, with no value after it, fails this test and falls through to the
        // usage message and status 2.
        if (args[i] == QStringLiteral("--keep") && i + 1 < args.size())
            keep = args[++i];
        else if (args[i] == QStringLiteral("--seconds") && i + 1 < args.size())
            seconds = args[++i].toDouble();
        else {
            QTextStream(stderr) << "usage: bench_ui_player [--keep DIR] [--seconds S]\n";
            return 2;
        }
    }
    QTemporaryDir temporary;
    const QString library = keep ? *keep : temporary.filePath(QStringLiteral("library"));
    const QString folder = makeClass(library);
    const QString movie = QDir(folder).filePath(LectureFolders::movieName);
    const ClassMaterial material(folder, *LectureFolders::meta(folder));
    ClassMaterial::FullOptions options;
    const RenderPlan plan = material.full(options);
    out() << "edited video: " << plan.timeline.duration() << " s of " << kClassSeconds << " s, "
          << plan.timeline.segments().size() << " segments, captions " << (plan.captions ? "on" : "off") << '\n';

    ManualScheduler scheduler;
    auto owned = std::make_unique<ItemPlayer>();
    // Playback takes ownership of the player in the next statement. This pointer is kept to drive
    // the player directly and is valid for as long as playback lives, which is to the end of main.
    ItemPlayer *player = owned.get();
    Playback playback(scheduler, std::move(owned), std::make_unique<RendererItemBuilder>());

    // "After" chosen while the movie itself stands at 95 s.
    playback.showOriginal(movie);
    player->seek(95);
    // This scheduler moves only when told to. One tick gives playback the chance to pick up the 95
    // s position before the edited video is asked for.
    scheduler.advance(Playback::tickInterval);
    playback.show(movie, plan, false);
    // The timeline serves as the sign that the edited video has been built.
    if (!waitFor([&] { return playback.timeline().has_value(); }, 60000)) {
        out() << "FAIL: the edited video was not built\n";
        return 1;
    }
    // Fetched only after the build, because the checks must watch the edited video's item and not
    // one belonging to the original movie.
    PlayerItem *item = player->item().get();
    // Class time and output time differ once something has been cut or sped up. If that had saved
    // 30 s before this point, 95 s of the class would be 65 s of output.
    const double out95 = plan.timeline.outputTime(95);
    const bool drawn = waitFor([&] { return std::abs(item->frameTime() - out95) < 1e-6; }, 30000);
    const QImage still = VideoRenderer::still(movie, plan, out95);
    // Both images must have the same pixel format to be compared. If the frame never came, 255
    // stands in as a difference far above the limit of 1.
    const double difference =
        drawn ? rendertest::difference(item->currentFrame().convertToFormat(still.format()), still) : 255;
    const bool stillMatches = drawn && difference < 1.0;
    out() << "still at 95 s (output " << out95 << " s): " << (stillMatches ? "match" : "MISMATCH")
          << ", mean difference " << difference << '\n';

    // Playing from the start of the edited video.
    player->seek(0);
    // Waits for the first frame before listening, so that frames from around the old position
    // don't enter the lists.
    waitFor([&] { return item->frameTime() == 0; }, 10000);
    std::vector<double> lags;
    std::vector<double> shown;
    QObject::connect(item, &PlayerItem::frameChanged, [&] {
        shown.push_back(item->frameTime());
        // The lag is counted in frames: a clock at 2.1 s with the frame of 2.0 s on show is 3
        // frames behind.
        lags.push_back((item->currentTime() - item->frameTime()) * VideoRenderer::framesPerSecond);
    });
    player->play();
    QElapsedTimer wall;
    wall.start();
    // The handler above runs inside this loop. The limit is 5 s longer than the playing time, so
    // the condition is what normally ends it.
    waitFor([&] { return wall.elapsed() >= seconds * 1000; }, int(seconds * 1000) + 5000);
    // The position and the state of the sound are read while the movie still plays, before the
    // pause.
    const double played = item->currentTime();
    const bool sound = item->soundOut();
    player->pause();

    std::sort(shown.begin(), shown.end());
    // The signal can come more than once for the same frame. Only distinct frame times count as
    // shown, while the lags keep an entry for each signal.
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    // Frames drawn but shown together with a later one: the display came late.
    int skipped = 0;
    // Shown frames at 1.0 s and 1.1 s are 3 steps apart, so 2 were left out. Starting at 1 also
    // covers an empty list.
    for (size_t i = 1; i < shown.size(); ++i)
        skipped += std::max(0, int(std::lround((shown[i] - shown[i - 1]) * VideoRenderer::framesPerSecond)) - 1);
    // Expected frames come from the movie's own clock and not from the wall clock: 20.01 s of
    // output make 600 frames, of which 570 are the 95 % needed.
    const double expected = std::floor(played * VideoRenderer::framesPerSecond);
    const double share = expected > 0 ? 100.0 * double(shown.size()) / expected : 0;
    std::vector<double> sorted = lags;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.empty() ? 0 : sorted.back();
    const double p99 = sorted.empty() ? 0 : sorted[size_t(double(sorted.size() - 1) * 0.99)];
    out() << "played " << played << " s of output in " << wall.elapsed() / 1000.0 << " s, sound out "
          << (sound ? "yes" : "no") << '\n';
    out() << "frames left out between shown ones: " << skipped << '\n';
    // Measured after the pause, so this drawing doesn't compete with the playing that was judged.
    out() << "drawing alone, one thread: " << drawRate(movie, plan) << " frames/s (the player needs 30)\n";
    out() << "frames shown: " << shown.size() << " of " << expected << " (" << share << " %, target >= 95 %)\n";
    out() << "lag behind the clock: worst " << worst << " frames, 99th percentile " << p99
          << " frames (target <= 2)\n";
    // The frames left out, the drawing rate and the state of the sound are printed to help explain
    // a result, but don't decide it.
    const bool pass = stillMatches && share >= 95 && worst <= 2;
    out() << (pass ? "PASS" : "FAIL") << '\n';
    out().flush();
    return pass ? 0 : 1;
}
