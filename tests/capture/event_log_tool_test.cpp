/*
 * Runs the qsdev input logger against a private X display, makes real input with xdotool while it
 * listens, and checks the file it leaves. The order matters: the logger has to report that it is
 * listening before the first input, and has to finish before the file is read. The same file then
 * goes through the strokes command and through the document class, whose answers must agree.
 */
#include "capture/event_log_document.h"
#include "input_monitor_test_support.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using qs::InputEvent;

namespace {

// Returns nothing because gtest's ASSERT macros need a void function. A failure is recorded and
// ends this helper only, not the test that called it.
void xdotool(const QStringList &args)
{
    const qstest::ProcessResult r = qstest::runProgram(QStringLiteral("xdotool"), args, 10000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

} // namespace

// Logs five seconds of real input made with xdotool, then reads the log back
// with the strokes command.
TEST(EventLogTool, LogsMovesClicksDragAndTypingOfTheScreen)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    QProcess log;
    log.start(QStringLiteral(QS_QSDEV), {"inputlog", "--seconds", "5", path});
    ASSERT_TRUE(log.waitForStarted(10000));
    // Input sent before the logger listens would be missing from the counts below, so its first
    // line is awaited.
    ASSERT_TRUE(log.waitForReadyRead(10000)) << log.readAllStandardError().constData();
    ASSERT_TRUE(log.readLine().startsWith("listening")) << log.readAllStandardError().constData();

    // A burst of moves far faster than 60 a second, a click, a slow drag, typing.
    QStringList burst{"mousemove", "100", "100"};
    // Starts at (100, 100) and ends at (550, 400), inside the 1920 x 1080 screen.
    for (int i = 0; i < 150; ++i)
        burst << "mousemove_relative" << "3" << "2";
    xdotool(burst);
    xdotool({"click", "1"});
    QStringList drag{"mousemove", "800", "500", "mousedown", "1"};
    // 25 steps with a pause of 20 ms each make a drag of at least half a second, ending at (1000,
    // 600). The steps are further apart than a sixtieth of a second, so thinning should leave many
    // of them.
    for (int i = 0; i < 25; ++i)
        drag << "mousemove_relative" << "8" << "4" << "sleep" << "0.02";
    drag << "mouseup" << "1";
    xdotool(drag);
    xdotool({"type", "--delay", "20", "notes"});

    // The logger stops by itself after its five seconds.
    ASSERT_TRUE(log.waitForFinished(20000));
    ASSERT_EQ(log.exitCode(), 0) << log.readAllStandardError().constData();

    const QJsonObject root = QJsonDocument::fromJson(qstest::readFile(path)).object();
    EXPECT_EQ(root.value("capture").toObject(), (QJsonObject{{"width", 1920}, {"height", 1080}}));
    const QJsonArray events = root.value("events").toArray();
    int moves = 0;
    int downs = 0;
    int ups = 0;
    int keys = 0;
    double lastMove = -1;
    for (const QJsonValue &value : events) {
        const QJsonObject e = value.toObject();
        const QString type = e.value("type").toString();
        SCOPED_TRACE(QJsonDocument(e).toJson(QJsonDocument::Compact).toStdString());
        if (type == "key") {
            ++keys;
            // Only the time is logged, so the file never tells which key was pressed.
            EXPECT_EQ(e.keys(), (QStringList{"t", "type"}));
            continue;
        }
        // A missing coordinate becomes -1 and fails the range check below, where a default of 0
        // would pass.
        const double x = e.value("x").toDouble(-1);
        const double y = e.value("y").toDouble(-1);
        EXPECT_TRUE(x >= 0 && x <= 1 && y >= 0 && y <= 1);
        EXPECT_EQ(e.value("source").toString(), "mouse");
        EXPECT_FALSE(e.contains("pressure"));
        if (type == "move") {
            ++moves;
            EXPECT_FALSE(e.contains("button"));
            const double t = e.value("t").toDouble();
            if (lastMove >= 0) { // times are rounded to milliseconds
                // Each rounded time can be off by half a millisecond, so a gap can shrink by one.
                // The remaining 0.1 ms allows for floating-point error.
                EXPECT_GE(t - lastMove, 1.0 / 60.0 - 0.0011);
            }
            lastMove = t;
        } else if (type == "down" || type == "up") {
            (type == "down" ? downs : ups)++;
            EXPECT_EQ(e.value("button").toString(), "left");
        }
    }
    EXPECT_GT(moves, 10);
    // At 60 a second for five seconds, plus one for the move at the very start: 301.
    EXPECT_LE(moves, 5 * 60 + 1);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    // One for each letter of "notes"; releases aren't logged as further keys.
    EXPECT_EQ(keys, 5);

    // The click and the drag; the drag is one stroke of about half a second.
    const qs::EventLogDocument document = qs::EventLogDocument::read(path);
    const qstest::ProcessResult strokes = qstest::runQsdev({"strokes", path});
    ASSERT_EQ(strokes.exitCode, 0) << strokes.err.constData();
    const QList<QByteArray> lines = strokes.out.trimmed().split('\n');
    // The heading and one line for each stroke.
    ASSERT_EQ(lines.size(), 3) << strokes.out.constData();
    EXPECT_EQ(lines[0], "2 strokes");
    const QList<QByteArray> drag2 = lines[2].split(' ');
    ASSERT_EQ(drag2.size(), 2);
    // Well below the nominal half second, so uneven timing doesn't fail the test.
    EXPECT_GT(drag2[1].toDouble() - drag2[0].toDouble(), 0.3);
    const auto list = document.strokes();
    ASSERT_EQ(list.size(), 2u);
    // The command prints times with three decimals, so the document's value is formatted alike
    // before comparing.
    EXPECT_EQ(QByteArray::number(list[1].start, 'f', 3), drag2[0]);
}
