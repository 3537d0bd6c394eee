/*
 * Transcribes single movies with an engine that stays loaded between calls. create checks the
 * model, makes the folder and has the backend download and load; transcribe then reads the sound,
 * decodes it and joins the words into one line. The language given at creation applies to each
 * movie; without one, the decoding gets none.
 */
#include "transcription/whisper_transcriber.h"

#include "platform/qs_error.h"
#include "transcription/audio_samples.h"
#include "transcription/whisper_decoding.h"
#include "transcription/whisper_models.h"

#include <QDir>
#include <QElapsedTimer>

namespace qs {

QString WhisperTranscriber::modelsDirectory() { return WhisperModels::modelsFolder(); }

WhisperTranscriber::WhisperTranscriber(std::unique_ptr<speech::SpeechEngine> whisper, std::optional<QString> language)
    : whisper_(std::move(whisper)), language_(std::move(language))
{
}

std::unique_ptr<WhisperTranscriber> WhisperTranscriber::create(std::shared_ptr<speech::SpeechBackend> backend,
                                                               const QString &model, std::optional<QString> language)
{
    // Comes before mkpath, so an unknown model leaves no folder behind.
    WhisperModels::requireKnown(model);
    const QString folder = modelsDirectory();
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(folder));

    speech::EngineConfiguration configuration;
    configuration.model = model;
    configuration.downloadBase = folder;
    configuration.tokenizerFolder = folder;
    configuration.load = true;
    configuration.download = true;
    // No modelFolder is set in the configuration; the variant path is passed only so that
    // createEngine can remove damaged files.
    std::unique_ptr<speech::SpeechEngine> engine =
        WhisperModels::createEngine(*backend, configuration, WhisperModels::variantFolder(folder, backend->repository(), model));
    if (!engine)
        throw QsError(QStringLiteral("The speech model couldn't be loaded."));
    return std::make_unique<WhisperTranscriber>(std::move(engine), std::move(language));
}

Transcription WhisperTranscriber::transcribe(const QString &movie, const CancelToken &cancel)
{
    const std::vector<float> samples = AudioSamples::load(movie, cancel);
    // The clock starts after the sound is loaded, so reading the movie doesn't count as processing
    // time.
    QElapsedTimer clock;
    clock.start();
    const auto words = WhisperDecoding::run(*whisper_, samples, speech::Task::Transcribe, language_, {}, cancel);
    QStringList texts;
    texts.reserve(qsizetype(words.size()));
    for (const auto &w : words)
        texts.append(w.text);
    Transcription result;
    result.text = texts.join(QLatin1Char(' '));
    // Samples divided by samples per second: at a rate of 16000, 480000 samples give 30 s. The
    // figure relies on the engine's rate being the one the sound was loaded at.
    result.audioSeconds = double(samples.size()) / double(whisper_->sampleRate());
    result.processingSeconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace qs
