/*
 * Finds what a cut could drop along two separate paths, one over word texts and one over audio
 * samples. Each text is reduced to a strict-word key and looked up in a fixed set, neighbouring
 * keys then settle the ambiguous cases, and markFillers carries the flags back to the words by
 * index. Samples are split into short frames whose loudness yields a threshold fitted to the
 * recording, and long enough runs below it become pauses. The paths share no state; the word sets
 * are static tables built on first use.
 */
#include "transcription/cut_candidates.h"

#include "transcription/hinglish_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qs::CutCandidates {

namespace {

constexpr double kFrameSeconds = 0.05;
// An RMS level. It keeps the threshold above zero when the quiet frames are pure digital silence,
// since no level could be less than 0.
constexpr float kFloorThreshold = 0.003f;

using WordSet = std::unordered_set<QString>;

QStringList listOf(std::initializer_list<const char16_t *> words)
{
    QStringList list;
    for (const char16_t *w : words)
        list.append(QString::fromUtf16(w));
    return list;
}

// Keys are composed (NFC), so the members are too.
WordSet setOf(const QStringList &words)
{
    WordSet set;
    for (const QString &w : words)
        set.insert(w.normalized(QString::NormalizationForm_C));
    return set;
}

const WordSet &fillers()
{
    static const WordSet set = setOf(fillerWords());
    return set;
}

// After these words "matlab" means "meaning".
const WordSet &beforeMeaning()
{
    static const WordSet set = setOf(listOf({
        u"ka", u"ke", u"ki", u"iska", u"uska", u"iske", u"uske", u"inka", u"unka", u"kya", u"koi",
        u"का", u"के", u"की", u"इसका", u"उसका", u"इसके", u"उसके", u"इनका", u"उनका", u"क्या", u"कोई",
    }));
    return set;
}

// Before these words "matlab" means "meaning".
const WordSet &afterMeaning()
{
    static const WordSet set = setOf(listOf({
        u"hai", u"hota", u"kya", u"samajh", u"nikalta", u"है", u"होता", u"क्या", u"समझ", u"निकलता",
    }));
    return set;
}

bool isMatlab(const QString &key) { return key == QLatin1String("matlab") || key == u"मतलब"; }

} // namespace

const QStringList &fillerWords()
{
    // The anusvara and candrabindu spellings are both listed because composing to NFC does not
    // merge them, so they give different keys.
    static const QStringList words = listOf({
        u"um", u"umm", u"ummm", u"uh", u"uhh", u"hmm", u"matlab", u"toh", u"haan", u"basically", u"so",
        u"मतलब", u"तो", u"हां", u"हाँ", u"बेसिकली", u"सो", u"अम्म", u"उम्म", u"हम्म",
    });
    return words;
}

// "Um," gives "um". A text of punctuation alone gives an empty key, which matches no set.
QString key(const QString &text) { return HinglishText::strictWords(text).join(QLatin1Char(' ')); }

std::vector<bool> fillerFlags(const QStringList &texts)
{
    const qsizetype n = texts.size();
    QStringList keys;
    keys.reserve(n);
    for (const QString &t : texts)
        keys.append(key(t));

    std::vector<bool> flags(size_t(n), false);
    for (qsizetype i = 0; i < n; ++i) {
        if (!fillers().contains(keys[i]))
            continue;
        // Only the directly adjacent keys decide: "iska matlab hai" keeps the word because it
        // means "meaning" there, while "matlab" between two unrelated words is flagged.
        if (isMatlab(keys[i])) {
            const bool meaningBefore = i > 0 && beforeMeaning().contains(keys[i - 1]);
            const bool meaningAfter = i + 1 < n && afterMeaning().contains(keys[i + 1]);
            if (meaningBefore || meaningAfter)
                continue;
        }
        flags[size_t(i)] = true;
    }
    // Neither half is a filler by itself, so the pair needs its own pass. The signed n lets an
    // empty list skip the loop.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const bool youKnow = keys[i] == QLatin1String("you") && keys[i + 1] == QLatin1String("know");
        const bool devanagariYouKnow = keys[i] == u"यू" && keys[i + 1] == u"नो";
        if (youKnow || devanagariYouKnow)
            flags[size_t(i)] = flags[size_t(i + 1)] = true;
    }
    return flags;
}

std::vector<Silence> silences(const std::vector<float> &samples, int sampleRate)
{
    // Rates below 20 would truncate to a frame of 0 samples and divide by zero below.
    const size_t frameLength = std::max<size_t>(1, size_t(double(sampleRate) * kFrameSeconds));
    std::vector<Silence> result;
    // From here on there is at least one whole frame, so the percentile lookups stay in range. A
    // partial frame at the end is ignored.
    if (samples.size() < frameLength)
        return result;

    const size_t m = samples.size() / frameLength;
    std::vector<float> levels(m);
    for (size_t f = 0; f < m; ++f) {
        float sum = 0.0f;
        const float *frame = samples.data() + f * frameLength;
        for (size_t i = 0; i < frameLength; ++i)
            sum += frame[i] * frame[i];
        levels[f] = std::sqrt(sum / float(frameLength));
    }
    std::vector<float> sorted = levels;
    // Not-a-number levels sort last, so the order stays well defined.
    std::sort(sorted.begin(), sorted.end(), [](float a, float b) { return a < b || (std::isnan(b) && !std::isnan(a)); });
    const float p10 = sorted[m / 10];
    const float p90 = sorted[(9 * m) / 10];
    // With p90 = 0.1 and p10 = 0.004 this is min(0.02, 0.012) = 0.012. In evenly loud audio 0.2 *
    // p90 lies below the usual level, so steady sound is not taken for silence.
    const float threshold = std::max(std::min(0.2f * p90, 3.0f * p10), kFloorThreshold);

    auto report = [&](size_t first, size_t count) {
        // 24 frames make 1.2 s and are reported; 23 frames make 1.15 s and are not.
        const double duration = double(count) * kFrameSeconds;
        if (duration >= minimumPause)
            result.push_back({double(first) * kFrameSeconds, duration});
    };
    size_t runStart = 0;
    size_t runLength = 0;
    for (size_t f = 0; f < m; ++f) {
        // A not-a-number level compares false here and so ends a run.
        if (levels[f] < threshold) {
            if (runLength == 0)
                runStart = f;
            ++runLength;
        } else if (runLength > 0) {
            report(runStart, runLength);
            runLength = 0;
        }
    }
    // A silence that lasts to the end has no louder frame after it to trigger the report.
    if (runLength > 0)
        report(runStart, runLength);
    return result;
}

QList<TranscriptWord> markFillers(QList<TranscriptWord> words)
{
    QStringList texts;
    texts.reserve(words.size());
    for (const TranscriptWord &w : words)
        texts.append(w.text);
    const std::vector<bool> flags = fillerFlags(texts);
    for (qsizetype i = 0; i < words.size(); ++i)
        if (flags[size_t(i)])
            words[i].isFiller = true;
    return words;
}

QList<TranscriptPause> pauses(const std::vector<float> &samples, int sampleRate)
{
    QList<TranscriptPause> list;
    for (const Silence &s : silences(samples, sampleRate))
        list.append({s.start, s.duration});
    return list;
}

} // namespace qs::CutCandidates
