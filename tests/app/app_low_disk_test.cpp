/*
 * Runs the real recording engine under a real app model, with a fake recorder, and lets the disk
 * run low in the middle of a recording. The engine reads free space from a shared number that the
 * test lowers, and its ticks are called by hand. Its report reaches the model, which stops the
 * engine; the stop writes the movie, and the lecture must then stand in the library as recorded.
 * The model must end up idle and still show the failure.
 */
#include "app_fakes.h"

#include "capture/input_monitor.h"
#include "capture/recording_engine.h"
#include "library/lecture_folders.h"
#include "support/test_support.h"

#include <QFileInfo>

using namespace apptest;
using Kind = qs::RecordingPhase::Kind;

namespace {

// The X11 capture's stand-in: the movie is written at the stop.
class MovieRecorder final : public qs::ScreenRecorder {
public:
    void start(const qs::RecordingRequest &request) override
    {
        // Kept for stop(), where the file is written; this recorder puts nothing there before
        // then.
        movie_ = request.movieURL();
        timeline_.start(qs::InputMonitor::hostSeconds());
    }
    std::pair<double, qs::RecordingTimeline> stop() override
    {
        qstest::writeFile(movie_, "a finished movie");
        timeline_.stop(qs::InputMonitor::hostSeconds());
        // The test looks for this 12.5 as the duration in the lecture's metadata, which shows that
        // the result of the stop was carried through.
        return {12.5, timeline_};
    }
    void pause(double) override {}
    void resume(double) override {}
    void keepAlive(double) override {}
    qs::RecordingTimeline timeline() const override { return timeline_; }
    std::optional<QString> writerFailure() const override { return std::nullopt; }
    double latestLevel() const override { return 0; }
    int pixelWidth() const override { return 1280; }
    int pixelHeight() const override { return 720; }
    QRectF area() const override { return QRectF(0, 0, 1280, 720); }
    std::optional<std::uint32_t> windowID() const override { return std::nullopt; }
    std::optional<QRectF> currentWindowBounds() const override { return std::nullopt; }

private:
    QString movie_;
    qs::RecordingTimeline timeline_;
};

} // namespace

// The engine's low-space report makes the app model stop the engine; the tick
// that reported must not touch the recorder the stop has let go.
TEST(AppLowDisk, AlmostOutOfSpaceStopsCleanlyAndSavesTheMovie)
{
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland"); // no input log: nothing of X11 is needed
    // Shared with the seam below, so lowering the number later changes what the engine reads next.
    auto free = std::make_shared<qint64>(50'000'000'000);
    qs::LiveRecordingEngine::Seams engineSeams;
    engineSeams.makeRecorder = [] { return std::make_unique<MovieRecorder>(); };
    engineSeams.freeBytes = [free](const QString &) { return std::optional<qint64>(*free); };
    engineSeams.systemLog = [](const QString &) {};
    // The engine gets no timer of its own, so ticks come just where the test calls them.
    engineSeams.runsTimer = false;
    auto engine = std::make_shared<qs::LiveRecordingEngine>(engineSeams);

    RecordingFixture f;
    qs::AppModel::Seams seams;
    seams.clock = VirtualClock::of(f.clock);
    // The model's own reading stays at 7'000'000'000, so low space can reach it through the engine
    // alone.
    seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
    seams.levelMonitor = f.meter;
    seams.moveToTrash = [](const QString &) {};
    seams.revealFiles = [](const QStringList &) {};
    qs::AppModel::Collaborators c;
    c.engine = engine;
    c.environment = FakeCapture::environment(f.capture);
    c.defaults = f.settings;
    qs::AppModel model(std::move(c), std::move(seams));
    model.setOutputFolder(f.library);
    model.setCountdownEnabled(false);
    model.setLectureTitle("Fractions");

    model.startRecording();
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::recording); })) << qs::describe(model.phase()).toStdString();
    const QString folder = *model.recordingFolder();
    *free = 499'999'999;
    // The stop may come inside one of these ticks; those after it then run on an engine that has
    // already stopped, and they must do no harm there.
    for (int i = 0; i < 10; ++i)
        engine->tick();
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::idle); }));
    qputenv("XDG_SESSION_TYPE", session);

    EXPECT_FALSE(engine->isRecording());
    EXPECT_TRUE(model.lastRecordingFailed());
    EXPECT_EQ(model.failureTitle(), "Recording stopped unexpectedly");
    EXPECT_EQ(model.failureMessage(), "Your computer is almost out of space. We saved everything up to that moment.");
    EXPECT_EQ(qstest::readFile(QDir(folder).filePath("original.mov")), "a finished movie");
    const auto meta = qs::LectureFolders::meta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
    EXPECT_EQ(meta->duration, 12.5);
    EXPECT_EQ(meta->title, "Fractions");
    ASSERT_EQ(model.store()->lectures().size(), 1);
    EXPECT_EQ(model.store()->lectures()[0].folder, folder);
}
