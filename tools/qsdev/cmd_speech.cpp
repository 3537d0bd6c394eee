/*
 * Takes a speech model through a full round trip on a generated 220 Hz sine, so no recording is
 * needed. A single function runs the steps in order: optional download, engine creation, language
 * detection, transcription, then the printed segments and timings. Bad arguments give a usage
 * error, while failures in the backend or engine leave as exceptions.
 */
#include "command.h"

#include "speech/whisper_backend.h"

#include <QDir>

#include <chrono>
#include <cmath>

namespace {

using namespace qs::speech;

// Loads a variant the way the transcription service does (with --hub, after
// downloading it from that model hub) and
// decodes a synthetic tone with it, printing the language, segments and words.
int selftest(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const QString model = args.option("model").value_or(QStringLiteral("openai_whisper-small"));
    const double seconds = args.option("seconds").value_or(QStringLiteral("5")).toDouble();
    const std::optional<QString> hub = args.option("hub");
    // Written as a negated range so that NaN is refused as well. Text that isn't a number reads as
    // 0 and fails the same test.
    if (args.malformed || args.positional.size() != 1 || !(seconds > 0 && seconds <= 120))
        return qsdev::usageError(QStringLiteral("speech-selftest"));
    const QString models = QDir(args.positional[0]).absolutePath();
    auto backend = makeWhisperBackend();
    EngineConfiguration config;
    config.model = model;
    config.downloadBase = models;
    // The folder lies under the same base that the download request below is given, as
    // models/REPOSITORY/MODEL.
    config.modelFolder = QDir(models).filePath(QStringLiteral("models/%1/%2").arg(backend->repository(), model));
    config.tokenizerFolder = models;
    if (hub) {
        DownloadRequest request;
        request.variant = model;
        request.downloadBase = models;
        request.hub = QUrl(*hub);
        request.cancel = qsdev::interruptToken();
        int shown = -1;
        request.progress = [&](double f) {
            // Prints once per tenth: 0.375 is 37 percent, tenth 3, and prints; 0.395 is still
            // tenth 3 and stays silent; 0.425 prints 42%. Starting at -1 lets the first call
            // print. The lambda holds a reference to shown, so it must not be called after this
            // block ends.
            if (int(f * 100) / 10 != shown) {
                shown = int(f * 100) / 10;
                qsdev::out() << QStringLiteral("downloading %1%\n").arg(int(f * 100));
                qsdev::out().flush();
            }
        };
        backend->download(request);
    }
    const auto t0 = std::chrono::steady_clock::now();
    auto engine = backend->create(config);
    const auto t1 = std::chrono::steady_clock::now();
    // The length depends on the engine's own rate, so the engine has to exist first. At 16000
    // samples a second, 5 seconds would be 80000 samples.
    std::vector<float> samples(size_t(seconds * engine->sampleRate()));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(2 * M_PI * 220.0 * double(i) / engine->sampleRate()));
    // The detected language is only printed; the decoding below is fixed to English. The
    // detection's time counts towards the decode figure, as t1 was taken before it.
    qsdev::out() << "language: " << engine->detectLanguage(samples) << '\n';
    DecodingOptions options;
    options.language = QStringLiteral("en");
    const qs::CancelToken interrupt = qsdev::interruptToken();
    const auto outcomes = engine->transcribe({samples}, options, [&](const DecodingProgress &) -> std::optional<bool> {
        if (interrupt.isCancelled())
            return false;
        return std::nullopt;
    });
    const auto t2 = std::chrono::steady_clock::now();
    // Comes before the outcomes are read, so an interrupted run ends as a cancellation and prints
    // no partial result.
    interrupt.throwIfCancelled();
    // The batch holds one clip, so there is one outcome to read. A failure is stored in it, not
    // thrown, and is rethrown here to end the command like any other error.
    if (const auto *error = std::get_if<std::exception_ptr>(&outcomes.at(0)))
        std::rethrow_exception(*error);
    for (const auto &result : std::get<std::vector<TranscriptionResult>>(outcomes.at(0)))
        for (const auto &segment : result.segments) {
            qsdev::out() << QStringLiteral("[%1 - %2] %3\n").arg(segment.start, 0, 'f', 2).arg(segment.end, 0, 'f', 2).arg(segment.text);
            // Word timings are optional; without them only the segment's line is printed.
            for (const auto &w : segment.words.value_or(std::vector<WordTiming>{}))
                qsdev::out() << QStringLiteral("    %1 - %2  p=%3  %4\n")
                                    .arg(w.start, 0, 'f', 2)
                                    .arg(w.end, 0, 'f', 2)
                                    .arg(w.probability, 0, 'f', 3)
                                    .arg(w.word);
        }
    qsdev::out() << QStringLiteral("load %1 ms, decode %2 ms\n")
                        .arg(std::chrono::duration_cast<std::chrono::milliseconds>(t1 - t0).count())
                        .arg(std::chrono::duration_cast<std::chrono::milliseconds>(t2 - t1).count());
    return 0;
}

const qsdev::Registration r1{{QStringLiteral("speech-selftest"), QStringLiteral("MODELS_FOLDER [--model ID] [--seconds N] [--hub URL]"),
                              QStringLiteral("loads a speech model (downloading it first from --hub) and decodes a test tone with word timings"),
                              qsdev::AppKind::Core, selftest}};

} // namespace
