#include "command.h"

#include "transcription/accuracy.h"
#include "transcription/audio_samples.h"
#include "transcription/caption_scripts.h"
#include "transcription/cut_candidates.h"
#include "transcription/hinglish_text.h"
#include "transcription/whisper_service_error.h"

#include <exception>

namespace {

using namespace qsdev;

int failed(const std::exception &e)
{
    if (const auto *q = dynamic_cast<const qs::QsError *>(&e))
        err() << q->message() << '\n';
    else
        err() << e.what() << '\n';
    err().flush();
    return 1;
}

int romanise(const QStringList &args)
{
    if (args.isEmpty())
        return usageError(QStringLiteral("romanise"));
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
        for (float v : s)
            peak = std::max(peak, std::abs(v));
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

const Registration r1{{"romanise", "TEXT", "Hinglish spelling and word keys of a text", AppKind::Core, romanise}};
const Registration r2{{"scripts", "WORD...", "Hinglish and Hindi caption spellings of words", AppKind::Core, scripts}};
const Registration r3{{"samples", "MOVIE", "reads a movie's sound as 16 kHz mono samples", AppKind::Core, samples}};
const Registration r4{{"pauses", "MOVIE", "lists the long silences of a movie's sound", AppKind::Core, pauses}};
const Registration r5{{"wer", "REF HYP", "word error rate of a transcribed text against a reference",
                       AppKind::Core, wer}};

} // namespace
