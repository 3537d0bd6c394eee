/*
 * Runs the plan and subtitles commands of the qsdev tool on a lecture fixture and checks their
 * output and exit codes. Plans are parsed from standard output as JSON, and subtitles are compared
 * as text. Wrong arguments must end with code 2, while a well-formed command on a folder that does
 * not exist ends with 1.
 */
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using qstest::fixturePath;
using qstest::runQsdev;

namespace {

// GoogleTest allows ASSERT macros just in functions returning void, so a failed run is recorded
// with EXPECT and the function goes on. Output that is not JSON gives an empty object.
QJsonObject planOf(const QStringList &args)
{
    const qstest::ProcessResult result = runQsdev(args);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

} // namespace

TEST(QsdevPlan, FullAndReelPlansAsJson)
{
    const QString folder = fixturePath(QStringLiteral("reels-lecture"));
    const QJsonObject full = planOf({QStringLiteral("plan"), folder, QStringLiteral("--full")});
    // A full plan carries no output size, while the reel plan below has a portrait one.
    EXPECT_FALSE(full.contains(QStringLiteral("size")));
    EXPECT_GT(full.value(QStringLiteral("segments")).toArray().size(), 2);
    EXPECT_FALSE(full.value(QStringLiteral("camera")).toObject().value(QStringLiteral("moves")).toArray().isEmpty());
    EXPECT_TRUE(full.contains(QStringLiteral("pointer")));
    EXPECT_FALSE(full.value(QStringLiteral("captions")).toArray().isEmpty());

    const QJsonObject reel = planOf({QStringLiteral("plan"), folder, QStringLiteral("--reel"), QStringLiteral("20:50"),
                                     QStringLiteral("--title"), QStringLiteral("Base case")});
    // Comparing whole objects also fails if the size gains another key.
    EXPECT_EQ(reel.value(QStringLiteral("size")).toObject(),
              (QJsonObject{{QStringLiteral("width"), 1080}, {QStringLiteral("height"), 1920}}));
    EXPECT_EQ(reel.value(QStringLiteral("title")).toString(), QStringLiteral("Base case"));
    // Segments of the reel stay inside the requested 20 to 50 s and play at normal speed. Their
    // times are those of the lecture and do not restart at zero.
    for (const QJsonValue &s : reel.value(QStringLiteral("segments")).toArray()) {
        EXPECT_GE(s.toObject().value(QStringLiteral("start")).toDouble(), 20);
        EXPECT_LE(s.toObject().value(QStringLiteral("end")).toDouble(), 50);
        EXPECT_EQ(s.toObject().value(QStringLiteral("speed")).toDouble(), 1);
    }
}

TEST(QsdevPlan, Subtitles)
{
    const qstest::ProcessResult result =
        runQsdev({QStringLiteral("subtitles"), fixturePath(QStringLiteral("reels-lecture")), QStringLiteral("--script"),
                  QStringLiteral("hinglish")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString text = QString::fromUtf8(result.out);
    // The output is in SubRip form: a cue number from 1, then times with a comma before the
    // milliseconds. The first cue starts at 12 s.
    EXPECT_TRUE(text.startsWith(QStringLiteral("1\n00:00:12,000 --> ")));
    EXPECT_FALSE(text.contains(QStringLiteral("umm")));   // a cut filler
    EXPECT_TRUE(text.contains(QStringLiteral("nahi!"))); // the last word
}

TEST(QsdevPlan, BadArguments)
{
    const QString folder = fixturePath(QStringLiteral("reels-lecture"));
    // The folder is valid in each case, so the arguments alone cause the failure: neither range
    // option, both at once, a range that ends before it starts, a range without numbers, an
    // unknown script and a speed that is no number.
    const QList<QStringList> cases{
        {QStringLiteral("plan"), folder},
        {QStringLiteral("plan"), folder, QStringLiteral("--full"), QStringLiteral("--reel"), QStringLiteral("1:2")},
        {QStringLiteral("plan"), folder, QStringLiteral("--reel"), QStringLiteral("9:3")},
        {QStringLiteral("plan"), folder, QStringLiteral("--reel"), QStringLiteral("a:b")},
        {QStringLiteral("plan"), folder, QStringLiteral("--full"), QStringLiteral("--script"), QStringLiteral("latin")},
        {QStringLiteral("subtitles"), folder, QStringLiteral("--speed"), QStringLiteral("fast")},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        EXPECT_EQ(runQsdev(args).exitCode, 2);
    }
    // The arguments are well formed here, so the failure comes from the folder and has its own
    // exit code.
    EXPECT_EQ(runQsdev({QStringLiteral("plan"), QStringLiteral("/nowhere"), QStringLiteral("--full")}).exitCode, 1);
}
