/*
 * Checks that loading a movie whose data never ends fails as unreadable and does not hang, for a
 * fifo and for a link to endless zeros. The load runs under a time limit, so a blocked read shows
 * up as a test failure.
 */
#include "support/endless_files.h"
#include "transcription/audio_samples.h"
#include "transcription/whisper_service_error.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(AudioSamples, AMovieThatNeverEndsIsUnreadableAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath("original.mov");
    const QString zero = QDir(dir.path()).filePath("zero.mov");
    qstest::makeFifo(fifo);
    qstest::linkToZero(zero);
    const auto load = [&] {
        for (const QString &movie : {fifo, zero}) {
            try {
                qs::AudioSamples::load(movie);
                ADD_FAILURE() << movie.toStdString() << " gave samples";
            } catch (const qs::WhisperServiceError &e) {
                EXPECT_EQ(e.kind(), qs::WhisperServiceError::Kind::unreadable);
            }
        }
    };
    // The one second covers both loads together, not one each.
    EXPECT_TRUE(qstest::finishesWithin(1s, load, {fifo}));
}
