/*
 * Checks the conversion from sample buffers to a meter level between 0 and 1, first on fixed
 * numbers and then with sound played through the sound server. A level is the average power in
 * decibels mapped linearly from -50..0 and clamped at both ends. In the live tests, Tone plays a
 * generated sine into a sink, and either the monitor object or the command line tool has to show
 * the rise. PrivateMicrophone gives the command test its own sink and source, removed again when
 * it goes out of scope.
 */
#include "capture/microphone_level_monitor.h"

#include "support/test_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using qs::MicrophoneLevelMonitor;

namespace {

// A microphone of this test alone: a sink to play into and a source that
// hears it, so that sound from tests running beside it stays out.
class PrivateMicrophone {
public:
    // The process id in both names keeps test processes that run at the same time apart.
    PrivateMicrophone()
        : feed_(QStringLiteral("qs_level_feed_%1").arg(QCoreApplication::applicationPid()))
        , source_(QStringLiteral("qs_level_mic_%1").arg(QCoreApplication::applicationPid()))
    {
        // The sink has to exist first, because the source takes that sink's monitor as its master.
        sinkModule_ = load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + feed_});
        sourceModule_ = load({QStringLiteral("module-remap-source"), QStringLiteral("source_name=") + source_,
                              QStringLiteral("master=") + feed_ + QStringLiteral(".monitor")});
    }
    ~PrivateMicrophone()
    {
        // Unloads in the reverse order, the source before the sink it depends on. An empty id
        // means that loading failed and there is nothing to unload.
        for (const QString &module : {sourceModule_, sinkModule_})
            if (!module.isEmpty())
                qstest::runProgram(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
    }
    const QString &feed() const { return feed_; }
    const QString &source() const { return source_; }

private:
    static QString load(QStringList args)
    {
        args.prepend(QStringLiteral("load-module"));
        const auto r = qstest::runProgram(QStringLiteral("pactl"), args);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        // pactl prints the index of the loaded module, which is what unload-module needs later.
        return QString::fromUtf8(r.out).trimmed();
    }
    QString feed_, source_, sinkModule_, sourceModule_;
};

// Plays a 440 Hz tone into a sink while it lives.
class Tone {
public:
    // Half amplitude gives a sine an RMS of about 0.354, or -9 dB, which maps to a level near
    // 0.82. That leaves plenty of room above the 0.5 the tests ask for.
    explicit Tone(double seconds, const QString &sink = QStringLiteral("qs_mic_in"))
    {
        const QString wav = dir_.filePath(QStringLiteral("tone.wav"));
        const auto made = qstest::runProgram(
            QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"),
                                    QStringLiteral("-c"), QStringLiteral("1"), wav, QStringLiteral("synth"),
                                    QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"),
                                    QStringLiteral("vol"), QStringLiteral("0.5")});
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        player_.start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, wav});
        EXPECT_TRUE(player_.waitForStarted());
    }
    ~Tone()
    {
        // Playback is cut short if it is still going. The player has ended before the members are
        // destroyed, so the file is not removed under it.
        player_.kill();
        player_.waitForFinished();
    }

private:
    QTemporaryDir dir_;
    QProcess player_;
};

// Returns the highest level seen, not the latest, and returns early once atLeast is reached. A
// result below atLeast means the limit ran out.
double waitForLevel(const MicrophoneLevelMonitor &monitor, double atLeast, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    double best = 0;
    while (std::chrono::steady_clock::now() < end && best < atLeast) {
        best = std::max(best, monitor.level());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return best;
}

} // namespace

TEST(MicrophoneLevel, MapsAveragePowerFromMinus50To0Decibels)
{
    struct Case {
        float decibels;
        float level;
    } const cases[] = {
        {-20, 0.6f}, {-50, 0}, {-60, 0}, {-110, 0}, {0, 1}, {3, 1}, {-25, 0.5f}, {-5, 0.9f},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.decibels);
        EXPECT_NEAR(MicrophoneLevelMonitor::levelFromPower(c.decibels), c.level, 1e-6);
    }
}

TEST(MicrophoneLevel, MeasuresTheAveragePowerOfABuffer)
{
    const std::vector<std::int16_t> fullSquare = {32767, -32768, 32767, -32768};
    const std::vector<std::int16_t> halfSquare = {16384, -16384, 16384, -16384};
    const std::vector<std::int16_t> silence(480, 0);
    EXPECT_NEAR(MicrophoneLevelMonitor::averagePower(fullSquare), 0.0f, 1e-3);
    // 16384 is half of full scale, and 20 · log10(0.5) = -6.0206 dB.
    EXPECT_NEAR(MicrophoneLevelMonitor::averagePower(halfSquare), -6.0206f, 1e-3);
    // An empty buffer has no mean to take and reads as the floor of -110 dB.
    EXPECT_FLOAT_EQ(MicrophoneLevelMonitor::averagePower({}), -110.0f);
    EXPECT_EQ(MicrophoneLevelMonitor::level(silence), 0.0);
    EXPECT_EQ(MicrophoneLevelMonitor::level({}), 0.0);
    EXPECT_NEAR(MicrophoneLevelMonitor::level(fullSquare), 1.0, 1e-4);
    // (50 - 6.0206) / 50 = 0.8796.
    EXPECT_NEAR(MicrophoneLevelMonitor::level(halfSquare), 0.8796, 1e-3);
}

TEST(MicrophoneLevel, ANewMonitorReadsZero)
{
    MicrophoneLevelMonitor monitor;
    EXPECT_EQ(monitor.level(), 0.0);
}

TEST(MicrophoneLevelLive, UnknownSourceMetersTheDefaultMicrophoneAndStopReadsZero)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of scripts/test-env";
    MicrophoneLevelMonitor monitor;
    monitor.start(QStringLiteral("no-such-microphone"));
    monitor.start(QStringLiteral("no-such-microphone")); // the same source again: one stream
    {
        Tone tone(3.0);
        EXPECT_GT(waitForLevel(monitor, 0.5, std::chrono::seconds(4)), 0.5);
    }
    monitor.stop();
    // Leaves time for a buffer still on its way, which must not lift the level again after stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(monitor.level(), 0.0);
}

TEST(MicrophoneLevelCommand, LevelRisesWhileAToneIsPlaying)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of scripts/test-env";
    const PrivateMicrophone mic;
    QProcess level;
    level.start(QStringLiteral(QS_QSDEV), {QStringLiteral("level"), QStringLiteral("--seconds"),
                                           QStringLiteral("4"), mic.source()});
    ASSERT_TRUE(level.waitForStarted());
    // Half a second of readings before the tone, however slowly the command starts.
    QByteArray output;
    while (output.count('\n') < 5 && level.waitForReadyRead(10000))
        output += level.readAllStandardOutput();
    // Fixed before the tone starts: lines below this index are certain to have been measured in
    // silence.
    const qsizetype quietLines = output.count('\n');
    ASSERT_GE(quietLines, 5) << level.readAllStandardError().constData();
    const Tone tone(3.0, mic.feed());
    ASSERT_TRUE(level.waitForFinished(15000));
    ASSERT_EQ(level.exitCode(), 0) << level.readAllStandardError().constData();
    output += level.readAllStandardOutput();
    double before = 0, during = 0;
    const QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Five lines for half a second means about 40 in the 4 s run, so 30 leaves some slack.
    ASSERT_GE(lines.size(), 30);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2) << lines[i].toStdString();
        // Each line holds two fields split by a tab, the level being the second. The reference
        // sends it to the peak of its own phase.
        double &peak = i < quietLines ? before : during;
        peak = std::max(peak, parts[1].toDouble());
    }
    // A level of 0.1 corresponds to -45 dB, so faint noise is tolerated.
    EXPECT_LT(before, 0.1);
    EXPECT_GT(during, 0.5);
}
