/*
 * Records two X displays at the same time for a minute, one still and one kept busy by a terminal,
 * and measures the spacing of key frames in the resulting movies. Each recording is a separate
 * process with its own DISPLAY. videoPackets turns ffprobe's listing into sorted times and key
 * flags, and the test walks that list for the widest distance between key frames. For the busy
 * screen it also compares the first frame interval with the median one.
 */
#include "input_monitor_test_support.h"
#include "platform/xcb.h"
#include "support/test_support.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <xcb/randr.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Packet {
    double time = 0;
    bool key = false;
};

// The movie's video packets in presentation order, as ffprobe reads them.
std::vector<Packet> videoPackets(const QString &movie)
{
    const auto r = qstest::runProgram("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries",
                                                  "packet=pts_time,flags", "-of", "csv=p=0", movie});
    std::vector<Packet> packets;
    for (const QByteArray &line : r.out.split('\n')) {
        // A packet's line holds its time and then its flags, where K marks a key frame. The empty
        // piece after the last newline has one field and is dropped.
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() >= 2)
            packets.push_back({fields[0].toDouble(), fields[1].contains('K')});
    }
    // ffprobe lists packets in file order, which can differ from presentation order when frames
    // are reordered.
    std::sort(packets.begin(), packets.end(), [](const Packet &a, const Packet &b) { return a.time < b.time; });
    return packets;
}

} // namespace

// A minute of a still screen and a minute of a changing one, recorded at
// once: the key frames of both are never more than 2 s apart.
TEST(LongRecording, KeyFramesOfAStillAndAChangingScreenAreAtMostTwoSecondsApart)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay stillDisplay;
    ASSERT_TRUE(stillDisplay.ok()) << stillDisplay.error().constData();
    // Must be read before the next PrivateDisplay is created, since that one points DISPLAY at
    // itself.
    const QByteArray still = qgetenv("DISPLAY");
    PrivateDisplay changingDisplay;
    ASSERT_TRUE(changingDisplay.ok()) << changingDisplay.error().constData();
    const QByteArray changing = qgetenv("DISPLAY");

    QProcess clock;
    // Prints a new number about 20 times a second, so the screen content keeps changing.
    clock.start("xterm", {"-display", QString::fromLatin1(changing), "-geometry", "80x24+200+200", "-e", "sh", "-c",
                          "while :; do date +%N; sleep 0.05; done"});
    ASSERT_TRUE(clock.waitForStarted(10000));

    QTemporaryDir dir;
    struct Run {
        const char *name;
        QByteArray display;
        QProcess record{};
    } runs[] = {{"still", still}, {"changing", changing}};
    // Both recordings start before either is waited for, so that they run side by side.
    for (Run &run : runs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The test's own DISPLAY now names the changing screen, so each child is given its display
        // explicitly.
        env.insert("DISPLAY", QString::fromLatin1(run.display));
        run.record.setProcessEnvironment(env);
        run.record.start(QStringLiteral(QS_QSDEV), {"record", "--source", firstDisplay(run.display), "--seconds", "60",
                                                   dir.filePath(run.name)});
        ASSERT_TRUE(run.record.waitForStarted(10000));
    }
    for (Run &run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_TRUE(run.record.waitForFinished(120000));
        ASSERT_EQ(run.record.exitCode(), 0) << run.record.readAllStandardError().constData();
        const std::vector<Packet> packets = videoPackets(dir.filePath(run.name) + "/original.mov");
        ASSERT_GT(packets.size(), 30u);
        EXPECT_GT(packets.back().time, 59.0);
        // The measurement starts at the first packet, so that packet has to be a key frame.
        ASSERT_TRUE(packets.front().key);
        double lastKey = packets.front().time;
        double widest = 0;
        for (const Packet &p : packets) {
            // The last packet counts even when it is no key frame, or a long tail would go unseen.
            // With key frames at 0, 2 and 3 s and a last packet at 6 s, widest becomes 3. lastKey
            // moves only after the measurement, otherwise the distance would be zero.
            if (p.key || &p == &packets.back())
                widest = std::max(widest, p.time - lastKey);
            if (p.key)
                lastKey = p.time;
        }
        EXPECT_LE(widest, 2.0 + 1e-3) << "key frames " << widest << " s apart";
        if (std::string(run.name) == "changing") {
            // The first frame is taken once the writer is ready: the capture
            // follows at its usual pace, however fast this build runs.
            std::vector<double> intervals;
            for (std::size_t i = 1; i < packets.size(); ++i)
                intervals.push_back(packets[i].time - packets[i - 1].time);
            // Places just the median and shuffles the other intervals, which is why the check
            // below goes back to packets for the first one.
            std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
            const double usual = intervals[intervals.size() / 2];
            // With a usual interval of 0.05 s, the first may take just under 0.15 s.
            EXPECT_LT(packets[1].time - packets[0].time, 2 * usual + 0.05) << "usually " << usual << " s";
        }
    }
    clock.kill();
    clock.waitForFinished(5000);
}
