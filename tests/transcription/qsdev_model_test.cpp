#include "local_hub.h"
#include "qstring_print.h"

#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qstest;

namespace {

// The harness runs as its own process outside the standard paths' test mode:
// its data folder follows XDG_DATA_HOME.
struct DataHome {
    QTemporaryDir dir;
    DataHome() { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("share"))); }
    ~DataHome() { qunsetenv("XDG_DATA_HOME"); }
};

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
    EXPECT_EQ(status("openai_whisper-small"), "not downloaded");

    const ProcessResult r = runQsdev({"model-download", "openai_whisper-small", "--hub", hub->address()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = QString::fromUtf8(r.out);
    EXPECT_TRUE(out.startsWith("downloading 0.")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("downloaded\n")) << out.toStdString();
    EXPECT_EQ(status("openai_whisper-small"), "downloaded");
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
    EXPECT_EQ(status("openai_whisper-small"), "not downloaded");
}

TEST(QsdevModels, UnknownModelsAreRefusedBeforeTheDisk)
{
    DataHome home;
    const ProcessResult r = runQsdev({"model-download", "../../x", "--hub", "http://127.0.0.1:9"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("isn't a speech model this app knows")) << r.err.toStdString();
    EXPECT_EQ(runQsdev({"model-status", "openai_whisper-tiny"}).exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("share")));
}
