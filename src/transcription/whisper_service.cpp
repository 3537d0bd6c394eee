/*
 * Runs the path from a movie to timed words. transcribe and translate load the sound, then share
 * words(), which fetches missing model files, loads an engine, decodes and drops the engine on
 * return. transcribe then writes each word in two scripts and adds filler marks and pauses, while
 * translate marks fillers in a single list. Progress goes through the stages downloading (only
 * when files are missing), loading and transcribing.
 */
#include "transcription/whisper_service.h"

#include "transcription/audio_samples.h"
#include "transcription/caption_scripts.h"
#include "transcription/cut_candidates.h"
#include "transcription/whisper_decoding.h"
#include "transcription/whisper_models.h"

#include <QDir>

namespace qs {

namespace {

void report(const StageProgress &progress, const TranscriptionStage &stage)
{
    if (progress)
        progress(stage);
}

} // namespace

WhisperService::WhisperService(std::shared_ptr<speech::SpeechBackend> backend, QString translationModel, QUrl hub)
    : backend_(std::move(backend)), translationModel_(std::move(translationModel)), hub_(std::move(hub))
{
}

QString WhisperService::variantFolder(const QString &model) const
{
    return WhisperModels::variantFolder(WhisperModels::modelsFolder(), backend_->repository(), model);
}

bool WhisperService::isDownloaded(const QString &model) const
{
    return WhisperModels::isDownloaded(backend_->repository(), model);
}

QList<TranscriptWord> WhisperService::words(const std::vector<float> &samples, const QString &model,
                                            speech::Task task, const std::optional<QString> &language,
                                            const StageProgress &progress, const CancelToken &cancel) const
{
    WhisperModels::requireKnown(model);
    const QString models = WhisperModels::modelsFolder();
    if (!QDir().mkpath(models))
        throw FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(models));
    const QString variant = variantFolder(model);

    if (!isDownloaded(model)) {
        report(progress, TranscriptionStage::downloading(0));
        speech::DownloadRequest request;
        request.variant = model;
        request.downloadBase = models;
        request.hub = hub_;
        // The callback holds its own copy of progress, so it doesn't depend on the reference
        // parameter of this call.
        request.progress = [progress](double f) { report(progress, TranscriptionStage::downloading(f)); };
        request.cancel = cancel;
        backend_->download(request);
        // Never go on with a variant that is not complete.
        if (!isDownloaded(model))
            throw QsError(QStringLiteral("The speech model download didn't finish. Try again."));
    }

    // Loading takes no cancel token, so cancellation is tested right before it and again right
    // after.
    cancel.throwIfCancelled();
    report(progress, TranscriptionStage::loadingModel());
    speech::EngineConfiguration configuration;
    configuration.model = model;
    configuration.downloadBase = models;
    configuration.modelFolder = variant;
    configuration.tokenizerFolder = models;
    configuration.load = true;
    // The weight files are known to be in place by now, so the backend is pointed at the variant
    // folder and told not to download.
    configuration.download = false;
    const std::unique_ptr<speech::SpeechEngine> engine = WhisperModels::createEngine(*backend_, configuration, variant);
    if (!engine)
        throw QsError(QStringLiteral("The speech model couldn't be loaded."));

    cancel.throwIfCancelled();
    report(progress, TranscriptionStage::transcribing(0));
    const auto decoded = WhisperDecoding::run(
        *engine, samples, task, language, [&](double f) { report(progress, TranscriptionStage::transcribing(f)); },
        cancel);

    QList<TranscriptWord> list;
    list.reserve(qsizetype(decoded.size()));
    // Fillers are left unmarked here; both callers mark them with CutCandidates::markFillers.
    for (const auto &w : decoded)
        list.append({w.text, w.start, w.end, false});
    return list;
}

Transcript WhisperService::transcribe(const QString &movie, const QString &model, const StageProgress &progress,
                                      const CancelToken &cancel)
{
    // words() makes the same test, but only after the sound is loaded; testing here lets an
    // unknown model fail before that work.
    WhisperModels::requireKnown(model);
    const std::vector<float> samples = AudioSamples::load(movie, cancel);
    const QList<TranscriptWord> decoded = words(samples, model, speech::Task::Transcribe, std::nullopt, progress, cancel);

    QList<TranscriptWord> hinglish;
    QList<TranscriptWord> hindi;
    hinglish.reserve(decoded.size());
    hindi.reserve(decoded.size());
    // Both lists get one entry for each decoded word in the same order, so an index names the same
    // word in either of them and in decoded.
    for (const TranscriptWord &w : decoded) {
        hinglish.append({CaptionScripts::hinglish(w.text), w.start, w.end, w.isFiller});
        hindi.append({CaptionScripts::hindi(w.text), w.start, w.end, w.isFiller});
    }
    // Fillers are looked for in the decoded text, not in the rewritten scripts, and copied by
    // index: a mark on entry 3 lands on entry 3 of both lists. The double bound keeps the index
    // inside the shorter list.
    const QList<TranscriptWord> marked = CutCandidates::markFillers(decoded);
    for (qsizetype i = 0; i < marked.size() && i < hinglish.size(); ++i)
        hinglish[i].isFiller = marked[i].isFiller;
    for (qsizetype i = 0; i < marked.size() && i < hindi.size(); ++i)
        hindi[i].isFiller = marked[i].isFiller;

    return Transcript(model, {{CaptionScript::hinglish, hinglish}, {CaptionScript::hindi, hindi}},
                      CutCandidates::pauses(samples, AudioSamples::kSampleRate));
}

QList<TranscriptWord> WhisperService::translate(const QString &movie, const StageProgress &progress,
                                                const CancelToken &cancel)
{
    WhisperModels::requireKnown(translationModel_);
    const std::vector<float> samples = AudioSamples::load(movie, cancel);
    // Hindi is passed as the language, where transcribe passes none and leaves the choice to the
    // decoding.
    return CutCandidates::markFillers(
        words(samples, translationModel_, speech::Task::Translate, QStringLiteral("hi"), progress, cancel));
}

} // namespace qs
