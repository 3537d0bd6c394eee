/*
 * Checks MovieWriter from the outside: tests feed it generated pictures and sound stamped with
 * host times, finish it, then read the file back and compare frame times, lengths, codecs or
 * colours. Host times in the fixture tests mostly start at 100.0, and the first picture sets video
 * time zero, so 103.0 means 3 s unless a pause came earlier. Frame times are compared as whole
 * ticks of 1/48000 s. Reading back follows finish() or the writer's destruction, because the file
 * is complete only then. The WriteTestCommand tests run the command-line tool as a separate
 * process and judge its file with ffprobe or its error output.
 */
#include "capture/movie_writer.h"

#include "movie_decoder_test_support.h"
#include "support/test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using qs::MovieWriter;

namespace {

// Both sides are even, which the writer demands: CreationFailsForBadSizesAndPaths expects an odd
// width to be refused. The small size keeps encoding quick.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Each row is filled with one byte value, shade plus the row number modulo 256, so the picture is
// a grey ramp and another shade gives visibly different content.
qs::av::Frame picture(int shade, int width = kWidth, int height = kHeight)
{
    qs::av::Frame frame = qs::av::allocFrame();
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = width;
    frame->height = height;
    qs::av::check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    // Rows are addressed through linesize because the allocated rows may be longer than width * 4
    // bytes.
    for (int y = 0; y < height; ++y)
        std::memset(frame->data[0] + y * frame->linesize[0], (shade + y) & 0xff, width * 4);
    return frame;
}

// A sine at amplitude 8000 with 0.05 radians a sample, about 382 Hz at 48 kHz. The length is cut
// to whole samples, so 1.0 / 30 s gives 1600 of them.
qs::av::Frame sound(double seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.05));
    return qs::makeAudioBuffer(samples);
}

// What a finished movie holds, read back with the demuxer.
struct Movie {
    // Times stand in the order the packets lie in the file, unsorted, so comparing with an ordered
    // list also checks the order.
    std::vector<std::int64_t> videoPts; // in 1/48000 s
    std::vector<std::int64_t> keyPts;
    double videoSeconds = 0;
    double audioSeconds = 0;
    std::string videoCodec, videoTag, audioCodec, brand;
    int sampleRate = 0, channels = 0;
};

// Collects frame times from the packets without decoding them, then takes codec facts from the
// stream headers. A movie without sound leaves the audio fields at their defaults.
Movie readMovie(const QString &path)
{
    Movie movie;
    qs::av::InputContext input = qs::av::openInput(path.toStdString());
    if (const AVDictionaryEntry *brand = av_dict_get(input->metadata, "major_brand", nullptr, 0))
        movie.brand = brand->value;
    qs::av::Packet packet = qs::av::allocPacket();
    std::int64_t audioTicks = 0;
    // Stays 1/1 until a sound packet gives the real time base. With no such packet the tick count
    // is zero, so the base doesn't matter.
    AVRational audioBase{1, 1};
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream *stream = input->streams[packet->stream_index];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Rescaling makes the times independent of the time base the file uses, so they can be
            // compared exactly with what ticks() returns.
            const std::int64_t pts = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 48000});
            movie.videoPts.push_back(pts);
            if (packet->flags & AV_PKT_FLAG_KEY)
                movie.keyPts.push_back(pts);
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            audioTicks += packet->duration;
            audioBase = stream->time_base;
        }
        av_packet_unref(packet.get());
    }
    // Runs after the packet loop because the sound length needs the finished sum of packet
    // durations.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *s = input->streams[i];
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
        av_fourcc_make_string(tag, s->codecpar->codec_tag);
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            movie.videoCodec = avcodec_get_name(s->codecpar->codec_id);
            movie.videoTag = tag;
            movie.videoSeconds = s->duration * av_q2d(s->time_base);
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            movie.audioCodec = avcodec_get_name(s->codecpar->codec_id);
            movie.sampleRate = s->codecpar->sample_rate;
            movie.channels = s->codecpar->ch_layout.nb_channels;
            // The sum of packet durations counts sound actually stored, so gaps don't lengthen it.
            // The encoder's lead-in samples are taken off: 1024 of them, for instance, would add
            // 0.021 s, most of the 0.03 s the tests allow.
            movie.audioSeconds = audioTicks * av_q2d(audioBase)
                - static_cast<double>(s->codecpar->initial_padding) / s->codecpar->sample_rate;
        }
    }
    return movie;
}

// Turns seconds into the unit of Movie's frame times, rounding to the nearest tick: 1/600 s is 80
// ticks, 1/30 s is 1600, and 3 + 1/600 s is 144080.
std::vector<std::int64_t> ticks(std::initializer_list<double> seconds)
{
    std::vector<std::int64_t> out;
    for (const double s : seconds)
        out.push_back(std::llround(s * 48000));
    return out;
}

// GoogleTest builds a new fixture for each test, so every test has its own empty folder and the
// fixed file name can't clash between tests. Within one test a second make() needs the first file
// removed, since an existing file is refused.
class MovieWriterTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("original.mov")); }
    std::unique_ptr<MovieWriter> make(bool audio = false)
    {
        // A roomy queue, so that no frame of these short runs is dropped.
        return MovieWriter::create(path(), kWidth, kHeight, audio, MovieWriter::Options{64, 256});
    }
    // As a fixture member it outlives the writers local to a test body, so the folder is deleted
    // after they have closed their files.
    QTemporaryDir dir;
};

} // namespace

// The expected figures fit 1.2 bits a second per pixel with a floor of 2,000,000. 1920 x 1080 is
// 2,073,600 pixels and gives 2,488,320, while 1280 x 720 would give 1,105,920 and is raised to the
// floor.
TEST(MovieWriterBitRate, FollowsPictureSizeWithFloor)
{
    struct Case {
        int width, height;
        std::int64_t bitsPerSecond;
    } const cases[] = {
        {1920, 1080, 2'488'320}, {1280, 720, 2'000'000}, {2560, 1440, 4'423'680},
        {640, 480, 2'000'000},   {2, 2, 2'000'000},      {3840, 2160, 9'953'280},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(MovieWriter::bitRate(c.width, c.height), c.bitsPerSecond);
    }
}

// keepAlive comes every half second but a repeat is expected at whole seconds, so the calls in
// between must write nothing. The last call already writes a frame at 10 s, the stop time, so
// finish adds no closing repeat.
TEST_F(MovieWriterTest, StillPictureIsWrittenAgainAboutOnceASecond)
{
    auto writer = make();
    writer->appendVideo(*picture(10), 100.0);
    for (double h = 100.5; h <= 110.0; h += 0.5)
        writer->keepAlive(h);
    EXPECT_DOUBLE_EQ(writer->finish(110.0), 10.0);
    const Movie movie = readMovie(path());
    EXPECT_EQ(movie.videoPts, ticks({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(writer->droppedFrames(), 0);
}

// The two paused seconds vanish from video time. The pause at 103 writes a repeat at 3, the resume
// at 105 one at 3 + 1/600, the picture at 106 lands on 4, and the stop at 107 gives length 5 with
// a closing repeat 1/30 s earlier.
TEST_F(MovieWriterTest, PauseAndResumeRepeatTheHeldFrameAtThePauseAndJustAfterIt)
{
    auto writer = make();
    writer->appendVideo(*picture(10), 100.0);
    writer->appendVideo(*picture(40), 101.0);
    writer->pause(103.0);
    writer->appendVideo(*picture(70), 104.0); // during the pause: held, not written
    writer->resume(105.0);
    writer->appendVideo(*picture(90), 106.0);
    EXPECT_DOUBLE_EQ(writer->finish(107.0), 5.0);
    const Movie movie = readMovie(path());
    EXPECT_EQ(movie.videoPts, ticks({0, 1, 3, 3 + 1.0 / 600, 4, 5 - 1.0 / 30}));
    EXPECT_NEAR(movie.videoSeconds, 5.0, 1e-3);
    const qs::RecordingTimeline timeline = writer->timeline();
    // A host time inside the pause has no place in the movie, so the timeline answers with no
    // value instead of the nearest time.
    EXPECT_FALSE(timeline.videoTime(104.0).has_value());
}

// The second picture would share time 0 with the first. The stop falls on the last frame's own
// time, so there is no closing repeat and exactly two frames remain.
TEST_F(MovieWriterTest, AFrameAtTheSameVideoTimeIsDroppedWithoutCounting)
{
    auto writer = make();
    writer->appendVideo(*picture(10), 100.0);
    writer->appendVideo(*picture(50), 100.0);
    writer->appendVideo(*picture(90), 100.5);
    writer->finish(100.5);
    EXPECT_EQ(readMovie(path()).videoPts, ticks({0, 0.5}));
    EXPECT_EQ(writer->droppedFrames(), 0);
}

// The last new picture is at 2 s and the stop at 7 s. The repeat goes in at 7 - 1/30 s, tick
// 334400, and with a frame's length after it the track ends at 7 s.
TEST_F(MovieWriterTest, FinishWritesTheLastPictureAgainJustBeforeTheEnd)
{
    auto writer = make();
    writer->appendVideo(*picture(10), 100.0);
    writer->appendVideo(*picture(60), 102.0);
    EXPECT_DOUBLE_EQ(writer->finish(107.0), 7.0);
    const Movie movie = readMovie(path());
    EXPECT_EQ(movie.videoPts, ticks({0, 2, 7 - 1.0 / 30}));
    EXPECT_NEAR(movie.videoSeconds, 7.0, 1e-3);
}

TEST_F(MovieWriterTest, StopBeforeAnyPictureSavesNothing)
{
    auto writer = make(true);
    writer->appendAudio(*sound(0.5), 100.0); // no picture yet: dropped
    try {
        writer->finish(101.0);
        // FAIL records the failure and returns from the test; under GoogleTest's default settings
        // it throws nothing, so the catch below doesn't see it.
        FAIL() << "finish succeeded";
    } catch (const MovieWriter::Failure &failure) {
        EXPECT_EQ(failure.kind(), MovieWriter::Failure::Kind::nothingRecorded);
        EXPECT_EQ(failure.message(), QStringLiteral("No picture arrived, so nothing was saved."));
    }
    // The file is already gone while the writer still exists, so finish itself must remove it.
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// Of four one-second buffers, the one before the first picture and the one in the pause are lost.
// The other two end up back to back from 0 to 2 s, so 2 s of sound is stored in a movie of 6 - 2 =
// 4 s.
TEST_F(MovieWriterTest, SoundIsPlacedOnTheVideoTimeLineWithoutOverlaps)
{
    auto writer = make(true);
    writer->appendAudio(*sound(1.0), 99.0);  // before the first frame: dropped
    writer->appendVideo(*picture(10), 100.0);
    writer->appendAudio(*sound(1.0), 100.0); // 0 to 1
    writer->appendAudio(*sound(1.0), 100.97); // overlaps by a jitter: moved to 1, ends at 2
    writer->pause(103.0);
    writer->appendAudio(*sound(1.0), 104.0); // during the pause: dropped
    writer->resume(105.0);
    EXPECT_DOUBLE_EQ(writer->finish(106.0), 4.0);
    const Movie movie = readMovie(path());
    // The margin of 0.03 s leaves room for one AAC packet, 1024 samples or 0.021 s, because sound
    // is stored in whole packets.
    EXPECT_NEAR(movie.audioSeconds, 2.0, 0.03);
}

// Three seconds go in and 2.5 come out: the sound written up to 2 s covers the first half of the
// buffer placed at 1.5 s, which leaves 2 to 2.5 s of it. Merely queueing the buffers one after
// another would give 3 s.
TEST_F(MovieWriterTest, SoundThatRunsFarAheadOfThePictureLosesTheOverlap)
{
    auto writer = make(true);
    writer->appendVideo(*picture(10), 100.0);
    writer->appendAudio(*sound(1.0), 100.0); // 0 to 1
    writer->appendAudio(*sound(1.0), 100.5); // overlaps: moved to 1, ends at 2
    writer->appendAudio(*sound(1.0), 101.5); // still half a second ahead: from 1.5, its first half dropped
    EXPECT_DOUBLE_EQ(writer->finish(103.0), 3.0);
    EXPECT_NEAR(readMovie(path()).audioSeconds, 2.5, 0.03);
}

TEST_F(MovieWriterTest, WritesQuickTimeHevcWithMonoAac)
{
    auto writer = make(true);
    for (int i = 0; i < 30; ++i) {
        writer->appendVideo(*picture(i * 5), 100.0 + i / 30.0);
        writer->appendAudio(*sound(1.0 / 30), 100.0 + i / 30.0);
    }
    writer->finish(101.0);
    const Movie movie = readMovie(path());
    // A brand is always four characters, so QuickTime's carries two trailing spaces.
    EXPECT_EQ(movie.brand, "qt  ");
    EXPECT_EQ(movie.videoCodec, "hevc");
    EXPECT_EQ(movie.videoTag, "hvc1");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.sampleRate, 48000);
    EXPECT_EQ(movie.channels, 1);
}

// Exercises keepKeyFrames through moving pictures, a still stretch and missed turns, in that
// order, and checks the spacing of the key frames that reach the file.
TEST_F(MovieWriterTest, KeyFramesAreAtMostTwoSecondsApart)
{
    // Room for every frame: the frames come faster than real time, and a frame
    // dropped for a slow encoder would move the next key frame.
    auto writer = MovieWriter::create(path(), kWidth, kHeight, false, MovieWriter::Options{256, 256});
    // Five seconds at 30 frames a second, then a still picture for five more,
    // on the capture's turns, which are held up for 200 ms around each time
    // a key frame is due (every 57 turns, 1.9 s); the engine's keep-alive
    // ticks out of phase with them.
    for (int turn = 0; turn < 300; ++turn) {
        // Leaves out six turns around each multiple of 57, such as 55 to 60 and 112 to 117. Turn 0
        // is exempt because (0 + 2) % 57 is also below 6 and the first picture would be lost;
        // turns 1 to 3 are skipped by the same rule.
        if (turn > 0 && (turn + 2) % 57 < 6)
            continue;
        const double h = 100.0 + turn / 30.0;
        writer->keepKeyFrames(h);
        // Turns 7, 22, 37 and so on: twice a second, offset from the multiples of 57.
        if (turn % 15 == 7)
            writer->keepAlive(h);
        if (turn < 150)
            writer->appendVideo(*picture(turn), h);
    }
    writer->finish(110.0);
    // Stops here if a frame was dropped, because the spacing measured below would then say more
    // about the machine's load than about the writer.
    ASSERT_EQ(writer->droppedFrames(), 0);
    const Movie movie = readMovie(path());
    ASSERT_FALSE(movie.keyPts.empty());
    EXPECT_EQ(movie.keyPts.front(), 0);
    // Between two key frames, and from the last one to the last frame.
    std::vector<std::int64_t> marks = movie.keyPts;
    // The last frame serves as an end mark. Without it, a still stretch at the end with no key
    // frame would go unnoticed.
    marks.push_back(movie.videoPts.back());
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_LE(marks[i] - marks[i - 1], 2 * 48000) << "after the key frame at " << marks[i - 1];
}

// Relies on a tight loop handing over 1280 x 720 frames faster than they can be encoded. One frame
// is reused so that building pictures doesn't slow the loop.
TEST_F(MovieWriterTest, FramesFindingTheQueueFullAreDroppedAndCounted)
{
    auto writer = MovieWriter::create(path(), 1280, 720, false, MovieWriter::Options{1, 8});
    qs::av::Frame frame = picture(0, 1280, 720);
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i)
        writer->appendVideo(*frame, 100.0 + i / 30.0);
    // Read before finish, so this count covers the loop alone; the sums below read it again
    // because the closing repeat may be dropped too.
    const int dropped = writer->droppedFrames();
    writer->finish(100.0 + kFrames / 30.0);
    EXPECT_GT(dropped, 0);
    const auto written = static_cast<int>(readMovie(path()).videoPts.size());
    // The closing repeat may add one frame, or itself find the queue full.
    EXPECT_GE(written + writer->droppedFrames(), kFrames);
    EXPECT_LE(written + writer->droppedFrames(), kFrames + 1);
}

// The two kinds of refusal have different exception types: a bad size gives MovieWriter::Failure,
// a path that can't be created gives FileError. sizeError says which one a case expects.
TEST_F(MovieWriterTest, CreationFailsForBadSizesAndPaths)
{
    struct Case {
        const char *name;
        QString path;
        int width, height;
        bool sizeError;
    } const cases[] = {
        {"odd width", path(), 641, 480, true},
        {"zero height", path(), 640, 0, true},
        {"missing folder", dir.filePath(QStringLiteral("missing/original.mov")), 640, 480, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            MovieWriter::create(c.path, c.width, c.height, true);
            // ADD_FAILURE doesn't return, so the remaining cases still run.
            ADD_FAILURE() << "created";
        } catch (const MovieWriter::Failure &failure) {
            EXPECT_TRUE(c.sizeError);
            EXPECT_EQ(failure.message(), QStringLiteral("The video couldn't be saved. This video size isn't supported."));
        } catch (const qs::FileError &) {
            EXPECT_FALSE(c.sizeError);
        }
        EXPECT_FALSE(QFileInfo::exists(c.path));
    }
}

// Ending the scope destroys the writer without finish. The frames at 0 and 1 s survive, with no
// closing repeat because no stop time was given. A writer that never got a picture leaves no file.
TEST_F(MovieWriterTest, AWriterDroppedWithoutFinishingKeepsWhatItWrote)
{
    {
        auto writer = make(true);
        writer->appendVideo(*picture(10), 100.0);
        writer->appendVideo(*picture(50), 101.0);
        writer->appendAudio(*sound(1.0), 100.0);
    }
    EXPECT_EQ(readMovie(path()).videoPts, ticks({0, 1}));
    {
        auto empty = MovieWriter::create(dir.filePath(QStringLiteral("empty.mov")), kWidth, kHeight, false);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("empty.mov"))));
}

TEST_F(MovieWriterTest, AnExistingFileIsNeverReplaced)
{
    { QFile f(path()); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); f.write("keep"); }
    // The block above has closed its file, so the four bytes are on disk before the writer tries
    // the same path.
    EXPECT_THROW(make(), qs::FileError);
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep"));
}

namespace {

// ffprobe's view of a movie: the container's brand and duration and the streams.
QJsonObject probe(const QString &path)
{
    // Needs ffprobe on the search path. The JSON goes to standard output, and the error level
    // keeps other messages out of standard error.
    const qstest::ProcessResult r = qstest::runProgram(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                                    QStringLiteral("json"), QStringLiteral("-show_format"),
                                    QStringLiteral("-show_streams"), path});
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // If the output isn't JSON the result is an empty object, whose fields read as zero or empty
    // text and fail the caller's checks.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace

// Runs the tool in real time: 12 s less the pause from 4 to 6 s should give 10 s, measured both by
// ffprobe and by the tool's own printed figure.
TEST(WriteTestCommand, PausedRunGivesQuickTimeHevcWithMonoAacOfTheRecordedLength)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mov"));
    const qstest::ProcessResult r = qstest::runQsdev(
        {QStringLiteral("write-test"), QStringLiteral("--seconds"), QStringLiteral("12"), QStringLiteral("--pause"),
         QStringLiteral("4-6"), out});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject info = probe(out);
    const QJsonObject format = info[QStringLiteral("format")].toObject();
    EXPECT_EQ(format[QStringLiteral("tags")].toObject()[QStringLiteral("major_brand")].toString().trimmed(),
              QStringLiteral("qt"));
    // "wrote OUT: D s, ..." gives the writer's own duration; the pause and the
    // stop land on the frame ticks after 4, 6 and 12 s, later on a busy machine.
    const QString printed = QString::fromUtf8(r.out).section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0);
    const double duration = format[QStringLiteral("duration")].toString().toDouble();
    EXPECT_NEAR(duration, 10.0, 0.5);
    EXPECT_NEAR(duration, printed.toDouble(), 0.05) << r.out.constData();
    const QJsonArray streams = info[QStringLiteral("streams")].toArray();
    // Must stop the test on a mismatch, since the next line takes video from stream 0 and sound
    // from stream 1.
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject video = streams[0].toObject(), audio = streams[1].toObject();
    EXPECT_EQ(video[QStringLiteral("codec_name")].toString(), QStringLiteral("hevc"));
    EXPECT_EQ(video[QStringLiteral("codec_tag_string")].toString(), QStringLiteral("hvc1"));
    EXPECT_EQ(video[QStringLiteral("width")].toInt(), 1280);
    EXPECT_EQ(audio[QStringLiteral("codec_name")].toString(), QStringLiteral("aac"));
    // ffprobe writes the sample rate as a JSON string but the channel count as a number; toInt on
    // a string value would give 0.
    EXPECT_EQ(audio[QStringLiteral("sample_rate")].toString(), QStringLiteral("48000"));
    EXPECT_EQ(audio[QStringLiteral("channels")].toInt(), 1);
}

// The process is killed at 25 s and never finishes the movie, so whatever plays comes from
// fragments already written. At least the first 10 s must be there.
TEST(WriteTestCommand, KilledRunStaysReadableUpToItsLastFragment)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mov"));
    const qstest::ProcessResult r = qstest::runQsdev(
        {QStringLiteral("write-test"), QStringLiteral("--seconds"), QStringLiteral("40"),
         QStringLiteral("--kill-after"), QStringLiteral("25"), out});
    EXPECT_NE(r.exitCode, 0);
    const QJsonObject format = probe(out)[QStringLiteral("format")].toObject();
    EXPECT_GE(format[QStringLiteral("duration")].toString().toDouble(), 10.0);
}

namespace {

// Decodes the movie's sound and gives the time of the first sample louder than
// a quarter of full scale.
double firstLoudSound(const QString &path)
{
    // Gives -1 when no sound stream can be opened or nothing is loud enough, a value no test's
    // expected time comes near.
    std::optional<movietest::StreamDecoder> opened = movietest::openDecoder(path, AVMEDIA_TYPE_AUDIO);
    if (!opened)
        return -1;
    qs::av::InputContext &input = opened->input;
    const int index = opened->index;
    const AVStream *stream = opened->stream;
    qs::av::CodecContext &decoder = opened->decoder;
    qs::av::Packet packet = qs::av::allocPacket();
    qs::av::Frame frame = qs::av::allocFrame();
    std::int64_t decoded = 0; // samples before the current frame
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
                // The first frame's stamp sets the starting position, so an offset at the start of
                // the track counts. After that the position advances by decoded samples, which is
                // finer than packet times.
                if (decoded == 0 && frame->pts != AV_NOPTS_VALUE)
                    decoded = av_rescale_q(frame->pts, stream->time_base, AVRational{1, 48000});
                for (int i = 0; i < frame->nb_samples; ++i)
                    if (std::abs(samples[i]) > 0.25f)
                        return static_cast<double>(decoded + i) / 48000;
                decoded += frame->nb_samples;
            }
        }
        av_packet_unref(packet.get());
    }
    return -1;
}

} // namespace

// Ties sound to picture at one instant: silence for exactly 48000 samples, then a level of 20000,
// about 0.61 of full scale and well over the 0.25 threshold, together with a new picture at 1 s.
TEST_F(MovieWriterTest, SoundStaysInStepWithThePicture)
{
    auto writer = make(true);
    writer->appendVideo(*picture(10), 100.0);
    std::vector<std::int16_t> quiet(48000, 0);
    std::vector<std::int16_t> loud(24000, 20000);
    writer->appendAudio(*qs::makeAudioBuffer(quiet), 100.0);   // 0 to 1 s
    writer->appendAudio(*qs::makeAudioBuffer(loud), 101.0);    // from 1 s
    writer->appendVideo(*picture(90), 101.0);
    writer->finish(102.0);
    // 0.003 s is 144 samples, so even one AAC packet of 1024 samples too early or too late would
    // fail.
    EXPECT_NEAR(firstLoudSound(path()), 1.0, 0.003);
    EXPECT_EQ(readMovie(path()).videoPts, ticks({0, 1, 2 - 1.0 / 30}));
}

TEST(WriteTestCommand, AWriteFailureIsReportedAndTheStopFails)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.mov"));
    // The file may not grow past 200 kB: the first fragment, cut at 10 s, can't be
    // written, which the run reports while it goes on and again when it stops. A small
    // picture keeps the encoder ahead of the clock on a loaded or instrumented build.
    const QString script =
        QStringLiteral("trap '' XFSZ; ulimit -f 200; exec \"%1\" write-test --seconds 13 --size 320x240 \"%2\"")
                               .arg(QStringLiteral(QS_QSDEV), out);
    // Bash counts the limit in blocks of 1024 bytes. Going over it normally kills the process with
    // SIGXFSZ; the ignored signal stays ignored across exec, so the write fails with an error the
    // tool can report.
    const qstest::ProcessResult r = qstest::runProgram(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    EXPECT_EQ(r.exitCode, 1);
    const QString err = QString::fromUtf8(r.err);
    const QString full = QStringLiteral("Your computer ran out of space while saving. Free some space and retry.");
    // The first text is the report made while the run goes on, the second the one from the failed
    // stop, so both paths must carry the reason.
    EXPECT_TRUE(err.contains(QStringLiteral("writer failed: ") + full)) << r.err.constData();
    EXPECT_TRUE(err.contains(QStringLiteral("The video couldn't be saved. ") + full)) << r.err.constData();
}

namespace {

// Every picture of the movie, decoded: luma and chroma at its centre.
std::vector<std::array<int, 3>> pictureCentres(const QString &path)
{
    // Stays empty if the video stream can't be opened, which callers see as a missing picture.
    std::vector<std::array<int, 3>> centres;
    std::optional<movietest::StreamDecoder> opened = movietest::openDecoder(path, AVMEDIA_TYPE_VIDEO);
    if (!opened)
        return centres;
    qs::av::InputContext &input = opened->input;
    const int index = opened->index;
    qs::av::CodecContext &decoder = opened->decoder;
    qs::av::Packet packet = qs::av::allocPacket();
    qs::av::Frame frame = qs::av::allocFrame();
    // Takes every frame the decoder has ready. One packet may yield none or several, and emptying
    // the decoder each time leaves it able to accept the next packet.
    const auto take = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            const AVFrame &f = *frame;
            // Chroma planes have half the width and height, so their centre is at a quarter of the
            // picture's size: for 64 x 48, luma is read at (32, 24) and chroma at (16, 12).
            centres.push_back({f.data[0][f.height / 2 * f.linesize[0] + f.width / 2],
                               f.data[1][f.height / 4 * f.linesize[1] + f.width / 4],
                               f.data[2][f.height / 4 * f.linesize[2] + f.width / 4]});
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            take();
        av_packet_unref(packet.get());
    }
    // A null packet tells the decoder that the stream has ended, so it releases the pictures it
    // still holds back. Without it the last ones could be missing.
    avcodec_send_packet(decoder.get(), nullptr);
    take();
    return centres;
}

// The meaning of bytes depends on the format: Y, Cb and Cr for the two YUV formats, otherwise the
// four bytes of a pixel in memory order. The YUV branch needs even sizes, since it halves both
// sides.
qs::av::Frame solidFrame(AVPixelFormat format, int width, int height, std::array<std::uint8_t, 4> bytes)
{
    qs::av::Frame frame = qs::av::allocFrame();
    frame->format = format;
    frame->width = width;
    frame->height = height;
    qs::av::check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_NV12) {
        std::memset(frame->data[0], bytes[0], std::size_t(frame->linesize[0]) * height);
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                if (format == AV_PIX_FMT_NV12) {
                    // NV12 keeps both chroma values in one plane, Cb and Cr alternating, while
                    // YUV420P has a plane for each.
                    frame->data[1][y * frame->linesize[1] + 2 * x] = bytes[1];
                    frame->data[1][y * frame->linesize[1] + 2 * x + 1] = bytes[2];
                } else {
                    frame->data[1][y * frame->linesize[1] + x] = bytes[1];
                    frame->data[2][y * frame->linesize[2] + x] = bytes[2];
                }
    } else {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy(frame->data[0] + y * frame->linesize[0] + 4 * x, bytes.data(), 4);
    }
    return frame;
}

} // namespace

// Red in BT.709 video range is Y 63, Cb 102, Cr 240, in whatever form it comes.
TEST_F(MovieWriterTest, AColourComesOutOfTheMovieAsItWentInWhateverTheFrameFormat)
{
    struct Case {
        const char *name;
        AVPixelFormat format;
        int width, height;
        std::array<std::uint8_t, 4> bytes;
    };
    // The same red in four forms: BGR0 has it in the third byte and RGBA in the first. The odd and
    // doubled sizes also make the writer fit frames that don't match the movie's 64 x 48.
    const Case cases[] = {
        {"BGR0 screen", AV_PIX_FMT_BGR0, kWidth, kHeight, {0, 0, 255, 0}},
        {"RGBA, odd size", AV_PIX_FMT_RGBA, kWidth + 1, kHeight + 1, {255, 0, 0, 255}},
        {"movie picture", AV_PIX_FMT_YUV420P, kWidth, kHeight, {63, 102, 240, 0}},
        {"NV12 at twice the size", AV_PIX_FMT_NV12, 2 * kWidth, 2 * kHeight, {63, 102, 240, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The writer refuses an existing file, so the previous case's movie has to go first.
        QFile::remove(path());
        auto writer = make();
        writer->appendVideo(*solidFrame(c.format, c.width, c.height, c.bytes), 100.0);
        writer->finish(101.0);
        ASSERT_FALSE(writer->failureReason());
        const std::vector<std::array<int, 3>> pictures = pictureCentres(path());
        ASSERT_FALSE(pictures.empty());
        const std::array<int, 3> yuv = pictures.front();
        // Two levels of tolerance allow for lossy encoding but not for the wrong colour matrix:
        // red under BT.601 would have a luma of about 81.
        EXPECT_NEAR(yuv[0], 63, 2);
        EXPECT_NEAR(yuv[1], 102, 2);
        EXPECT_NEAR(yuv[2], 240, 2);
    }
}

// A frame that comes in a pause is held as it came and is the picture of the
// resume and of the end.
TEST_F(MovieWriterTest, AFrameArrivingInAPauseIsThePictureAfterTheResume)
{
    auto writer = make();
    writer->appendVideo(*solidFrame(AV_PIX_FMT_BGR0, kWidth, kHeight, {0, 0, 255, 0}), 100.0); // red
    writer->pause(101.0);
    writer->appendVideo(*solidFrame(AV_PIX_FMT_BGR0, kWidth, kHeight, {255, 0, 0, 0}), 101.5); // blue
    writer->resume(102.0);
    writer->finish(103.0);
    // Red at 0 and again at the pause, 1 s; blue just after the resume and again 1/30 s before the
    // end at 2 s.
    EXPECT_EQ(readMovie(path()).videoPts, ticks({0, 1, 1 + 1.0 / 600, 2 - 1.0 / 30}));
    std::vector<int> luma;
    for (const auto &yuv : pictureCentres(path()))
        luma.push_back(std::abs(yuv[0] - 63) <= 3 ? 63 : std::abs(yuv[0] - 32) <= 3 ? 32 : yuv[0]);
    EXPECT_EQ(luma, (std::vector<int>{63, 63, 32, 32}));
}
