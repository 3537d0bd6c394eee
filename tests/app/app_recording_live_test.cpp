/*
 * Records for real and checks what ends up on disk. The first test drives an AppModel with the
 * live engine through start, ten seconds of speech and stop, then follows the opened class from
 * the store to its folder, movie, event log and meta file. The second runs the app-record command
 * as a separate process and checks its output, its exit codes and that refused runs leave no
 * folder. Both are skipped outside the test environment.
 */
#include "app/app_model.h"
#include "capture/event_log_document.h"
#include "capture/recording_engine.h"
#include "library/lecture_folders.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Ten seconds through the app model with the real engine, the X display and the
// virtual microphone; the class must then be in the library with its movie and events.
TEST(AppRecordingLive, TenSecondsThroughTheAppModelEndInTheLibrary)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    ASSERT_EQ(qstest::runProgram("espeak-ng", {"-w", speech, "Today we add fractions with the same denominator."})
                  .exitCode,
              0);

    qs::AppModel::Collaborators collaborators;
    collaborators.engine = std::make_shared<qs::LiveRecordingEngine>();
    collaborators.environment = qs::CaptureEnvironment::live();
    // Settings go to a file in the temporary folder, so the run neither reads nor changes those of
    // the user.
    collaborators.defaults = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    qs::AppModel model(std::move(collaborators));
    const QString library = dir.filePath("Library");
    model.setOutputFolder(library);
    // With a countdown the phase would leave starting for the countdown, and the check for
    // recording below would fail.
    model.setCountdownEnabled(false);
    model.setSelectedMicID(QStringLiteral("qs_mic"));
    model.setLectureTitle(QStringLiteral("Fractions"));

    model.startRecording();
    // Waits for the end of starting, not for recording, so a failed start ends the wait at once
    // and its message is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.phase().is(qs::RecordingPhase::Kind::starting); }, 20000));
    ASSERT_TRUE(model.phase().is(qs::RecordingPhase::Kind::recording))
        << model.failureTitle().toStdString() << ": " << model.failureMessage().toStdString();
    QProcess play;
    // The speech is played into qs_mic_in while the model records from qs_mic.
    play.start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("qs_mic_in"), speech});
    // Unlike a plain sleep, qWait keeps the event loop running, which the model's timers need.
    QTest::qWait(10000);
    EXPECT_GT(model.elapsed(), 9);
    model.stopRecording();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase().is(qs::RecordingPhase::Kind::idle); }, 30000));
    play.waitForFinished(5000);

    ASSERT_FALSE(model.lastRecordingFailed()) << model.failureMessage().toStdString();
    ASSERT_TRUE(model.openLectureID());
    const std::optional<qs::Lecture> lecture = model.store()->lecture(*model.openLectureID());
    ASSERT_TRUE(lecture);
    ASSERT_TRUE(lecture->folder);
    EXPECT_EQ(QFileInfo(*lecture->folder).absolutePath(), library);
    EXPECT_EQ(lecture->title, "Fractions");
    EXPECT_NEAR(lecture->duration, 10, 1);
    const QString movie = QDir(*lecture->folder).filePath(qs::LectureFolders::movieName);
    // The length is taken from the movie itself, so it checks the file apart from the duration
    // kept in the store. Both may lie between 9 and 11 seconds.
    EXPECT_NEAR(qs::LectureFolders::readableSeconds(movie), 10, 1);
    const qs::EventLogDocument events = qs::EventLogDocument::read(QDir(*lecture->folder).filePath("events.json"));
    EXPECT_GT(events.capture.width, 0);
    const auto meta = qs::LectureFolders::meta(*lecture->folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
    EXPECT_TRUE(meta->inputLogged);
}

// The end-to-end command reads the last line of the harness's recording.
TEST(AppRecordingLive, HarnessPrintsTheSavedFolderLast)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    QTemporaryDir dir;
    const QString library = dir.filePath("lib");
    const auto result = qstest::runQsdev(
        {"app-record", "--seconds", "2", "--library", library, "--mic", "qs_mic", "--title", "Harness"}, 60000);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Trimming drops the final newline, which would otherwise make the last item of the split an
    // empty string.
    const QStringList lines = QString::fromUtf8(result.out).trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    ASSERT_TRUE(lines.last().startsWith("saved: ")) << result.out.toStdString();
    // "saved: " has 7 characters, so the rest of the line is the path.
    const QString folder = lines.last().mid(7);
    EXPECT_EQ(QFileInfo(folder).absolutePath(), library);
    EXPECT_GT(QFileInfo(QDir(folder).filePath("original.mov")).size(), 0);
    EXPECT_EQ(qs::LectureFolders::meta(folder)->title, "Harness");

    // A missing --seconds gives exit code 2, while a source that isn't offered gives 1.
    const auto refused = qstest::runQsdev({"app-record", "--library", library}, 30000);
    EXPECT_EQ(refused.exitCode, 2);
    const auto unknown =
        qstest::runQsdev({"app-record", "--seconds", "1", "--library", library, "--source", "window:1"}, 30000);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("window:1 isn't offered")) << unknown.err.toStdString();
    // Only the folder of the first run is there; the two failed runs added none.
    EXPECT_EQ(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

} // namespace
