#include "capture/event_log_document.h"
#include "capture/input_monitor.h"
#include "input_monitor_test_support.h"
#include "movie_sound_test_support.h"
#include "platform/xcb.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <pulse/simple.h>
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

using soundtest::kRate;

namespace {

// A virtual microphone of the test's own: what is played into sink() comes
// out of source(). Tests running at once each have theirs, and one may be
// unplugged.
class PrivateMicrophone {
public:
    PrivateMicrophone()
    {
        static std::atomic<int> made{0};
        const QString tag = QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        sink_ = QStringLiteral("qs_test_in_") + tag;
        source_ = QStringLiteral("qs_test_mic_") + tag;
        sinkModule_ = load({"module-null-sink", "sink_name=" + sink_});
        if (!sinkModule_.isEmpty())
            sourceModule_ = load({"module-remap-source", "source_name=" + source_, "master=" + sink_ + ".monitor"});
    }
    ~PrivateMicrophone()
    {
        unplug();
        if (!sinkModule_.isEmpty())
            qstest::runProgram("pactl", {"unload-module", sinkModule_});
    }
    bool ok() const { return !sourceModule_.isEmpty(); }
    QString sink() const { return sink_; }
    QString source() const { return source_; }
    // The microphone goes, as a USB one pulled out.
    void unplug()
    {
        if (!sourceModule_.isEmpty())
            qstest::runProgram("pactl", {"unload-module", sourceModule_});
        sourceModule_.clear();
    }

private:
    static QString load(const QStringList &args)
    {
        const auto r = qstest::runProgram("pactl", QStringList{"load-module"} + args);
        return r.exitCode == 0 ? QString::fromUtf8(r.out.trimmed()) : QString();
    }
    QString sink_, source_, sinkModule_, sourceModule_;
};

// Plays a second of silence into a sink, then a steady 1-kHz tone at half of
// full scale, on a thread of its own. onset() is the host time at which the
// tone's first sample is played.
class TonePlayer {
public:
    TonePlayer(const QString &sink, double seconds) : thread_([this, sink, seconds] { play(sink, seconds); }) {}
    ~TonePlayer()
    {
        stop_ = true;
        thread_.join();
    }
    // Waits for the tone to be under way; none when playing failed.
    std::optional<double> onset()
    {
        while (onset_ == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return onset_ > 0 ? std::optional<double>(onset_.load()) : std::nullopt;
    }

private:
    void play(const QString &sink, double seconds)
    {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = 12000 * 2; // a quarter of a second: no gaps on a busy machine
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        int error = 0;
        const QByteArray device = sink.toUtf8();
        pa_simple *stream = pa_simple_new(nullptr, "qs-test", PA_STREAM_PLAYBACK, device.constData(), "tone", &spec,
                                          nullptr, &attr, &error);
        if (!stream) {
            onset_ = -1;
            return;
        }
        std::vector<std::int16_t> chunk(480);
        for (int i = 0; i < 100 && !stop_; ++i)
            pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error);
        // Everything written so far plays before the tone.
        onset_ = qs::InputMonitor::hostSeconds() + double(pa_simple_get_latency(stream, &error)) / 1e6;
        const auto total = std::int64_t(seconds * kRate);
        for (std::int64_t k = 0; k < total && !stop_; k += std::int64_t(chunk.size())) {
            for (std::size_t i = 0; i < chunk.size(); ++i)
                chunk[i] = std::int16_t(16384 * std::sin(2 * M_PI * 1000 * double(k + std::int64_t(i)) / kRate));
            pa_simple_write(stream, chunk.data(), chunk.size() * 2, &error);
        }
        pa_simple_drain(stream, &error);
        pa_simple_free(stream);
    }

    std::atomic<bool> stop_{false};
    std::atomic<double> onset_{0};
    std::thread thread_;
};

// Turns the whole screen white at once.
void flashScreen()
{
    const qs::xcb::Display d = qs::xcb::connect();
    xcb_connection_t *c = d.connection.get();
    const std::uint32_t white = d.screen->white_pixel;
    xcb_change_window_attributes(c, d.screen->root, XCB_CW_BACK_PIXEL, &white);
    xcb_clear_area(c, 0, d.screen->root, 0, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // done when answered
}

// Presses and releases a key through the XTEST extension, as a keyboard would;
// false without the extension.
bool pressKey()
{
    const qs::xcb::Display d = qs::xcb::connect();
    xcb_connection_t *c = d.connection.get();
    const char name[] = "XTEST";
    qs::xcb::Reply<xcb_query_extension_reply_t> ext(
        xcb_query_extension_reply(c, xcb_query_extension(c, std::strlen(name), name), nullptr));
    if (!ext || !ext->present)
        return false;
    constexpr std::uint8_t kFakeInput = 2, kKeyPress = 2, kKeyRelease = 3, kShiftKeycode = 50;
    // FakeInput: the header's first byte is the extension's major opcode, the
    // length is filled in by xcb; time 0 is "now".
    struct Request {
        std::uint8_t major, minor;
        std::uint16_t length;
        std::uint8_t type, detail;
        std::uint16_t pad0;
        std::uint32_t time, root, pad1[2];
        std::int16_t rootX, rootY;
        std::uint32_t pad2;
        std::uint16_t pad3;
        std::uint8_t pad4, device;
    };
    static_assert(sizeof(Request) == 36);
    for (const std::uint8_t type : {kKeyPress, kKeyRelease}) {
        Request request{};
        request.major = ext->major_opcode;
        request.minor = kFakeInput;
        request.type = type;
        request.detail = kShiftKeycode;
        iovec parts[3];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        const xcb_protocol_request_t protocol{1, nullptr, ext->major_opcode, 1};
        xcb_send_request(c, 0, parts + 2, &protocol);
    }
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // done when answered
    return true;
}

// Video time of the first bright picture.
std::optional<double> firstBrightPicture(const QString &path)
{
    std::optional<movietest::StreamDecoder> opened = movietest::openDecoder(path, AVMEDIA_TYPE_VIDEO);
    if (!opened)
        return std::nullopt;
    qs::av::InputContext &input = opened->input;
    const int index = opened->index;
    const AVStream *stream = opened->stream;
    qs::av::CodecContext &decoder = opened->decoder;
    qs::av::Packet packet = qs::av::allocPacket();
    qs::av::Frame frame = qs::av::allocFrame();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                const AVFrame &f = *frame;
                if (f.data[0][f.height / 4 * f.linesize[0] + f.width / 4] > 128) // away from the pointer
                    return double(f.best_effort_timestamp) * av_q2d(stream->time_base);
            }
        }
        av_packet_unref(packet.get());
    }
    return std::nullopt;
}

// Starts qsdev record and waits for it to say it is recording.
bool startRecording(QProcess &record, const QStringList &args)
{
    record.start(QStringLiteral(QS_QSDEV), QStringList{"record"} + args);
    return record.waitForStarted(10000) && record.waitForReadyRead(15000);
}

} // namespace

// Thirty seconds of a steady tone into the microphone, with a flash on the
// screen as it begins: the tone is whole, and it starts with the flash.
TEST(RecordingSound, ASteadyToneIsRecordedWholeAndInStepWithThePicture)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    PrivateMicrophone mic;
    ASSERT_TRUE(mic.ok());
    QTemporaryDir dir;
    const QString folder = dir.filePath("lecture");
    QProcess record;
    ASSERT_TRUE(startRecording(record, {"--source", firstDisplay(), "--mic", mic.source(), "--seconds", "33", folder}))
        << record.readAllStandardError().constData();
    std::optional<double> onset;
    {
        TonePlayer tone(mic.sink(), 30);
        onset = tone.onset();
        ASSERT_TRUE(onset);
        while (qs::InputMonitor::hostSeconds() < *onset)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(pressKey());
        flashScreen();
        ASSERT_TRUE(record.waitForFinished(60000));
    }
    const QByteArray out = record.readAllStandardOutput();
    ASSERT_EQ(record.exitCode(), 0) << record.readAllStandardError().constData();
    EXPECT_FALSE(out.contains("problem:")) << out.constData();

    const QString movie = folder + "/original.mov";
    const std::vector<float> sound = soundtest::decodeSound(movie);
    std::size_t first = 0;
    while (first < sound.size() && std::abs(sound[first]) < 0.25f)
        ++first;
    ASSERT_LT(first, sound.size()) << "no tone in the movie";
    const double heard = double(first) / kRate;
    // The key pressed as the tone began is logged in video time.
    const qs::EventLogDocument log = qs::EventLogDocument::read(folder + "/events.json");
    const auto key = std::find_if(log.events.begin(), log.events.end(),
                                  [](const qs::InputEvent &e) { return e.type == qs::InputEvent::Kind::key; });
    ASSERT_NE(key, log.events.end());
    RecordProperty("tone_after_key_ms", int(std::lround((heard - key->t) * 1000)));
    EXPECT_NEAR(heard, key->t, 0.05) << "tone at " << heard << " s, key pressed at " << key->t << " s";
    // The flash at the same moment is taken at the capture's next turn, a
    // frame or more later: the sound is never behind it.
    const std::optional<double> seen = firstBrightPicture(movie);
    ASSERT_TRUE(seen);
    EXPECT_LE(heard, *seen + 0.05) << "tone at " << heard << " s, flash at " << *seen << " s";

    const double toneRms = 0.5 / std::sqrt(2.0);
    const std::vector<soundtest::Gap> gaps = soundtest::silentGaps(sound, heard + 0.05, heard + 29.95, toneRms);
    EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent stretches, the first " << gaps.front().length * 1000
                              << " ms at " << gaps.front().at << " s";
}

// The microphone is unplugged halfway: one message, the picture runs on to
// the end, the sound ends where the microphone went.
TEST(RecordingSound, AnUnpluggedMicrophoneIsReportedOnceAndThePictureGoesOn)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    PrivateMicrophone mic;
    ASSERT_TRUE(mic.ok());
    QTemporaryDir dir;
    const QString folder = dir.filePath("lecture");
    QProcess record;
    TonePlayer tone(mic.sink(), 8);
    ASSERT_TRUE(tone.onset());
    ASSERT_TRUE(startRecording(record, {"--source", firstDisplay(), "--mic", mic.source(), "--seconds", "6",
                                        "--keep-going", folder}))
        << record.readAllStandardError().constData();
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(3000);
    mic.unplug();
    const double unpluggedAfter = double(clock.elapsed()) / 1000;
    ASSERT_TRUE(record.waitForFinished(30000));
    const QByteArray out = record.readAllStandardOutput();
    ASSERT_EQ(record.exitCode(), 0) << record.readAllStandardError().constData();
    EXPECT_EQ(out.count("problem: "), 1) << out.constData();
    EXPECT_TRUE(out.contains("problem: The microphone stopped working, so the rest of this class has no sound."))
        << out.constData();

    const QString movie = folder + "/original.mov";
    const auto format = qstest::runProgram("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                                                       "default=nw=1:nk=1", movie});
    EXPECT_NEAR(format.out.trimmed().toDouble(), 6.0, 0.5);
    const std::vector<float> sound = soundtest::decodeSound(movie);
    std::size_t last = sound.size();
    while (last > 0 && std::abs(sound[last - 1]) < 0.25f)
        --last;
    // The recording began a little before it said so.
    EXPECT_NEAR(double(last) / kRate, unpluggedAfter, 0.4);
}
