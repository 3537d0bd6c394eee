/*
 * Runs LiveRecordingEngine with its surroundings replaced: the recorder, free space, system log
 * and, for one test, the D-Bus connections come in through Seams. No timer runs, so a test moves
 * the engine on by calling tick() itself, and changes FakeState or the harness between ticks to
 * bring about a failure. Starts and stops return futures, and problem reports arrive through the
 * event loop, so tests must pump events before they look at results. Tests that need real input
 * events are skipped outside the test environment.
 */
#include "capture/input_monitor.h"
#include "capture/movie_writer.h"
#include "capture/recording_engine.h"
#include "capture/event_log_document.h"
#include "input_monitor_test_support.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using qs::LiveRecordingEngine;
using qs::RecordingError;
using qs::RecordingRequest;
using qs::RecordingTimeline;

namespace {

// Stands in for the X11 capture: a real timeline in host time, a movie file
// written at the stop, and switches for the failures the engine must handle.
struct FakeState {
    // Thrown by start() before the movie path is set, so that recorder never counts as having
    // recorded.
    std::optional<RecordingError::Case> startError;
    bool stopFails = false;
    // When false, start() succeeds but the timeline stays closed, as it is before the first frame.
    bool opensTimeline = true;
    std::optional<QString> writerFailure;
    // Empty until start() is called, so an empty value shows that no recorder was started, which
    // differs from a recorder told false.
    std::optional<bool> askedToHidePointer;
    // Not owned. The constructor sets it and the destructor clears it, so null means the engine
    // has let go of its recorder. Two recorders sharing a state must not overlap, or the older
    // one's end would clear the pointer to the newer.
    qs::ScreenRecorder *live = nullptr;
    int keepAlives = 0;
    std::optional<std::uint32_t> windowID;
    std::optional<QRectF> windowBounds;
};

class FakeRecorder final : public qs::ScreenRecorder {
public:
    explicit FakeRecorder(std::shared_ptr<FakeState> state) : state_(std::move(state)) { state_->live = this; }
    ~FakeRecorder() override { state_->live = nullptr; }

    void start(const RecordingRequest &request) override
    {
        // Noted before the possible throw, so a failed start still shows what was asked.
        state_->askedToHidePointer = request.hidesPointer;
        if (state_->startError)
            throw RecordingError(*state_->startError);
        // A path held here marks the recorder as started; stop() checks it.
        movie_ = request.movieURL();
        if (state_->opensTimeline)
            timeline_.start(qs::InputMonitor::hostSeconds());
    }
    std::pair<double, RecordingTimeline> stop() override
    {
        if (movie_.isEmpty())
            throw qs::MovieWriter::Failure::nothingRecorded();
        if (state_->stopFails)
            throw qs::MovieWriter::Failure::cannotWrite("Disk error.");
        // Read before the file is written, so the time spent writing doesn't count towards the
        // duration.
        const double t = qs::InputMonitor::hostSeconds();
        qstest::writeFile(movie_, "movie");
        // Makes a second stop() on the same recorder fail with nothingRecorded.
        movie_.clear();
        timeline_.stop(t);
        return {timeline_.duration(t), timeline_};
    }
    void pause(double t) override { timeline_.pause(t); }
    void resume(double t) override { timeline_.resume(t); }
    void keepAlive(double) override { ++state_->keepAlives; }
    RecordingTimeline timeline() const override { return timeline_; }
    std::optional<QString> writerFailure() const override { return state_->writerFailure; }
    double latestLevel() const override { return 0.25; }
    int pixelWidth() const override { return 1280; }
    int pixelHeight() const override { return 720; }
    QRectF area() const override { return QRectF(0, 0, 1280, 720); }
    std::optional<std::uint32_t> windowID() const override { return state_->windowID; }
    std::optional<QRectF> currentWindowBounds() const override { return state_->windowBounds; }

    // This and loseMicrophone() call the recorder's callbacks directly, on the caller's thread, so
    // use them only after a start.
    void stopStream(const QString &why) { onStreamStopped(why); }
    void loseMicrophone() { onMicrophoneStopped(); }

private:
    std::shared_ptr<FakeState> state_;
    RecordingTimeline timeline_;
    QString movie_;
};

// Owns the engine and all that it is given. The callbacks capture this, so a harness must stay
// where it was built.
struct Harness {
    std::shared_ptr<FakeState> state = std::make_shared<FakeState>();
    // Looked up at each freeBytes call, so changing it in mid-recording takes effect at the
    // engine's next check. Empty means the space can't be determined.
    std::optional<qint64> free = 50'000'000'000;
    QStringList logLines;
    QStringList messages;
    // Declared after the state and the lists that its callbacks use, so it is destroyed before
    // them.
    std::unique_ptr<LiveRecordingEngine> engine;
    QTemporaryDir dir;

    explicit Harness(std::function<QDBusConnection()> bus = {})
    {
        LiveRecordingEngine::Seams seams;
        if (bus) {
            // Copied here first, because the next line moves the function away.
            seams.sessionBus = bus;
            seams.loginBus = std::move(bus);
        }
        // Gives a new recorder at each call, all of them tied to the one FakeState; that is how
        // the switches carry over from run to run.
        seams.makeRecorder = [this] { return std::make_unique<FakeRecorder>(state); };
        seams.freeBytes = [this](const QString &) { return free; };
        seams.systemLog = [this](const QString &line) { logLines << line; };
        // Ticks come only from the tests, which makes tick counts exact.
        seams.runsTimer = false;
        engine = std::make_unique<LiveRecordingEngine>(seams);
        engine->onUnexpectedStop = [this](const QString &m) { messages << m; };
    }
    RecordingRequest request(bool hidesPointer = false) const
    {
        return RecordingRequest{"display:1", std::nullopt, dir.path(), std::nullopt, {}, hidesPointer};
    }
    // Valid only while a recorder is alive, since live is null otherwise. The cast holds because
    // only FakeRecorder sets the pointer.
    FakeRecorder &recorder() { return *static_cast<FakeRecorder *>(state->live); }
};

template <class T>
void settle(QFuture<T> future)
{
    // Events are processed while waiting, so work that the engine has queued on this thread can
    // run; simply blocking here could keep the future from ever finishing. There is no time limit.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The future is finished by now; this call rethrows an exception stored in it, which the
    // EXPECT_THROW and catch blocks depend on.
    future.waitForFinished();
}

void spinEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Goes on for the whole time even when no events are left, so that late reports have a chance
    // to arrive and "nothing more came" means something.
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Input monitoring is unavailable for the scope (no X11 session).
struct NoInputMonitoring {
    QByteArray old = qgetenv("XDG_SESSION_TYPE");
    NoInputMonitoring() { qputenv("XDG_SESSION_TYPE", "wayland"); }
    ~NoInputMonitoring() { qputenv("XDG_SESSION_TYPE", old); }
};

} // namespace

TEST(RecordingEngine, FreeSpaceNeededToStart)
{
    // Declared before the harness, so it is in force when the engine is built and outlasts it.
    const NoInputMonitoring noInput;
    struct Case {
        std::optional<qint64> free;
        bool starts;
    };
    // The limit is 1,000,000,000 bytes, and exactly that much is enough. An unknown amount doesn't
    // prevent a recording, while a known 0 does.
    for (const Case &c : {Case{1'000'000'000, true}, Case{999'999'999, false}, Case{std::nullopt, true}, Case{0, false}}) {
        // Shows an unknown amount as -1, so it can be told from the real 0.
        SCOPED_TRACE(c.free.value_or(-1));
        Harness h;
        h.free = c.free;
        if (c.starts) {
            EXPECT_NO_THROW(settle(h.engine->start(h.request())));
            EXPECT_TRUE(h.engine->isRecording());
            settle(h.engine->stop());
        } else {
            try {
                settle(h.engine->start(h.request()));
                ADD_FAILURE() << "started";
            } catch (const RecordingError &e) {
                EXPECT_EQ(e.which(), RecordingError::Case::diskFull);
                EXPECT_EQ(e.message(), "There's less than 1 GB free. Free some space, then record.");
            }
            EXPECT_FALSE(h.state->askedToHidePointer); // no recorder was even asked
            EXPECT_FALSE(h.engine->isRecording());
        }
    }
}

TEST(RecordingEngine, FreeBytesOfAMissingFolderIsItsNearestAncestors)
{
    QTemporaryDir dir;
    const auto deep = LiveRecordingEngine::freeBytes(dir.filePath("not/yet/made"));
    const auto here = LiveRecordingEngine::freeBytes(dir.path());
    ASSERT_TRUE(deep && here);
    // Other programs may write between the two readings, so 200 MB of drift is allowed.
    EXPECT_NEAR(double(*deep), double(*here), 200e6);
    EXPECT_TRUE(LiveRecordingEngine::freeBytes("/"));
}

TEST(RecordingEngine, OnlyTheFirstProblemOfARunIsReported)
{
    const NoInputMonitoring noInput;
    Harness h;
    settle(h.engine->start(h.request()));
    // Exactly 500,000,000 bytes is still enough while recording, a lower limit than the one for
    // starting.
    h.free = 500'000'000;
    for (int i = 0; i < 10; ++i)
        h.engine->tick();
    EXPECT_TRUE(h.messages.isEmpty());
    // The recorder is kept alive at each tick, not only at those that check the disk.
    EXPECT_EQ(h.state->keepAlives, 10);

    h.free = 499'999'999;
    for (int i = 0; i < 9; ++i)
        h.engine->tick();
    EXPECT_TRUE(h.messages.isEmpty()); // checked every tenth tick only
    // The twentieth tick of the run, and so its second disk check, the first to see the lower
    // figure.
    h.engine->tick();
    // The report is queued rather than delivered inside tick(), so events must run before it
    // shows.
    spinEvents(20);
    EXPECT_EQ(h.messages, QStringList{"Your computer is almost out of space."});

    // Two further problems join the full disk, and the 20 ticks below include two more disk
    // checks. None of it may add a message, since this run has made its report.
    h.recorder().stopStream("The window was closed.");
    h.state->writerFailure = QString("Disk error.");
    spinEvents(50);
    for (int i = 0; i < 20; ++i)
        h.engine->tick();
    spinEvents(20);
    EXPECT_EQ(h.messages.size(), 1);
    settle(h.engine->stop());

    // A new run may report again.
    h.state->writerFailure.reset();
    h.free = 50'000'000'000;
    settle(h.engine->start(h.request()));
    h.recorder().stopStream("The window was closed.");
    spinEvents(50);
    EXPECT_EQ(h.messages.last(), "The screen or window you were recording went away. The window was closed.");
    // The lost window has used up this run's report, so the failed writer stays silent.
    h.state->writerFailure = QString("No space left on device.");
    h.engine->tick();
    spinEvents(20);
    EXPECT_EQ(h.messages.size(), 2);
    settle(h.engine->stop());

    // The same writer failure as the first problem of a fresh run is reported, which shows that it
    // was the earlier report that silenced it.
    settle(h.engine->start(h.request()));
    h.state->writerFailure = QString("No space left on device.");
    h.engine->tick();
    spinEvents(20);
    EXPECT_EQ(h.messages.last(), "The video couldn't be written. No space left on device.");
    settle(h.engine->stop());
    // Three runs, one message each.
    EXPECT_EQ(h.messages.size(), 3);
}

// The app model stops the engine as soon as it hears of a problem.
TEST(RecordingEngine, AReportArrivesAfterTheTickSoTheReceiverMayStopTheEngine)
{
    const NoInputMonitoring noInput;
    Harness h;
    std::optional<QFuture<qs::RecordingResult>> stopped;
    // Replaces the harness's handler with one that calls stop() from inside the report.
    h.engine->onUnexpectedStop = [&](const QString &m) {
        h.messages << m;
        stopped = h.engine->stop();
    };
    settle(h.engine->start(h.request()));
    h.free = 100'000'000;
    for (int i = 0; i < 10; ++i)
        h.engine->tick();
    // The tenth tick has found the low space, but the handler hasn't run yet. Were it called
    // within tick(), the engine would be stopped in the middle of its own tick.
    EXPECT_TRUE(h.messages.isEmpty());
    spinEvents(20);
    EXPECT_EQ(h.messages, QStringList{"Your computer is almost out of space."});
    ASSERT_TRUE(stopped);
    settle(*stopped);
    EXPECT_FALSE(h.engine->isRecording());
    // A late tick after the stop must be harmless and add no message.
    h.engine->tick();
    spinEvents(20);
    EXPECT_EQ(h.messages.size(), 1);
}

TEST(RecordingEngine, ElapsedIsZeroBeforeTheFirstFrameAndHoldsStillInAPause)
{
    const NoInputMonitoring noInput;
    Harness h;
    EXPECT_EQ(h.engine->elapsed(), 0);
    // The recorder runs but has no first frame: elapsed() follows the timeline and stays 0, while
    // level() already comes from the recorder.
    h.state->opensTimeline = false;
    settle(h.engine->start(h.request()));
    EXPECT_EQ(h.engine->elapsed(), 0);
    EXPECT_EQ(h.engine->level(), 0.25);
    settle(h.engine->stop());

    h.state->opensTimeline = true;
    settle(h.engine->start(h.request()));
    // Sleeping takes at least 60 ms, so the 0.05 below leaves a little room.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    h.engine->pause();
    const double paused = h.engine->elapsed();
    EXPECT_GT(paused, 0.05);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Exact equality is right here, because a paused timeline doesn't depend on the time of the
    // call.
    EXPECT_EQ(h.engine->elapsed(), paused);
    h.engine->resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // At least 30 ms pass after the resume. The upper bounds are wide, to bear a busy machine.
    EXPECT_GT(h.engine->elapsed(), paused + 0.02);
    EXPECT_LT(h.engine->elapsed(), paused + 0.5);
    // Kept in a variable because settle() takes its future by value; the copies share one result,
    // which is read afterwards.
    QFuture<qs::RecordingResult> stopping = h.engine->stop();
    settle(stopping);
    EXPECT_NEAR(stopping.result().duration, paused + 0.03, 0.2);
    EXPECT_EQ(h.engine->elapsed(), 0);
}

TEST(RecordingEngine, WithoutInputMonitoringThePointerStaysAndNoLogIsWritten)
{
    const NoInputMonitoring noInput;
    Harness h;
    // The request asks for a hidden pointer, yet the recorder must be told false, since nothing is
    // watching the input.
    settle(h.engine->start(h.request(true)));
    EXPECT_EQ(h.state->askedToHidePointer, false);
    EXPECT_FALSE(h.engine->isPenActive());
    // Sixty ticks reach the point at which a checkpoint would be written, so the absence of
    // events.json isn't just a matter of stopping early.
    for (int i = 0; i < 60; ++i)
        h.engine->tick();
    QFuture<qs::RecordingResult> stopping = h.engine->stop();
    settle(stopping);
    EXPECT_FALSE(stopping.result().loggedInput);
    EXPECT_FALSE(stopping.result().pointerHidden);
    EXPECT_FALSE(QFile::exists(h.dir.filePath("events.json")));
    EXPECT_TRUE(QFile::exists(h.dir.filePath("original.mov")));
}

TEST(RecordingEngine, StopWithoutAStartFailsAndAFailedStartKeepsNothing)
{
    const NoInputMonitoring noInput;
    Harness h;
    EXPECT_THROW(settle(h.engine->stop()), qs::MovieWriter::Failure);

    // The recorder is made and then throws in start(), unlike a full disk, where it is never
    // asked.
    h.state->startError = RecordingError::Case::sourceMissing;
    try {
        settle(h.engine->start(h.request()));
        ADD_FAILURE() << "started";
    } catch (const RecordingError &e) {
        EXPECT_EQ(e.which(), RecordingError::Case::sourceMissing);
    }
    EXPECT_FALSE(h.engine->isRecording());
    EXPECT_EQ(h.state->live, nullptr); // the recorder of the attempt is gone
    // The failed attempt leaves nothing to stop, just as if start() had never been called.
    EXPECT_THROW(settle(h.engine->stop()), qs::MovieWriter::Failure);

    // Gone already when the failure is reported.
    std::optional<bool> recorderAtFailure;
    QFuture<void> failing = h.engine->start(h.request());
    // Looks at the recorder at the moment the failure is announced, not after settling. The
    // optional stays empty if the handler never runs, so comparing it with false checks that too.
    failing.onFailed([&](const RecordingError &) { recorderAtFailure = h.state->live != nullptr; });
    EXPECT_THROW(settle(failing), RecordingError);
    EXPECT_EQ(recorderAtFailure, false);

    // The same engine records normally after failed starts, and a second stop fails again.
    h.state->startError.reset();
    settle(h.engine->start(h.request()));
    settle(h.engine->stop());
    EXPECT_THROW(settle(h.engine->stop()), qs::MovieWriter::Failure);
}

TEST(RecordingEngine, CheckpointAfterThirtySecondsAndAFailedFinalWriteStillSavesTheMovie)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "input monitoring needs the X display of the test environment";
    Harness h;
    settle(h.engine->start(h.request(true)));
    EXPECT_EQ(h.state->askedToHidePointer, true);
    // Sixty ticks make thirty seconds, half a second each. One short of that must leave no file,
    // even after time for a pending write.
    for (int i = 0; i < 59; ++i)
        h.engine->tick();
    spinEvents(100);
    EXPECT_FALSE(QFile::exists(h.dir.filePath("events.json")));
    h.engine->tick();
    QElapsedTimer clock;
    clock.start();
    // The checkpoint may be written after tick() returns, so its file is awaited for up to two
    // seconds.
    while (!QFile::exists(h.dir.filePath("events.json")) && clock.elapsed() < 2000)
        spinEvents(10);
    EXPECT_TRUE(QFile::exists(h.dir.filePath("events.json")));
    QFuture<qs::RecordingResult> stopping = h.engine->stop();
    settle(stopping);
    EXPECT_TRUE(stopping.result().loggedInput);
    EXPECT_TRUE(stopping.result().pointerHidden);
    EXPECT_TRUE(h.logLines.isEmpty());

    // Now a folder where "events.json" cannot be replaced.
    QTemporaryDir other;
    const QString folder = other.filePath("lecture");
    // A directory with something in it takes the name events.json, so no file can be put in its
    // place. The call creates the lecture folder as well.
    ASSERT_TRUE(QDir().mkpath(folder + "/events.json/blocked"));
    RecordingRequest request = h.request();
    request.folder = folder;
    // No ticks follow this start, so no checkpoint is due and the failure comes from the write at
    // the stop.
    settle(h.engine->start(request));
    stopping = h.engine->stop();
    settle(stopping);
    // The lost log only turns loggedInput off and leaves one line in the system log; the stop
    // succeeds and the movie is kept.
    EXPECT_FALSE(stopping.result().loggedInput);
    EXPECT_TRUE(QFile::exists(folder + "/original.mov"));
    ASSERT_EQ(h.logLines.size(), 1);
    EXPECT_TRUE(h.logLines[0].startsWith("Quillstead: couldn't write the event log: ")) << h.logLines[0].toStdString();
}

TEST(RecordingEngine, PointerPositionsFollowARecordedWindowThatMoves)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "input monitoring needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    Harness h;
    h.state->windowID = 77;
    settle(h.engine->start(h.request()));
    // Set after the start, so the engine can learn of the new place only by asking the recorder
    // again at the tick.
    h.state->windowBounds = QRectF(900, 500, 200, 100);
    h.engine->tick();
    // A warp is not input; the relative move after it is.
    ASSERT_EQ(qstest::runProgram("xdotool", {"mousemove", "1000", "550", "sleep", "0.1", "mousemove_relative", "10",
                                             "0", "sleep", "0.2"})
                  .exitCode,
              0);
    // With the tick above this makes 60, so a checkpoint falls within the run as well as the final
    // write.
    for (int i = 0; i < 59; ++i)
        h.engine->tick();
    QFuture<qs::RecordingResult> stopping = h.engine->stop();
    settle(stopping);
    const qs::EventLogDocument document = qs::EventLogDocument::read(h.dir.filePath("events.json"));
    ASSERT_FALSE(document.events.empty());
    const qs::InputEvent &move = document.events.back();
    EXPECT_EQ(move.type, qs::InputEvent::Kind::move);
    // Positions are fractions of the window's bounds. The pointer ends at (1010, 550): (1010 -
    // 900) / 200 = 0.55 across and (550 - 500) / 100 = 0.5 down.
    EXPECT_EQ(move.x, 0.55);
    EXPECT_EQ(move.y, 0.5);
}

TEST(RecordingEngine, ALostMicrophoneIsReportedOnceAndTheRecordingGoesOn)
{
    const NoInputMonitoring noInput;
    Harness h;
    settle(h.engine->start(h.request()));
    h.recorder().loseMicrophone();
    spinEvents(50);
    EXPECT_EQ(h.messages, QStringList{"The microphone stopped working, so the rest of this class has no sound."});
    // The engine still serves the recorder after the loss, so the run hasn't ended.
    h.engine->tick();
    EXPECT_EQ(h.state->keepAlives, 1);
    // The microphone's message was this run's one report, so even the lost window adds none.
    h.recorder().stopStream("The window was closed.");
    spinEvents(50);
    EXPECT_EQ(h.messages.size(), 1);
    QFuture<qs::RecordingResult> stopping = h.engine->stop();
    settle(stopping);
    EXPECT_TRUE(QFile::exists(h.dir.filePath("original.mov")));
}

namespace {

// The test stand-in for the desktop's screen saver and logind, on a bus of its
// own (tests running beside this one record on the shared session bus); what it
// printed is read line by line.
class AwakeService {
public:
    AwakeService()
    {
        // Starts two processes in order: the bus, whose first printed line is its address, then
        // the service, which is given that address in its environment. If either step fails,
        // ready_ stays false and the test is skipped.
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000))
            return;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral(QS_AWAKE_SERVICE), {});
        // Wait for the service's own word: a started process may not yet have its names on the
        // bus.
        ready_ = process_.waitForStarted(5000) && waitFor("ready").has_value();
    }
    ~AwakeService()
    {
        // Qt keeps connections by name, so this one is dropped before its bus goes away.
        QDBusConnection::disconnectFromBus(QStringLiteral("qs-awake-test"));
        // The service ends before the bus it is connected to.
        for (QProcess *process : {&process_, &daemon_}) {
            process->terminate();
            process->waitForFinished(3000);
        }
    }
    bool ready() const { return ready_; }
    // Asking again under the same name gives the same connection, so both of the engine's uses
    // share it.
    QDBusConnection bus() const { return QDBusConnection::connectToBus(address_, QStringLiteral("qs-awake-test")); }
    QByteArray error() { return process_.readAllStandardError(); }
    // Waits up to 3 s for a line starting with prefix, and gives it.
    std::optional<QString> waitFor(const QString &prefix)
    {
        // Lines that don't match are used up on the way, so callers must wait for lines in the
        // order they are printed. They stay in lines_ for failure messages.
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                lines_ << line;
                if (line.startsWith(prefix))
                    return line;
            }
            // Checked only after the complete lines at hand have been read, so output that is
            // already there is not lost to the time limit.
            if (clock.elapsed() > 3000 || process_.state() != QProcess::Running)
                return std::nullopt;
            // The engine shares this thread, so its events must go on while the test waits for the
            // service.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process_.waitForReadyRead(20);
        }
    }
    const QStringList &lines() const { return lines_; }

private:
    QProcess daemon_;
    QProcess process_;
    QString address_;
    QStringList lines_;
    bool ready_ = false;
};

} // namespace

TEST(RecordingEngine, StaysAwakeWhileRecordingAndLetsGoAtEveryEnd)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the session bus of the test environment";
    const NoInputMonitoring noInput;
    AwakeService service;
    if (!service.ready())
        GTEST_SKIP() << "no test screen saver and logind could be started: " << service.error().constData();
    // The service is declared first and so outlives the engine that uses its bus.
    Harness h([&service] { return service.bus(); });

    struct Case {
        const char *name;
        bool stopFails;
        bool engineGoes; // the engine is destroyed while recording
    };
    // The case that destroys the engine must come last, since the harness has none to start
    // afterwards.
    for (const Case &c : {Case{"stop", false, false}, Case{"failed stop", true, false}, Case{"engine gone", false, true}}) {
        SCOPED_TRACE(c.name);
        h.state->stopFails = c.stopFails;
        settle(h.engine->start(h.request()));
        // The screen saver must be awaited first: waiting for the login line would use up this
        // one.
        const auto screenSaver = service.waitFor("screensaver inhibit");
        const auto sleep = service.waitFor("login inhibit");
        ASSERT_TRUE(screenSaver && sleep) << service.lines().join('\n').toStdString();
        // The third word of the line: "screensaver inhibit 7 ..." gives "7".
        const QString cookie = screenSaver->section(' ', 2, 2);
        const QString number = sleep->section(' ', 2, 2);
        EXPECT_TRUE(screenSaver->endsWith(R"("Quillstead" "Recording a class")")) << screenSaver->toStdString();
        EXPECT_TRUE(sleep->endsWith(R"("sleep:idle" "Quillstead" "Recording a class" "block")")) << sleep->toStdString();
        if (c.engineGoes) {
            h.engine.reset();
        } else {
            QFuture<qs::RecordingResult> stopping = h.engine->stop();
            if (c.stopFails)
                EXPECT_THROW(settle(stopping), qs::MovieWriter::Failure);
            else
                settle(stopping);
        }
        // The release must name the cookie of this round's inhibit, so letting go of another one,
        // or of none, fails.
        EXPECT_EQ(service.waitFor("screensaver release"), "screensaver release " + cookie);
        EXPECT_EQ(service.waitFor("login release"), "login release " + number);
    }
}
