/*
 * Runs the transcription service on small generated movies with a scripted backend, so real audio
 * is read while downloads, loads and decoding are made up. The fixture gives each test its own
 * home folder, and one-byte weight files stand for a model on disk. A run reads the sound,
 * downloads the model if files are missing, loads an engine and decodes, reporting a stage at each
 * step. The tests compare those reports with what the backend recorded and with what is left on
 * disk. They also settle which failures delete a downloaded model and where a cancelled run stops.
 */
#include "transcription/whisper_models.h"
#include "transcription/whisper_service.h"
#include "transcription/whisper_service_error.h"

#include "speech/hub_download.h"

#include "media_fixtures.h"
#include "scripted_backend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace qs;
using namespace qstest;
using Kind = TranscriptionStage::Kind;

namespace {

// Collects the reports of one run, from any thread.
struct Reports {
    // Guards the stages while a run reports. The tests read them without the lock, after the run
    // has returned.
    std::mutex mutex;
    std::vector<TranscriptionStage> stages;
    StageProgress callback()
    {
        // The callback holds a pointer to this object, so the object must stay in place and
        // outlive the run that uses the callback.
        return [this](const TranscriptionStage &s) {
            std::lock_guard lock(mutex);
            stages.push_back(s);
        };
    }
};

// A short movie, made once per test program: 3 s of tone, then 2 s of silence.
QString sharedMovie()
{
    // Declared before the movie so that the folder exists when the movie is made. Both are static,
    // so the file stays until the program ends and later tests reuse it.
    static QTemporaryDir dir;
    static const QString movie = makeMovie(QDir(dir.path()), "original.mov",
        tinyVideo(5) + QStringList{"-f", "lavfi", "-i",
                                   "aevalsrc=exprs='if(lt(t,3),0.4*sin(2*PI*300*t),0)':s=48000:d=5",
                                   "-c:v", "libx264", "-c:a", "pcm_s16le"});
    return movie;
}

// A folder of its own for the models, and the movie.
struct ServiceFixture {
    // Members are initialised in this order and depend on it: the folder comes first, then HOME is
    // pointed into it, and the service is built last from the finished backend. HOME is not
    // restored afterwards; the next fixture sets it again.
    QTemporaryDir dir;
    QString models = useDataFolder(dir.filePath("home"));
    QString movie = sharedMovie();
    std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
    WhisperService service{backend};

    QString variant(const QString &model = WhisperModels::kSmall) const { return service.variantFolder(model); }
    // Writes each expected weight file, so that the service skips the download. Their content is
    // one byte, which is enough because the scripted backend does not read them.
    void putOnDisk(const QString &model = WhisperModels::kSmall) const
    {
        for (const QString &file : WhisperModels::weightFiles())
            ScriptedBackend::writeWeight(variant(model), file);
    }
};

// Gives the expected stages a vector type. The call's parentheses also keep the commas of the
// brace list from splitting the arguments of the test macros.
std::vector<TranscriptionStage> stagesOf(std::initializer_list<TranscriptionStage> list) { return list; }

} // namespace

TEST(WhisperService, IsDownloadedLooksForTheThreeWeightFiles)
{
    ServiceFixture f;
    // Asking must not create the folder either, as the next line checks.
    EXPECT_FALSE(f.service.isDownloaded(WhisperModels::kSmall)); // no models folder at all
    EXPECT_FALSE(QFileInfo::exists(f.models));
    EXPECT_TRUE(f.variant().startsWith(f.models + "/models/quillstead/test-models/"));

    const QStringList files = WhisperModels::weightFiles();
    // Two of three files, with the middle one missing, must not count as downloaded. An extra file
    // that is not a weight makes no difference later on.
    ScriptedBackend::writeWeight(f.variant(), files[0]);
    ScriptedBackend::writeWeight(f.variant(), files[2]);
    EXPECT_FALSE(f.service.isDownloaded(WhisperModels::kSmall));
    ScriptedBackend::writeWeight(f.variant(), files[1]);
    ScriptedBackend::writeWeight(f.variant(), "README.txt");
    EXPECT_TRUE(f.service.isDownloaded(WhisperModels::kSmall));
    EXPECT_FALSE(f.service.isDownloaded(WhisperModels::kLargeV3));
    // As a path this would lead back to the folder of the small model, which is complete by now.
    // It is still refused, so a model has to match by name and not merely by where its path ends
    // up.
    EXPECT_FALSE(f.service.isDownloaded("../test-models/openai_whisper-small"));
    EXPECT_EQ(f.service.translationModel(), "openai_whisper-small");
}

TEST(WhisperService, StagesWithAndWithoutTheModelOnDisk)
{
    ServiceFixture f;
    f.backend->downloadReports = {0.25, 0.75, 1.0};
    Reports first;
    f.service.transcribe(f.movie, WhisperModels::kSmall, first.callback(), {});
    // The service itself reports 0 before the backend's own three values. The 5 s of sound fit in
    // one chunk, so decoding goes straight from 0 to 1.0.
    EXPECT_EQ(first.stages, stagesOf({TranscriptionStage::downloading(0), TranscriptionStage::downloading(0.25),
                                      TranscriptionStage::downloading(0.75), TranscriptionStage::downloading(1.0),
                                      TranscriptionStage::loadingModel(), TranscriptionStage::transcribing(0),
                                      TranscriptionStage::transcribing(1.0)}));
    ASSERT_EQ(f.backend->downloads.size(), 1u);
    EXPECT_EQ(f.backend->downloads[0].variant, WhisperModels::kSmall);
    EXPECT_EQ(f.backend->downloads[0].downloadBase, f.models);
    ASSERT_EQ(f.backend->configurations.size(), 1u);
    // A reference into the backend's vector: the second run below appends to it and may move its
    // elements, so this must not be used after that.
    const auto &c = f.backend->configurations[0];
    EXPECT_EQ(c.model, WhisperModels::kSmall);
    EXPECT_EQ(c.downloadBase, f.models);
    EXPECT_EQ(c.modelFolder, f.variant());
    EXPECT_EQ(c.tokenizerFolder, f.models);
    EXPECT_TRUE(c.load);
    // The service has already fetched the files, so the engine is told to load from the folder and
    // not to download.
    EXPECT_FALSE(c.download);

    Reports second;
    f.service.transcribe(f.movie, WhisperModels::kSmall, second.callback(), {});
    EXPECT_EQ(second.stages, stagesOf({TranscriptionStage::loadingModel(), TranscriptionStage::transcribing(0),
                                       TranscriptionStage::transcribing(1.0)}));
    EXPECT_EQ(f.backend->downloads.size(), 1u);
    EXPECT_EQ(f.backend->configurations.size(), 2u); // a fresh engine for every run
}

TEST(WhisperService, NoSoundFailsBeforeAnyReportAndBeforeTheModelsFolder)
{
    ServiceFixture f;
    // A movie with a video stream only, without any sound track.
    const QString silentMovie = makeMovie(QDir(f.dir.path()), "v.mov", tinyVideo(1) + QStringList{"-c:v", "libx264"});
    Reports reports;
    try {
        // Caught by hand because the wording shown to the user is checked too. The sound is
        // examined before the model is, which is why no stage is reported and no models folder
        // appears.
        f.service.transcribe(silentMovie, WhisperModels::kSmall, reports.callback(), {});
        ADD_FAILURE() << "no failure";
    } catch (const WhisperServiceError &e) {
        EXPECT_EQ(e.message(), "This recording has no sound, so there is nothing to transcribe.");
    }
    EXPECT_TRUE(reports.stages.empty());
    EXPECT_FALSE(QFileInfo::exists(f.models));
    EXPECT_TRUE(f.backend->downloads.empty());
}

TEST(WhisperService, UnknownModelsFailBeforeTouchingTheDisk)
{
    ServiceFixture f;
    // Covers a plausible name that is not offered, a path and an empty name. Each must be refused
    // before the first report.
    for (const QString model : {"openai_whisper-tiny", "../../../etc", ""}) {
        SCOPED_TRACE(model.toStdString());
        Reports reports;
        EXPECT_THROW(f.service.transcribe(f.movie, model, reports.callback(), {}), UnknownModelError);
        EXPECT_TRUE(reports.stages.empty());
    }
    // The second argument sets the translation model. It is checked when a translation runs, in
    // the same way as a model passed to transcribe.
    WhisperService odd(f.backend, "openai_whisper-tiny");
    EXPECT_THROW(odd.translate(f.movie, {}, {}), UnknownModelError);
    EXPECT_FALSE(QFileInfo::exists(f.models));
    EXPECT_TRUE(f.backend->downloads.empty());
}

TEST(WhisperService, TranscriptInBothScriptsWithFillersAndPauses)
{
    ServiceFixture f;
    f.putOnDisk(WhisperModels::kLargeV3);
    // Detected Hindi leads to two scripts and no English one. The six words mix Devanagari with a
    // Latin word, carry punctuation, and include two fillers.
    f.backend->prepare = [](ScriptedEngine &e) {
        e.detect = [](const std::vector<float> &) { return QStringLiteral("hi"); };
        e.decode = [](const std::vector<float> &) {
            return wordsOutcome({{u"तो"_qs, 0.1f, 0.3f, 1}, {u"फ़ंक्शन,"_qs, 0.4f, 0.9f, 1},
                                 {u"बहुत।"_qs, 1.0f, 1.4f, 1}, {u"मतलब"_qs, 1.5f, 1.8f, 1},
                                 {u"है"_qs, 1.9f, 2.0f, 1}, {"so", 2.1f, 2.2f, 1}});
        };
    };
    const Transcript t = f.service.transcribe(f.movie, WhisperModels::kLargeV3, {}, {});
    EXPECT_EQ(t.model, WhisperModels::kLargeV3);
    EXPECT_EQ(t.words.size(), 2u);
    ASSERT_TRUE(t.wordsFor(CaptionScript::hinglish));
    ASSERT_TRUE(t.wordsFor(CaptionScript::hindi));
    EXPECT_FALSE(t.wordsFor(CaptionScript::english));

    const QList<TranscriptWord> hinglish = *t.wordsFor(CaptionScript::hinglish);
    const QList<TranscriptWord> hindi = *t.wordsFor(CaptionScript::hindi);
    const QStringList hinglishTexts{"toh", "function,", "bahut.", "matlab", "hai", "so"};
    // The borrowed word for "function" is written in Latin letters in the Hindi script too, with
    // its comma kept, while the other Devanagari words stay as decoded.
    const QStringList hindiTexts{u"तो"_qs, "function,", u"बहुत।"_qs, u"मतलब"_qs, u"है"_qs, "so"};
    const bool fillers[] = {true, false, false, false, false, true};
    ASSERT_EQ(hinglish.size(), 6);
    ASSERT_EQ(hindi.size(), 6);
    // Both scripts describe the same spoken words, so position i must agree in timing and in the
    // filler mark. A word dropped or merged in one script would break that pairing.
    for (qsizetype i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(hinglish[i].text, hinglishTexts[i]);
        EXPECT_EQ(hindi[i].text, hindiTexts[i]);
        EXPECT_EQ(hinglish[i].start, hindi[i].start);
        EXPECT_EQ(hinglish[i].end, hindi[i].end);
        EXPECT_EQ(hinglish[i].isFiller, fillers[i]);
        EXPECT_EQ(hindi[i].isFiller, fillers[i]);
    }
    EXPECT_NEAR(hinglish[1].start, double(0.4f), 1e-9);
    // The movie falls silent after 3 s.
    ASSERT_EQ(t.pauses.size(), 1);
    // Pauses come from the sound and not from gaps between words: the last word ends at 2.2 s, yet
    // the pause starts at 3 s.
    EXPECT_NEAR(t.pauses[0].start, 3.0, 0.1);
    EXPECT_NEAR(t.pauses[0].start + t.pauses[0].duration, 5.0, 0.1);
}

TEST(WhisperService, TranslationAlwaysUsesTheTranslationModelAndHindi)
{
    ServiceFixture f;
    // Only the small model is on disk, so the transcription with the large one accounts for the
    // single download counted below.
    f.putOnDisk(WhisperModels::kSmall);
    f.backend->prepare = [](ScriptedEngine &e) {
        e.decode = [](const std::vector<float> &) {
            return wordsOutcome({{" so", 0.1f, 0.3f, 1}, {"the", 0.4f, 0.5f, 1}, {"array", 0.6f, 0.9f, 1}});
        };
    };
    f.service.transcribe(f.movie, WhisperModels::kLargeV3, {}, {}); // downloads large
    Reports reports;
    const QList<TranscriptWord> english = f.service.translate(f.movie, reports.callback(), {});
    // One engine for each run. The second one uses the small model although the run before it used
    // the large one.
    ASSERT_EQ(f.backend->configurations.size(), 2u);
    EXPECT_EQ(f.backend->configurations[1].model, "openai_whisper-small");
    EXPECT_EQ(f.backend->downloads.size(), 1u);
    EXPECT_EQ(reports.stages.front(), TranscriptionStage::loadingModel());
    // The backend keeps its engines, so what the translation's engine saw can be read after the
    // run has released it.
    const auto &options = f.backend->lastEngine->optionsSeen;
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].task, speech::Task::Translate);
    EXPECT_EQ(options[0].language, "hi");
    // The language is fixed to Hindi, so nothing is probed, even though the scripted engine would
    // have answered English.
    EXPECT_TRUE(f.backend->lastEngine->probed.empty());
    EXPECT_EQ(english, (QList<TranscriptWord>{{"so", double(0.1f), double(0.3f), true},
                                              {"the", double(0.4f), double(0.5f), false},
                                              {"array", double(0.6f), double(0.9f), false}}));
}

TEST(WhisperService, DownloadsThatFailOrStopShortAreNotTakenAsDownloaded)
{
    ServiceFixture f;
    f.backend->failDownload = true;
    EXPECT_THROW(f.service.transcribe(f.movie, WhisperModels::kSmall, {}, {}), std::runtime_error);
    // A failed download ends the run before an engine is made.
    EXPECT_TRUE(f.backend->configurations.empty());

    f.backend->failDownload = false;
    // This download returns normally but leaves two of the three files. The service must look at
    // the disk again instead of relying on the call's return, and fail before it reports loading.
    f.backend->weightFilesWritten = 2;
    Reports reports;
    EXPECT_THROW(f.service.transcribe(f.movie, WhisperModels::kSmall, reports.callback(), {}), QsError);
    EXPECT_FALSE(f.service.isDownloaded(WhisperModels::kSmall));
    EXPECT_TRUE(f.backend->configurations.empty());
    EXPECT_NE(reports.stages.back(), TranscriptionStage::loadingModel());
}

TEST(WhisperService, AVariantThatFailsToLoadIsDownloadedAgainNextRun)
{
    ServiceFixture f;
    f.putOnDisk();
    f.backend->failLoad = true;
    EXPECT_THROW(f.service.transcribe(f.movie, WhisperModels::kSmall, {}, {}), speech::ModelError);
    // The whole variant folder goes, not just single files, so the next run sees no model and
    // starts with a download.
    EXPECT_FALSE(QFileInfo::exists(f.variant()));
    EXPECT_FALSE(f.service.isDownloaded(WhisperModels::kSmall));

    f.backend->failLoad = false;
    Reports reports;
    f.service.transcribe(f.movie, WhisperModels::kSmall, reports.callback(), {});
    EXPECT_EQ(f.backend->downloads.size(), 1u);
    EXPECT_EQ(reports.stages.front(), TranscriptionStage::downloading(0));
}

TEST(WhisperService, OnlyDamagedFilesRemoveTheDownloadedModel)
{
    // One way for loading to fail, and whether the downloaded files must be gone afterwards.
    struct Case {
        const char *name;
        std::function<void()> fail;
        bool removed;
    };
    // Only errors about the content of the files remove them. Running out of memory or file
    // handles says nothing about the model, and deleting it then would cost a needless download.
    const Case cases[] = {
        {"model format", [] { throw speech::ModelError(QStringLiteral("damaged")); }, true},
        {"checksum", [] { throw speech::ChecksumError(QStringLiteral("failed its checksum")); }, true},
        {"out of memory", [] { throw std::bad_alloc(); }, false},
        {"file system", [] { throw FileError(QStringLiteral("Too many open files")); }, false},
        {"network", [] { throw speech::DownloadError(QStringLiteral("the hub is away")); }, false},
        {"anything else", [] { throw std::runtime_error("busy"); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture f;
        f.putOnDisk();
        f.backend->loadFails = c.fail;
        // The failures have unrelated types, so any exception is accepted; what counts is the
        // state of the disk afterwards.
        EXPECT_ANY_THROW(f.service.transcribe(f.movie, WhisperModels::kSmall, {}, {}));
        EXPECT_EQ(f.service.isDownloaded(WhisperModels::kSmall), !c.removed);
        EXPECT_EQ(QFileInfo::exists(f.variant()), !c.removed);

        // A kept model is loaded again without a new download.
        f.backend->loadFails = nullptr;
        f.service.transcribe(f.movie, WhisperModels::kSmall, {}, {});
        // A removed model costs exactly one download in the second run and a kept one costs none.
        EXPECT_EQ(f.backend->downloads.size(), c.removed ? 1u : 0u);
    }
}

TEST(WhisperService, CancellationAtEveryCheckPoint)
{
    // The places where a run can notice cancellation, in the order it reaches them.
    enum class Point { readingSamples, modelOnDisk, engineMade, duringBatch };
    struct Case {
        Point point;
        const char *name;
        std::vector<TranscriptionStage> reports;
    };
    // The reports are those made up to the cancellation. A stage missing at the end shows that the
    // run stopped before the next step began.
    const Case cases[] = {
        {Point::readingSamples, "while the samples are read", {}},
        {Point::modelOnDisk, "once the model is on disk",
         {TranscriptionStage::downloading(0), TranscriptionStage::downloading(1.0)}},
        {Point::engineMade, "after the engine is made", {TranscriptionStage::loadingModel()}},
        {Point::duringBatch, "while a batch is decoded",
         {TranscriptionStage::loadingModel(), TranscriptionStage::transcribing(0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture f;
        CancelSource source;
        Reports reports;
        StageProgress callback = reports.callback();
        switch (c.point) {
        case Point::readingSamples:
            // Cancelled before the run starts, so the first check already stops it and nothing is
            // reported.
            source.cancel();
            break;
        case Point::modelOnDisk:
            f.backend->downloadReports = {1.0};
            // Records the stage first and cancels afterwards, so the final 1.0 is still in the
            // list. The scripted download does not look at the token and writes all its files; the
            // check that follows it is what ends the run.
            callback = [&, inner = reports.callback()](const TranscriptionStage &s) {
                inner(s);
                if (s == TranscriptionStage::downloading(1.0))
                    source.cancel();
            };
            break;
        case Point::engineMade:
            f.putOnDisk();
            // Cancels inside the backend's create, which still returns an engine. The run must
            // check again before it reports that transcribing has begun.
            f.backend->onCreate = [&] { source.cancel(); };
            break;
        case Point::duringBatch:
            f.putOnDisk();
            // The batch has already started, so transcribing(0) is reported but 1.0 is not. The
            // decoding callback must answer false, as checked after the switch.
            f.backend->prepare = [&](ScriptedEngine &e) { e.duringBatch = [&] { source.cancel(); }; };
            break;
        }
        EXPECT_THROW(f.service.transcribe(f.movie, WhisperModels::kSmall, callback, source.token()), Cancelled);
        EXPECT_EQ(reports.stages, c.reports);
        if (c.point == Point::modelOnDisk) {
            EXPECT_TRUE(f.backend->configurations.empty());
        }
        if (c.point == Point::duringBatch) {
            EXPECT_EQ(f.backend->lastEngine->callbackAnswers, (std::vector<std::optional<bool>>{false}));
        }
    }
}
