/*
 * Puts the parts of transcription behind small commands: respelling text, reading a movie's sound,
 * finding its pauses, comparing two texts, checking or fetching a model, and transcribing a whole
 * folder. Each handler checks its arguments first, prints plain lines and flushes them. Those that
 * load sound, download or transcribe pass interruptToken() down and turn exceptions into status 1
 * through failed(). Only transcribe gives a cancelled run a status of its own, 130.
 */
#include "command.h"

#include "speech/whisper_backend.h"
#include "transcription/accuracy.h"
#include "transcription/audio_samples.h"
#include "transcription/caption_scripts.h"
#include "transcription/cut_candidates.h"
#include "transcription/hinglish_text.h"
#include "transcription/whisper_models.h"
#include "transcription/whisper_service.h"
#include "transcription/whisper_service_error.h"

#include <QUrl>

#include <QDir>

#include <cmath>
#include <exception>
#include <memory>
#include <mutex>

namespace {

using namespace qsdev;

// Prints the error and returns 1, so a handler can end with “return failed(e)”. The cast looks at
// the dynamic type, so callers have to catch by reference; a sliced copy would lose the QsError
// message and detail.
int failed(const std::exception &e)
{
    if (const auto *q = dynamic_cast<const qs::QsError *>(&e)) {
        err() << q->message() << '\n';
        if (!q->detail().isEmpty())
            err() << "  detail: " << q->detail() << '\n';
    } else
        err() << e.what() << '\n';
    err().flush();
    return 1;
}

int romanise(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("romanise"));
    // The words are joined with single spaces, so a text gives the same result whether or not it
    // is quoted in the shell.
    const QString text = args.join(QLatin1Char(' '));
    out() << qs::HinglishText::romanise(text) << '\n'
          << "strict: " << qs::HinglishText::strictWords(text).join(QLatin1Char(' ')) << '\n'
          << "lenient: " << qs::HinglishText::lenientWords(text).join(QLatin1Char(' ')) << '\n';
    out().flush();
    return 0;
}

int scripts(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("scripts"));
    // Each argument is treated as one word and gets its own tab-separated line; nothing is joined
    // here, unlike in romanise.
    for (const QString &word : args)
        out() << word << "\thinglish: " << qs::CaptionScripts::hinglish(word)
              << "\thindi: " << qs::CaptionScripts::hindi(word) << '\n';
    out().flush();
    return 0;
}

int samples(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("samples"));
    try {
        const std::vector<float> s = qs::AudioSamples::load(args.front(), interruptToken());
        float peak = 0;
        // The peak is the largest distance from zero in either direction, and stays 0 when there
        // are no samples.
        for (float v : s)
            peak = std::max(peak, std::abs(v));
        // The count is made a double before dividing, which keeps the fraction: 40000 samples at
        // 16 kHz print as 2.500 seconds.
        out() << "samples " << s.size() << '\n'
              << "seconds " << QString::number(double(s.size()) / qs::AudioSamples::kSampleRate, 'f', 3) << '\n'
              << "peak " << QString::number(peak, 'f', 4) << '\n';
        out().flush();
        return 0;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

int pauses(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("pauses"));
    try {
        const std::vector<float> s = qs::AudioSamples::load(args.front(), interruptToken());
        // The vector carries no rate of its own, so the rate goes with it; a wrong one would skew
        // the printed times.
        const auto found = qs::CutCandidates::silences(s, qs::AudioSamples::kSampleRate);
        for (const auto &p : found)
            out() << "pause " << QString::number(p.start, 'f', 2) << ' ' << QString::number(p.duration, 'f', 2) << '\n';
        out() << found.size() << " pauses\n";
        out().flush();
        return 0;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

int wer(const QStringList &args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("wer"));
    // Both texts are reduced to strict word keys first, so the comparison is between keys and not
    // raw spellings. The reference comes first, and swapping the two would exchange deletions and
    // insertions. By the usual definition, one substitution and one deletion against ten reference
    // words give a rate of 0.2000.
    const auto r = qs::WordErrorRate::between(qs::HinglishText::strictWords(args[0]),
                                              qs::HinglishText::strictWords(args[1]));
    out() << "substitutions " << r.substitutions << '\n'
          << "deletions " << r.deletions << '\n'
          << "insertions " << r.insertions << '\n'
          << "reference " << r.referenceCount << '\n'
          << "rate " << QString::number(r.rate(), 'f', 4) << '\n';
    out().flush();
    return 0;
}

int modelStatus(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("model-status"));
    const QString &model = args.front();
    // The error is built only to be printed in the common form; nothing is thrown.
    if (!qs::WhisperModels::isKnown(model))
        return failed(qs::UnknownModelError(model));
    const qs::speech::WhisperBackend backend;
    const bool downloaded = qs::WhisperModels::isDownloaded(backend.repository(), model);
    // The status is 0 for both answers, so a script has to read the first line. model-download
    // differs: it returns 1 when the model isn't there.
    out() << (downloaded ? "downloaded" : "not downloaded") << '\n'
          << "folder " << qs::WhisperModels::variantFolder(qs::WhisperModels::modelsFolder(), backend.repository(), model)
          << '\n';
    out().flush();
    return 0;
}

int modelDownload(const QStringList &raw)
{
    Args args(raw);
    const std::optional<QString> hub = args.option(QStringLiteral("hub"));
    if (args.malformed || args.positional.size() != 1)
        return usageError(QStringLiteral("model-download"));
    const QString model = args.positional.front();
    try {
        // Throws for an unknown name before the models folder is made or anything is fetched.
        qs::WhisperModels::requireKnown(model);
        const QString models = qs::WhisperModels::modelsFolder();
        if (!QDir().mkpath(models))
            throw qs::FileError(QStringLiteral("Couldn't create the folder “%1”.").arg(models));
        // The backend and the request are given the same hub, or both an empty URL when --hub is
        // absent.
        qs::speech::WhisperBackend backend(hub ? QUrl(*hub) : QUrl());
        qs::speech::DownloadRequest request;
        request.variant = model;
        request.downloadBase = models;
        request.hub = hub ? QUrl(*hub) : QUrl();
        request.cancel = interruptToken();
        // The lambda owns its counter, so it refers to no local variable, and mutable lets it
        // update the counter between calls. Starting at -1 makes a first value of 0 print. 0.25
        // prints, 0.28 is still tenth 2 and is skipped, and 0.35 prints again.
        request.progress = [last = -1](double f) mutable {
            // One line per tenth is enough to follow it.
            const int tenth = int(f * 10);
            if (tenth != last) {
                last = tenth;
                out() << "downloading " << QString::number(f, 'f', 2) << '\n';
                out().flush();
            }
        };
        backend.download(request);
        // The status follows what is found after the download, not merely the fact that it ended
        // without an exception.
        const bool downloaded = qs::WhisperModels::isDownloaded(backend.repository(), model);
        out() << (downloaded ? "downloaded" : "not downloaded") << '\n';
        out().flush();
        return downloaded ? 0 : 1;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

QString stageName(const qs::TranscriptionStage &stage)
{
    using Kind = qs::TranscriptionStage::Kind;
    // With no default case, a compiler can warn when a new Kind is missing here. Such a value
    // would fall through to the empty string.
    switch (stage.kind) {
    case Kind::downloading: return QStringLiteral("downloading");
    case Kind::loadingModel: return QStringLiteral("loadingModel");
    case Kind::transcribing: return QStringLiteral("transcribing");
    case Kind::findingBoard: return QStringLiteral("findingBoard");
    case Kind::writingNotes: return QStringLiteral("writingNotes");
    case Kind::cuttingReels: return QStringLiteral("cuttingReels");
    }
    return {};
}

// Prints each stage once, and a fraction only when it reaches a new tenth (or the end).
qs::StageProgress stagePrinter()
{
    struct State {
        std::mutex mutex;
        QString last;
    };
    // The callback may be copied and outlives this function, so the state is shared: all copies
    // compare against the same last line. The mutex allows calls from several threads.
    auto state = std::make_shared<State>();
    return [state](const qs::TranscriptionStage &stage) {
        QString line = stageName(stage);
        // Rounded down, not to the nearest: 0.37 shows as 0.3 and 0.99 as 0.9, so 1.0 appears only
        // when the fraction reaches the end.
        if (stage.hasFraction())
            line += QLatin1Char(' ') + QString::number(std::floor(stage.fraction * 10) / 10, 'f', 1);
        std::lock_guard lock(state->mutex);
        // Only the line before is compared, so a stage that comes back after a different one is
        // printed again. The lock is held through the printing, which keeps lines whole and in
        // order.
        if (line == state->last)
            return;
        state->last = line;
        out() << "stage " << line << '\n';
        out().flush();
    };
}

int transcribe(const QStringList &raw)
{
    Args args(raw);
    const std::optional<QString> model = args.option(QStringLiteral("model"));
    const std::optional<QString> hub = args.option(QStringLiteral("hub"));
    // --model is required here, though its form is that of an option; --hub may be left out.
    if (args.malformed || !model || args.positional.size() != 1)
        return usageError(QStringLiteral("transcribe"));
    const QString folder = args.positional.front();
    try {
        const QUrl hubUrl = hub ? QUrl(*hub) : QUrl();
        qs::WhisperService service(std::make_shared<qs::speech::WhisperBackend>(hubUrl),
                                   QString::fromLatin1(qs::WhisperModels::kSmall), hubUrl);
        const qs::Transcript transcript = service.transcribe(QDir(folder).filePath(QStringLiteral("original.mov")),
                                                             *model, stagePrinter(), interruptToken());
        // Reached only once the transcription has returned, so a cancelled or failed run doesn't
        // get as far as writing a transcript.
        transcript.write(folder);
        // A transcript without Hinglish words counts as 0 words and is not an error.
        const auto words = transcript.wordsFor(qs::CaptionScript::hinglish).value_or(QList<qs::TranscriptWord>{});
        out() << "wrote " << qs::Transcript::fileName << ": " << words.size() << " words, "
              << transcript.pauses.size() << " pauses\n";
        out().flush();
        return 0;
    } catch (const qs::Cancelled &) {
        err() << "cancelled\n";
        err().flush();
        return 130;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

// These objects are built during static initialisation. Each holds the command word, its argument
// pattern, a summary, the kind of application and the handler.
const Registration r1{{"romanise", "TEXT", "Hinglish spelling and word keys of a text", AppKind::Core, romanise}};
const Registration r2{{"scripts", "WORD...", "Hinglish and Hindi caption spellings of words", AppKind::Core, scripts}};
const Registration r3{{"samples", "MOVIE", "reads a movie's sound as 16 kHz mono samples", AppKind::Core, samples}};
const Registration r4{{"pauses", "MOVIE", "lists the long silences of a movie's sound", AppKind::Core, pauses}};
const Registration r5{{"wer", "REF HYP", "word error rate of a transcribed text against a reference",
                       AppKind::Core, wer}};
const Registration r6{{"model-status", "MODEL", "whether a speech model is downloaded", AppKind::Core, modelStatus}};
const Registration r7{{"model-download", "MODEL [--hub URL]", "downloads a speech model into the models folder",
                       AppKind::Core, modelDownload}};
const Registration r8{{"transcribe", "FOLDER --model MODEL [--hub URL]",
                       "transcribes a lecture folder's original.mov into transcript.json", AppKind::Core, transcribe}};

} // namespace
