/*
 * Runs the developer harness as a separate process to check model download, model status and a
 * full transcription. Each test first creates a DataHome, which points the harness at an empty
 * data folder, and those that download also start a LocalHub and pass its address. Results are
 * read from exit codes, printed lines and the files left behind. The DataHome must outlive the
 * harness runs, as a later run relies on what an earlier one stored.
 */
#include "local_hub.h"
#include "media_fixtures.h"
#include "qstring_print.h"

#include "support/test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qstest;

namespace {

// The harness runs as its own process outside the standard paths' test mode:
// its data folder follows XDG_DATA_HOME.
struct DataHome {
    QTemporaryDir dir;
    // Child processes inherit the variable. The "share" folder is named but not created, so a test
    // can tell from its existence whether the harness wrote something.
    DataHome() { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("share"))); }
    ~DataHome() { qunsetenv("XDG_DATA_HOME"); }
};

// Returns the first output line and expects exit code 0, so a model the harness refuses has to be
// tested through runQsdev() directly.
QString status(const QString &model)
{
    const ProcessResult r = runQsdev({"model-status", model});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).section('\n', 0, 0);
}

} // namespace

TEST(QsdevModels, DownloadFromALocalHub)
{
    DataHome home;
    auto hub = LocalHub::start();
    ASSERT_TRUE(hub);
    // Shows that the data folder starts empty, so that "downloaded" further down is the work of
    // this test's download.
    EXPECT_EQ(status("openai_whisper-small"), "not downloaded");

    const ProcessResult r = runQsdev({"model-download", "openai_whisper-small", "--hub", hub->address()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.startsWith("downloading 0.")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("downloaded\n")) << out.toStdString();
    EXPECT_EQ(status("openai_whisper-small"), "downloaded");
    // Status is kept per model: fetching one must not mark another as present.
    EXPECT_EQ(status("openai_whisper-large-v3-v20240930_626MB"), "not downloaded");
    EXPECT_TRUE(QFileInfo::exists(home.dir.filePath("share/Quillstead/models")));
}

TEST(QsdevModels, ACutDownloadLeavesTheModelNotDownloaded)
{
    DataHome home;
    auto hub = LocalHub::start({"--cut-after", "2000"});
    ASSERT_TRUE(hub);
    const ProcessResult r = runQsdev({"model-download", "openai_whisper-small", "--hub", hub->address()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
    // Whatever part of the model did arrive must not pass for a finished download.
    EXPECT_EQ(status("openai_whisper-small"), "not downloaded");
}

TEST(QsdevModels, UnknownModelsAreRefusedBeforeTheDisk)
{
    DataHome home;
    // No hub is started here: the message expected below is about the name, so the refusal cannot
    // come from a failed connection.
    const ProcessResult r = runQsdev({"model-download", "../../x", "--hub", "http://127.0.0.1:9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("isn't a speech model this app knows")) << r.err.toStdString();
    EXPECT_EQ(runQsdev({"model-status", "openai_whisper-tiny"}).exitCode, 1);
    // Neither refused call may create even the data folder.
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("share")));
}

TEST(QsdevModels, TranscribeAFolderWithTheRealEngine)
{
    DataHome home;
    auto hub = LocalHub::start();
    ASSERT_TRUE(hub);
    // Lies next to "share" inside the temporary folder, so it is removed along with it.
    const QDir folder(home.dir.filePath("lecture"));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    const QString wav = folder.filePath("speech.wav");
    // The text has a single 2 s break, which is the one pause expected in the transcript; -m makes
    // espeak-ng read the markup instead of speaking it.
    ASSERT_EQ(runProgram("espeak-ng", {"-m", "-w", wav,
                                       "<speak>Today we study sorting. <break time=\"2s\"/> That is all.</speak>"})
                  .exitCode,
              0);
    makeMovie(folder, "original.mov",
              tinyVideo(6) + QStringList{"-i", wav, "-map", "0:v", "-map", "1:a", "-c:v", "libx264", "-c:a", "aac",
                                         "-ar", "48000", "-shortest"});

    const QStringList args{"transcribe", folder.path(), "--model", "openai_whisper-small", "--hub", hub->address()};
    const ProcessResult first = runQsdev(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList lines = QString::fromUtf8(first.out).split('\n', Qt::SkipEmptyParts);
    // Five lines are the least a full run prints: downloading, loading, transcribing 0.0 and 1.0,
    // and the final "wrote" line.
    ASSERT_GE(lines.size(), 5) << first.out.toStdString();
    EXPECT_EQ(lines.first(), "stage downloading 0.0");
    const qsizetype loading = lines.indexOf("stage loadingModel");
    // Greater than 0 and not just found, because the download lines come first.
    ASSERT_GT(loading, 0) << first.out.toStdString();
    EXPECT_EQ(lines[loading + 1], "stage transcribing 0.0");
    EXPECT_EQ(lines[lines.size() - 2], "stage transcribing 1.0");
    EXPECT_TRUE(lines.last().startsWith("wrote transcript.json: "));

    const QJsonObject transcript = QJsonDocument::fromJson(readFile(folder.filePath("transcript.json"))).object();
    EXPECT_EQ(transcript["model"].toString(), "openai_whisper-small");
    const QJsonObject words = transcript["words"].toObject();
    // QJsonObject returns its keys sorted, so this order does not depend on how the file was
    // written.
    EXPECT_EQ(words.keys(), (QStringList{"hindi", "hinglish"}));
    EXPECT_EQ(words["hindi"].toArray().size(), words["hinglish"].toArray().size());
    // A missing isFiller fails here as well, since an absent value is not a bool. The recognised
    // words themselves are not checked, as the model is just a tiny generated one.
    for (const auto &w : words["hinglish"].toArray())
        EXPECT_TRUE(w.toObject()["isFiller"].isBool());
    const QJsonArray pauses = transcript["pauses"].toArray();
    // Stops here unless there is exactly one pause, as the next line reads the first element.
    ASSERT_EQ(pauses.size(), 1) << QJsonDocument(pauses).toJson().toStdString();
    EXPECT_NEAR(pauses[0].toObject()["duration"].toDouble(), 2.0, 0.3);

    // The same command again finds the model stored by the first run, so it must begin with
    // loading and skip the download.
    const ProcessResult second = runQsdev(args);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.out.startsWith("stage loadingModel\n")) << second.out.toStdString();
}
