// Damaged recordings (cut off by a power loss or a full disk, or overwritten
// in places) give back everything before the damage: the sound, the board
// pictures, the stills and both exports.
#include "board_movie.h"
#include "library/lecture_folders.h"
#include "reels/movie_player.h"
#include "notes/board_snapshots.h"
#include "reels/class_material.h"
#include "reels/video_export.h"
#include "transcription/audio_samples.h"
#include "transcription/whisper_service_error.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using namespace qs;

constexpr double kSeconds = 26;   // fragments of 10 s: 0–10, 10–20, 20–26
constexpr double kFragment = 10;

// The top-level boxes of a movie file: type and byte range.
struct Box {
    QByteArray type;
    qint64 begin = 0;
    qint64 end = 0;
};

// Walks the file box by box: four bytes of big-endian size, which counts the 8-byte header itself,
// then four bytes of type. A size below 8 ends the walk; without that, a size of 0 would loop on
// the same spot forever.
std::vector<Box> boxes(const QByteArray &data)
{
    std::vector<Box> found;
    for (qint64 at = 0; at + 8 <= data.size();) {
        const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
        const qint64 size = (qint64(p[0]) << 24) | (qint64(p[1]) << 16) | (qint64(p[2]) << 8) | qint64(p[3]);
        if (size < 8)
            break;
        found.push_back({data.mid(at + 4, 4), at, at + size});
        at += size;
    }
    return found;
}

// One way to spoil the movie, with what the readers must still get out of it. The apply functions
// may hold references to the test's locals, so a Damage must not outlive them.
struct Damage {
    const char *name;
    std::function<QByteArray(const QByteArray &)> apply;
    double keptSeconds; // sound that must come back, at the least; 0: none can be read
    bool sameSound;     // the sound that comes back is the intact movie's
    bool picture;       // the board pictures survive
};

// Cut at a fraction of the n-th media data box (counting from 0).
QByteArray cutInData(const QByteArray &data, const std::vector<Box> &all, int n, double fraction)
{
    // The type is tested first, so only media data boxes advance the count. For a box from 1000 to
    // 5008 and a fraction of 0.5, the cut keeps 1000 + 8 + 2000 = 3008 bytes; a fraction of 0
    // keeps just the box header.
    int seen = 0;
    for (const Box &box : all)
        if (box.type == "mdat" && seen++ == n)
            return data.left(box.begin + 8 + qint64(double(box.end - box.begin - 8) * fraction));
    ADD_FAILURE() << "no media data box " << n;
    return data;
}

// Flips one bit in 1 % of the bytes of the media data.
QByteArray flipped(const QByteArray &data, const std::vector<Box> &all)
{
    QByteArray out = data;
    // The fixed seed draws the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(26);
    for (const Box &box : all) {
        if (box.type != "mdat")
            continue;
        // Both ends are inclusive. Starting 8 bytes in leaves the size and type of the box alone,
        // so the file's structure stays readable and only the media is hit.
        std::uniform_int_distribution<qint64> at(box.begin + 8, box.end - 1);
        for (qint64 i = 0; i < (box.end - box.begin) / 100; ++i)
            out[at(random)] = char(out[at(random)] ^ (1 << (random() % 8)));
    }
    return out;
}

// The intact movie is written once for the suite and only read afterwards; each damaged copy goes
// into a subfolder of the same temporary folder.
class DamagedMovie : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        intact = folder->filePath(QStringLiteral("intact.mov"));
        appstest::writeBoardMovie(intact, kSeconds);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the movies, snapshots and exports inside it.
        delete folder;
        folder = nullptr;
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline QString intact;
};

// What a reader threw, as the person reads it; empty when it succeeded.
template <typename Work>
QString failureOf(Work &&work)
{
    // Only QsError is turned into text; another exception passes through and fails the test.
    try {
        work();
    } catch (const QsError &error) {
        return error.message();
    }
    return {};
}

// Where the first sound of a movie lies in its file.
qint64 firstSoundByte(const QString &movie)
{
    av::InputContext input = av::openInput(movie.toStdString());
    av::Packet packet = av::allocPacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // The stream type and position are taken before the unref, which resets the packet's
        // fields. The result is -1 when the movie has no sound packet.
        const bool sound = input->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        const qint64 at = packet->pos;
        av_packet_unref(packet.get());
        if (sound)
            return at;
    }
    return -1;
}

// The length the container reports, which FFmpeg counts in microseconds: 8000000 gives 8. An
// unknown duration is a negative number there and comes back as 0.
double readableSeconds(const QString &movie)
{
    av::InputContext input = av::openInput(movie.toStdString());
    return input->duration > 0 ? double(input->duration) / AV_TIME_BASE : 0;
}

TEST_F(DamagedMovie, EveryReaderGivesBackWhatPrecedesTheDamage)
{
    const QByteArray original = qstest::readFile(intact);
    const std::vector<Box> layout = boxes(original);
    // The cuts below reach into the media data of fragments 0, 1 and 2, so three are needed. Three
    // boxes of this type also mean that layout[2] exists.
    ASSERT_GE(std::count_if(layout.begin(), layout.end(), [](const Box &b) { return b.type == "moof"; }), 3)
        << "the movie must be written in several fragments";
    const std::vector<float> whole = AudioSamples::load(intact);
    ASSERT_NEAR(double(whole.size()) / AudioSamples::kSampleRate, kSeconds, 0.1);

    const qint64 soundStart = firstSoundByte(intact);
    ASSERT_GT(soundStart, layout[2].begin) << "the first fragment's pictures come before its sound";
    // The number and fraction are captured by value because they are gone once cutIn returns,
    // while the movie and its layout live until the end of the test.
    const auto cutIn = [&](int n, double fraction) {
        return [&original, &layout, n, fraction](const QByteArray &) {
            return cutInData(original, layout, n, fraction);
        };
    };
    // The intact row must stay first, since its board picks are the reference for the others. A
    // cut inside a fragment counts only the fragments before it as kept: half of the second gives
    // at least 10 s, 97 % of the third at least 20 s.
    const Damage damages[] = {
        {"intact", [](const QByteArray &d) { return d; }, kSeconds, true, true},
        {"cut in the middle of the second fragment", cutIn(1, 0.5), kFragment, true, true},
        {"cut near the end of the last fragment", cutIn(2, 0.97), 2 * kFragment, true, true},
        {"cut before the first fragment's sound", [&](const QByteArray &d) { return d.left(soundStart); }, 0, true,
         true},
        {"truncated to its header", cutIn(0, 0.0), 0, true, false},
        {"truncated in the middle of a box header", [&](const QByteArray &d) { return d.left(layout[1].begin + 3); },
         0, true, false},
        // The damage starts at the first bytes: some of the sound comes back.
        {"1 % of the media bytes flipped", [&](const QByteArray &d) { return flipped(d, layout); }, 0.05, false,
         true},
    };

    // The plans don't depend on the damaged file, so they are built once with an empty path; each
    // renderer call is given the movie separately. The reel runs from 1 s to 9 s, hence the 8 s
    // expected of its export.
    const ClassMaterial material(QString(), kSeconds);
    const RenderPlan reel = material.reel(TimeRange{1, 9}, std::nullopt, CaptionScript::hinglish, 1);
    const RenderPlan full = material.full(ClassMaterial::FullOptions{});
    const QStringList soundTexts{QStringLiteral("The sound in this recording couldn't be read."),
                                 QStringLiteral("This recording has no sound, so there is nothing to transcribe.")};
    const QStringList pictureTexts{QStringLiteral("The video couldn't be read."),
                                   QStringLiteral("This recording has no picture to take board snapshots from.")};

    int number = 0;
    std::vector<BoardSnapshot> intactPicks;
    for (const Damage &damage : damages) {
        SCOPED_TRACE(damage.name);
        // A folder of its own for each damage keeps the outputs apart, which the count of mp4
        // files at the end of the loop relies on.
        const QDir lecture(folder->filePath(QString::number(++number)));
        ASSERT_TRUE(QDir().mkpath(lecture.path()));
        const QString movie = lecture.filePath(QStringLiteral("original.mov"));
        qstest::writeFile(movie, damage.apply(original));

        // Sound: the same samples as the intact movie, up to the damage.
        std::vector<float> sound;
        const QString soundFailure = failureOf([&] { sound = AudioSamples::load(movie); });
        if (damage.keptSeconds > 0) {
            // Fatal, because the samples are compared next.
            ASSERT_TRUE(soundFailure.isEmpty()) << soundFailure.toStdString();
            EXPECT_GE(double(sound.size()) / AudioSamples::kSampleRate, damage.keptSeconds - 0.1);
            EXPECT_LE(sound.size(), whole.size() + 2048);
            // The row with the damaged media bytes must stay out of this: its 0.05 s less 0.5 s is
            // negative and has no valid size_t value.
            if (damage.sameSound) {
                // With 10 s kept, the first 9.5 s are compared; the last half second before the
                // damage is left out.
                const size_t same = size_t((damage.keptSeconds - 0.5) * AudioSamples::kSampleRate);
                // Counting first and checking once reports a mismatch as one number instead of a
                // failure per sample.
                size_t differing = 0;
                for (size_t i = 0; i < same; ++i)
                    differing += std::abs(sound[i] - whole[i]) > 1e-4f;
                EXPECT_EQ(differing, 0u);
            }
        } else {
            EXPECT_TRUE(soundTexts.contains(soundFailure)) << soundFailure.toStdString();
        }

        // Board pictures: the picks before the damage, each written.
        std::vector<BoardSnapshot> snapshots;
        const QString boardFailure = failureOf([&] {
            snapshots = BoardSnapshots::extract(movie, {}, lecture.path(), QStringLiteral("snapshots"), {});
        });
        if (damage.picture) {
            ASSERT_TRUE(boardFailure.isEmpty()) << boardFailure.toStdString();
            EXPECT_FALSE(snapshots.empty());
            if (number == 1)
                intactPicks = snapshots;
            // The intact movie's picks before the damage are all there.
            for (const BoardSnapshot &pick : intactPicks) {
                // Times must match exactly. A cut in the second fragment demands the picks before
                // 10 s; where no sound is kept the limit is 0, so no particular pick is demanded,
                // only that there are some.
                if (damage.sameSound && pick.time < damage.keptSeconds) {
                    EXPECT_TRUE(std::any_of(snapshots.begin(), snapshots.end(),
                                            [&](const BoardSnapshot &s) { return s.time == pick.time; }))
                        << pick.time;
                }
            }
            // The file names in the snapshots are relative to the lecture folder.
            for (const BoardSnapshot &s : snapshots)
                EXPECT_GT(QFileInfo(lecture.filePath(s.file)).size(), 0) << s.file.toStdString();
        } else {
            EXPECT_TRUE(pictureTexts.contains(boardFailure)) << boardFailure.toStdString();
        }

        // A still and both exports: the pictures before the damage, then the
        // last of them; the whole planned length is written.
        QImage still;
        const QString stillFailure = failureOf([&] { still = VideoRenderer::still(movie, reel, 2.0); });
        const QString reelFile = lecture.filePath(QStringLiteral("reel.mp4"));
        const QString reelFailure = failureOf([&] { VideoRenderer::exportVideo(movie, reel, reelFile, {}); });
        const QString fullFile = lecture.filePath(QStringLiteral("full.mp4"));
        const QString fullFailure = failureOf([&] { VideoRenderer::exportVideo(movie, full, fullFile, {}); });
        if (damage.picture) {
            EXPECT_TRUE(stillFailure.isEmpty()) << stillFailure.toStdString();
            EXPECT_FALSE(still.isNull());
            ASSERT_TRUE(reelFailure.isEmpty()) << reelFailure.toStdString();
            ASSERT_TRUE(fullFailure.isEmpty()) << fullFailure.toStdString();
            // The reel has its full 8 s even where the pictures stop earlier, since the last one
            // is held.
            EXPECT_NEAR(readableSeconds(reelFile), 8, 0.2);
            // The class is as long as its movie says: its last fragment's end.
            EXPECT_NEAR(readableSeconds(fullFile), readableSeconds(movie), 0.3);
        } else {
            // An export may report the reading error alone or behind its own sentence, so both
            // forms pass; a still gives the plain one.
            const QStringList texts{QStringLiteral("The video couldn't be read."),
                                    QStringLiteral("The video couldn't be saved. The video couldn't be read.")};
            EXPECT_EQ(stillFailure, QStringLiteral("The video couldn't be read."));
            EXPECT_TRUE(texts.contains(reelFailure)) << reelFailure.toStdString();
            EXPECT_TRUE(texts.contains(fullFailure)) << fullFailure.toStdString();
            EXPECT_FALSE(QFileInfo::exists(reelFile));
        }
        // Hidden files are listed and ".mp4" is matched anywhere in the name, so a leftover
        // partial export would raise the count. The 2 are the reel and the full class.
        EXPECT_EQ(QDir(lecture.path()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral(".mp4")).size(),
                  damage.picture ? 2 : 0);
    }
}

// A playlist (or any other text a demuxer would follow) named like a lecture
// movie is refused by every reader, and what it names is never opened.
TEST(MovieProbing, APlaylistNamedOriginalMovIsRefusedAndItsSegmentsAreNotOpened)
{
    QTemporaryDir dir;
    const QString segment = dir.filePath(QStringLiteral("part0.ts"));
    // The segment is a real, playable stream with picture and sound. A reader that followed the
    // playlist would therefore succeed, and a refusal can't come from a broken target.
    const qstest::ProcessResult made = qstest::runProgram(
        QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=5:d=2",
                                   "-f", "lavfi", "-i", "sine=d=2", "-c:v", "libx264", "-c:a", "aac", "-f", "mpegts",
                                   segment});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString movie = dir.filePath(QStringLiteral("original.mov"));
    // The segment is named twice, by absolute path and relative to the playlist, to cover both
    // ways of finding it. The first line is what marks the text as a playlist, whatever the file
    // is called.
    qstest::writeFile(movie, "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                             "#EXTINF:2.0,\n" + QFile::encodeName(segment) + "\n#EXTINF:2.0,\npart0.ts\n"
                             "#EXT-X-ENDLIST\n");

    // Non-blocking, because the good case has no events and a plain read would then wait forever.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch starts after ffmpeg has finished and before the first reader runs; otherwise the
    // writing of the segment would itself count as an opening.
    ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(segment).constData(), IN_OPEN | IN_ACCESS), 0);

    const ClassMaterial material(movie, 4);
    const RenderPlan reel = material.reel(TimeRange{0, 2}, std::nullopt, CaptionScript::hinglish, 1);
    // This is the app's own function, not the helper of the same name above, and it reports a
    // refused file as 0 seconds instead of throwing.
    EXPECT_EQ(LectureFolders::readableSeconds(movie), 0);
    EXPECT_EQ(failureOf([&] { AudioSamples::load(movie); }),
              QStringLiteral("The sound in this recording couldn't be read."));
    EXPECT_EQ(failureOf([&] { BoardSnapshots::extract(movie, {}, dir.path(), QStringLiteral("snapshots"), {}); }),
              QStringLiteral("The video couldn't be read."));
    EXPECT_EQ(failureOf([&] { VideoRenderer::still(movie, reel, 1); }), QStringLiteral("The video couldn't be read."));
    EXPECT_EQ(failureOf([&] { VideoRenderer::exportVideo(movie, reel, dir.filePath(QStringLiteral("r.mp4")), {}); }),
              QStringLiteral("The video couldn't be read."));
    EXPECT_EQ(failureOf([&] { VideoRenderer::playerItem(movie, reel); }),
              QStringLiteral("The video couldn't be read."));
    EXPECT_EQ(failureOf([&] { PlayerItem::original(movie); }), QStringLiteral("The video couldn't be read."));

    char events[4096];
    // With no event queued, read returns -1. An opening by one of the readers above would leave an
    // event in the queue and give a positive byte count.
    const ssize_t got = read(watch, events, sizeof events);
    EXPECT_LT(got, 0) << "the playlist's segment was opened";
    close(watch);
}

} // namespace
