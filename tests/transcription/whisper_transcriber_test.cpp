/*
 * Tests the transcriber that turns a movie into one line of text, using a scripted backend and
 * generated movies. Creating it checks the model name, makes the models folder and loads one
 * engine, which later calls to transcribe use. Here the backend is asked to download the model
 * itself, so its configuration names no model folder. Each test points HOME into a temporary
 * folder first, because the models folder is derived from it.
 */
#include "transcription/whisper_models.h"
#include "transcription/whisper_service_error.h"
#include "transcription/whisper_transcriber.h"

#include "media_fixtures.h"
#include "scripted_backend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qs;
using namespace qstest;

TEST(WhisperTranscriber, TranscribesAMovieIntoOneLine)
{
    QTemporaryDir dir;
    const QString models = useDataFolder(dir.filePath("home"));
    // Stops the test before anything is written if the models folder would lie outside the
    // temporary one.
    ASSERT_TRUE(models.startsWith(dir.path()));
    const QString movie = makeMovie(QDir(dir.path()), "m.mov",
        tinyVideo(90) + QStringList{"-f", "lavfi", "-i", "sine=sample_rate=16000:duration=90", "-c:v", "libx264",
                                    "-c:a", "pcm_s16le", "-shortest"});

    auto backend = std::make_shared<ScriptedBackend>();
    backend->prepare = [](ScriptedEngine &e) {
        // Every chunk gets the same two words with stray spaces, so the text shows both the
        // trimming and the joining with single spaces.
        e.decode = [](const std::vector<float> &) { return wordsOutcome({{" hello", 0.2f, 0.4f, 1}, {"class ", 0.5f, 0.9f, 1}}); };
    };
    auto transcriber = WhisperTranscriber::create(backend, WhisperModels::kSmall);
    ASSERT_TRUE(QFileInfo(models).isDir());
    ASSERT_EQ(backend->configurations.size(), 1u);
    const auto &c = backend->configurations[0];
    EXPECT_EQ(c.model, WhisperModels::kSmall);
    EXPECT_EQ(c.downloadBase, models);
    EXPECT_EQ(c.tokenizerFolder, c.downloadBase);
    // An empty folder together with download set leaves fetching and placing the files to the
    // backend.
    EXPECT_TRUE(c.modelFolder.isEmpty());
    EXPECT_TRUE(c.download);
    EXPECT_TRUE(c.load);

    const Transcription t = transcriber->transcribe(movie);
    EXPECT_NEAR(t.audioSeconds, 90.0, 0.1);
    EXPECT_GE(t.processingSeconds, 0.0);
    EXPECT_LT(t.processingSeconds, 30.0);
    size_t chunks = 0;
    // Where a steady tone is cut is not fixed here, so the chunk count is taken from the batches
    // the engine saw. The expected text then repeats both words once per chunk: 7 chunks would
    // give 14 words.
    for (size_t n : backend->lastEngine->batchSizes)
        chunks += n;
    ASSERT_GE(chunks, 7u); // 90 s in chunks of at most 14 s
    QStringList expected;
    for (size_t i = 0; i < chunks; ++i)
        expected << "hello" << "class";
    EXPECT_EQ(t.text, expected.join(' '));
    EXPECT_FALSE(backend->lastEngine->probed.empty()); // no language given: detected
}

TEST(WhisperTranscriber, GivenLanguageSkipsDetectionAndNoWordsGiveEmptyText)
{
    QTemporaryDir dir;
    useDataFolder(dir.filePath("home"));
    const QString movie = makeMovie(QDir(dir.path()), "m.mov",
        tinyVideo(3) + QStringList{"-f", "lavfi", "-i", "sine=sample_rate=16000:duration=3", "-c:v", "libx264",
                                   "-c:a", "pcm_s16le", "-shortest"});
    auto backend = std::make_shared<ScriptedBackend>();
    auto transcriber = WhisperTranscriber::create(backend, WhisperModels::kLargeV3, QStringLiteral("hi"));
    const Transcription t = transcriber->transcribe(movie);
    // The engine has no decode function and returns results without segments. That is a valid
    // empty transcript, not a failure.
    EXPECT_TRUE(t.text.isEmpty());
    EXPECT_TRUE(backend->lastEngine->probed.empty());
    ASSERT_EQ(backend->lastEngine->optionsSeen.size(), 1u);
    EXPECT_EQ(backend->lastEngine->optionsSeen[0].language, "hi");

    try {
        // The same transcriber is used again, so a missing file is reported by the call and not at
        // creation.
        transcriber->transcribe(dir.filePath("missing.mov"));
        ADD_FAILURE();
    } catch (const WhisperServiceError &e) {
        EXPECT_EQ(e.kind(), WhisperServiceError::Kind::unreadable);
    }
}

TEST(WhisperTranscriber, UnknownModelsAndFailedLoads)
{
    QTemporaryDir dir;
    useDataFolder(dir.filePath("home"));
    auto backend = std::make_shared<ScriptedBackend>();
    EXPECT_THROW(WhisperTranscriber::create(backend, "../../etc"), UnknownModelError);
    // Not even the home folder appears, so the name is checked before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("home")));
    EXPECT_TRUE(backend->configurations.empty());

    // A variant that fails to load is removed so that it is fetched again.
    const QString variant = WhisperModels::variantFolder(WhisperModels::modelsFolder(), backend->repository(),
                                                         WhisperModels::kSmall);
    for (const QString &file : WhisperModels::weightFiles())
        ScriptedBackend::writeWeight(variant, file);
    // Set only now, with a complete set of files on disk, so that their removal can be seen.
    backend->failLoad = true;
    EXPECT_THROW(WhisperTranscriber::create(backend, WhisperModels::kSmall), speech::ModelError);
    EXPECT_FALSE(QFileInfo::exists(variant));

    // A failure that is not the files' fault keeps them.
    for (const QString &file : WhisperModels::weightFiles())
        ScriptedBackend::writeWeight(variant, file);
    // Must be cleared, because the backend tests this flag before it calls loadFails and would
    // throw the model error again.
    backend->failLoad = false;
    backend->loadFails = [] { throw FileError(QStringLiteral("Too many open files")); };
    EXPECT_THROW(WhisperTranscriber::create(backend, WhisperModels::kSmall), FileError);
    EXPECT_TRUE(WhisperModels::hasWeights(variant));
}
