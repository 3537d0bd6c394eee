/*
 * Runs the qsdev tool's appmodel command in a process of its own on a settings file prepared here,
 * then checks both what it prints and what it leaves in that file. A second run with --refresh
 * uses the same file and has to list a display.
 */
#include "support/test_support.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(QsdevAppModel, DumpsTheLiveModelAfterConstruction)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the test environment";
    QTemporaryDir dir;
    const QString settings = dir.filePath("settings.ini");
    {
        // The block ends before the tool starts, because QSettings writes its values out when it
        // is destroyed.
        QSettings seed(settings, QSettings::IniFormat);
        seed.setValue("speedUpFactor", "3");
        seed.setValue("captionSize", "9"); // out of range: the default stays
    }
    const auto result = qstest::runQsdev({"appmodel", "--settings", settings, "--dump"}, 60000);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString out = QString::fromUtf8(result.out);
    EXPECT_TRUE(out.contains("live: true")) << out.toStdString();
    EXPECT_TRUE(out.contains("speedUpFactor: 3")) << out.toStdString();
    EXPECT_TRUE(out.contains("captionSize: 1")) << out.toStdString();
    EXPECT_TRUE(out.contains("webcamEnabled: false"));
    EXPECT_TRUE(out.contains("permission screenRecording: granted"));
    EXPECT_TRUE(out.contains("microphone: qs_mic"));
    EXPECT_TRUE(out.contains("sources: 0")); // listed only when asked
    EXPECT_TRUE(out.contains("micLevel: 0.55"));

    QSettings written(settings, QSettings::IniFormat);
    // Not seeded above, so these two were written by the tool's run. The refused caption size
    // stays "9" in the file although the dump shows 1.
    EXPECT_EQ(written.value("webcam").toString(), "false");
    EXPECT_EQ(written.value("basicNotesOnly").toString(), "false");
    EXPECT_EQ(written.value("captionSize").toString(), "9");

    const auto refreshed = qstest::runQsdev({"appmodel", "--settings", settings, "--refresh", "--dump"}, 60000);
    ASSERT_EQ(refreshed.exitCode, 0) << refreshed.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(refreshed.out).contains("source: display:")) << refreshed.out.toStdString();
}
