/*
 * Holds a transcript as timed word lists keyed by script plus one shared list of pauses, and
 * converts it to and from JSON, into subtitle text and into paragraphs. Bytes and files both pass
 * through fromObject, which yields a whole transcript or nothing. The subtitle and paragraph
 * builders each walk one script's words in list order and use the same sentence-end test, but only
 * paragraphs weave in the pauses. TranscriptSource puts a read-once cache in front of the file.
 */
#include "library/transcript.h"

#include "library/grapheme.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {
namespace {

// The four kMax limits decide in srt() whether a word may join the open cue; a word that exceeds
// one of them starts a new cue.
constexpr int kMaxCueWords = 8;
constexpr qsizetype kMaxCueCharacters = 42;
constexpr double kMaxCueGap = 0.6;
constexpr double kMaxCueSpan = 5.0;
constexpr double kMinCueLength = 0.4;
// The part of each pause that cutSavings() treats as staying in the recording.
constexpr double kKeptPauseSeconds = 0.3;

// A line break inside a word would end the cue's text early and break the file.
QString cueText(const QString &word)
{
    QString text = word;
    // Replaced before the single characters, so that a CR LF pair becomes one space and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(u'\u0085'), QChar(u'\u2028'), QChar(u'\u2029'), QChar(u'\v'),
                    QChar(u'\f')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

QJsonObject encodeWord(const TranscriptWord &w)
{
    return QJsonObject{{QStringLiteral("text"), w.text},
                       {QStringLiteral("start"), json::number(w.start)},
                       {QStringLiteral("end"), json::number(w.end)},
                       {QStringLiteral("isFiller"), w.isFiller}};
}

// A QsError raised here is caught in fromObject, so one bad word discards the whole transcript and
// not just itself. The keys must stay the same as in encodeWord.
TranscriptWord decodeWord(const QJsonObject &o)
{
    return TranscriptWord{json::requireString(o, QStringLiteral("text")),
                          json::requireNumber(o, QStringLiteral("start")),
                          json::requireNumber(o, QStringLiteral("end")),
                          json::requireBool(o, QStringLiteral("isFiller"))};
}

} // namespace

Transcript::Transcript(QString model, const std::map<CaptionScript, QList<TranscriptWord>> &byScript,
                       QList<TranscriptPause> pauses)
    : model(std::move(model)), pauses(std::move(pauses))
{
    for (const auto &[script, list] : byScript)
        words[rawValue(script)] = list;
}

QByteArray Transcript::encode() const
{
    QJsonObject byScript;
    for (const auto &[key, list] : words) {
        QJsonArray array;
        for (const TranscriptWord &w : list)
            array.append(encodeWord(w));
        byScript.insert(key, array);
    }
    QJsonArray pauseArray;
    for (const TranscriptPause &p : pauses)
        pauseArray.append(QJsonObject{{QStringLiteral("start"), json::number(p.start)},
                                      {QStringLiteral("duration"), json::number(p.duration)}});
    const QJsonObject doc{{QStringLiteral("version"), version},
                          {QStringLiteral("model"), model},
                          {QStringLiteral("words"), byScript},
                          {QStringLiteral("pauses"), pauseArray}};
    return json::encode(doc, json::Style::Compact);
}

namespace {

std::optional<Transcript> fromObject(const QJsonObject &doc)
{
    try {
        Transcript t;
        t.version = json::requireInt(doc, QStringLiteral("version"));
        t.model = json::requireString(doc, QStringLiteral("model"));
        const QJsonObject byScript = json::requireObject(doc, QStringLiteral("words"));
        // Keys are taken as they come, without checking them against CaptionScript, so lists under
        // other keys survive a decode and encode round trip.
        for (auto it = byScript.begin(); it != byScript.end(); ++it) {
            const QJsonArray array = json::requireArray(byScript, it.key());
            QList<TranscriptWord> list;
            list.reserve(array.size());
            for (qsizetype i = 0; i < array.size(); ++i)
                list.append(decodeWord(json::objectAt(array, i)));
            t.words[it.key()] = list;
        }
        const QJsonArray pauseArray = json::requireArray(doc, QStringLiteral("pauses"));
        for (qsizetype i = 0; i < pauseArray.size(); ++i) {
            const QJsonObject p = json::objectAt(pauseArray, i);
            t.pauses.append(TranscriptPause{json::requireNumber(p, QStringLiteral("start")),
                                            json::requireNumber(p, QStringLiteral("duration"))});
        }
        return t;
    } catch (const QsError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<Transcript> Transcript::decode(const QByteArray &data)
{
    // The parse runs before fromObject is entered, outside that function's own try block, so its
    // errors need catching here.
    try {
        return fromObject(json::parseObject(data));
    } catch (const QsError &) {
        return std::nullopt;
    }
}

std::optional<Transcript> Transcript::read(const QString &folder)
{
    const auto object = json::readObjectFile(QDir(folder).filePath(fileName));
    if (!object)
        return std::nullopt;
    return fromObject(*object);
}

const std::optional<Transcript> &TranscriptSource::transcript() const
{
    // Concurrent first callers wait for a single read. An empty result is cached as well, so a
    // transcript written to the folder later is not picked up by this object.
    std::call_once(once_, [this] { transcript_ = Transcript::read(folder_); });
    return transcript_;
}

void Transcript::write(const QString &folder) const
{
    const QByteArray data = encode();
    writeFileAtomically(QDir(folder).filePath(fileName), data);
}

// Nothing means the script has no entry, which differs from an entry with an empty list:
// paragraphs() can still show pauses for the latter.
std::optional<QList<TranscriptWord>> Transcript::wordsFor(CaptionScript script) const
{
    const auto it = words.find(rawValue(script));
    if (it == words.end())
        return std::nullopt;
    return it->second;
}

void Transcript::setWords(const QList<TranscriptWord> &list, CaptionScript script) { words[rawValue(script)] = list; }

// True also when there are no scripts at all; pauses do not count as content.
bool Transcript::isEmpty() const
{
    return std::all_of(words.begin(), words.end(), [](const auto &entry) { return entry.second.isEmpty(); });
}

bool Transcript::endsSentence(const QString &text)
{
    // U+0964 is the danda, the full stop of Devanagari text.
    return lastGraphemeIsOneOf(text, {u'.', u'?', u'!', u'\u0964'});
}

QString Transcript::timestamp(double seconds)
{
    // Not-a-number counts as 0 too; anything beyond a million hours is held there.
    if (!(seconds > 0))
        seconds = 0;
    // The cap must come before the cast, since converting an out-of-range double or infinity to an
    // integer is undefined.
    seconds = std::min(seconds, 3.6e9);
    // Rounding once to whole milliseconds lets the carry reach every field: 59.9996 s becomes
    // 60000 ms and prints as 00:01:00,000. Likewise 3725.5 s is 3725500 ms, giving 1 hour, 62 - 60
    // = 2 minutes, 3725 - 3720 = 5 seconds and 500 ms.
    const qint64 ms = static_cast<qint64>(std::round(seconds * 1000.0));
    const qint64 hours = ms / 3600000;
    const qint64 minutes = ms / 60000 - hours * 60;
    const qint64 secs = ms / 1000 - (ms / 60000) * 60;
    const qint64 rest = ms % 1000;
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(secs),
                             static_cast<long long>(rest));
}

QString Transcript::srt(CaptionScript script) const
{
    const QList<TranscriptWord> list = wordsFor(script).value_or(QList<TranscriptWord>{});
    struct Cue {
        qsizetype first = 0;
        qsizetype last = 0; // inclusive
    };
    QList<QString> texts;
    texts.reserve(list.size());
    for (const TranscriptWord &w : list)
        texts.append(cueText(w.text));

    // First pass: group words greedily into cues, holding only index ranges. Times and text are
    // worked out in the second pass, because a cue's end depends on where the next one starts.
    QList<Cue> cues;
    bool open = false;
    Cue current;
    // The extra one stands for the space after each word, so adding the next word's length gives
    // the exact joined length: words of 4 and 5 characters give 5 + 5 = 10.
    qsizetype currentLength = 0; // sum of each word's length plus one
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TranscriptWord &w = list[i];
        const qsizetype length = graphemeCount(texts[i]);
        if (open) {
            // The gap is measured from the previous word's end, the span from the cue's first
            // start. With a first start of 10.0, a word ending at 15.2 opens a new cue.
            const TranscriptWord &first = list[current.first];
            const TranscriptWord &last = list[current.last];
            const qsizetype count = current.last - current.first + 1;
            // Written so that a comparison with not-a-number never stops the word.
            const bool joins = count < kMaxCueWords && length + currentLength <= kMaxCueCharacters
                && !(w.start - last.end > kMaxCueGap) && !(w.end - first.start > kMaxCueSpan)
                && !endsSentence(last.text);
            if (joins) {
                current.last = i;
                currentLength += length + 1;
                continue;
            }
            cues.append(current);
        }
        // A cue's first word is taken without any test, so a single word longer than the character
        // limit still gets a cue of its own.
        current = Cue{i, i};
        currentLength = length + 1;
        open = true;
    }
    if (open)
        cues.append(current);

    QStringList parts;
    for (qsizetype k = 0; k < cues.size(); ++k) {
        const Cue &cue = cues[k];
        const double start = list[cue.first].start;
        double end = list[cue.last].end;
        // The minimum length is applied first and the next cue's start second, so stretching a
        // short cue cannot make it overlap its successor. A cue from 2.0 to 2.1 is stretched to
        // 2.4, then cut to 2.2 if the next starts there.
        if (end < start + kMinCueLength)
            end = start + kMinCueLength;
        if (k + 1 < cues.size()) {
            const double next = list[cues[k + 1].first].start;
            if (next < end)
                end = next;
            // Reached when the next cue starts before this one; the cue then has zero length
            // instead of a negative one.
            if (end < start)
                end = start;
        }
        QStringList cueWords;
        for (qsizetype i = cue.first; i <= cue.last; ++i)
            cueWords.append(texts[i]);
        // Each block ends in a line break and the join adds another, which makes the blank line
        // between cues.
        parts.append(QString::number(k + 1) + QLatin1Char('\n') + timestamp(start) + QStringLiteral(" --> ")
                     + timestamp(end) + QLatin1Char('\n') + cueWords.join(QLatin1Char(' ')) + QLatin1Char('\n'));
    }
    return parts.join(QLatin1Char('\n'));
}

QList<TranscriptParagraph> Transcript::paragraphs(CaptionScript script) const
{
    const auto list = wordsFor(script);
    if (!list)
        return {};
    // Sorted in a copy because the cursor below only moves forward and needs the pauses in order
    // of start.
    QList<TranscriptPause> sorted = pauses;
    // Not-a-number starts go last, so the comparison stays a strict weak order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const TranscriptPause &a, const TranscriptPause &b) {
        const bool aNan = std::isnan(a.start), bNan = std::isnan(b.start);
        return aNan != bNan ? bNan : (!aNan && a.start < b.start);
    });

    QList<TranscriptParagraph> result;
    QList<TranscriptToken> tokens;
    int wordCount = 0;
    // Runs on across paragraphs and counts words and pauses alike, so no two tokens of the result
    // share an index.
    int index = 0;
    qsizetype next = 0;
    const auto close = [&] {
        if (tokens.isEmpty())
            return;
        result.append(TranscriptParagraph{static_cast<int>(result.size()), tokens.first().start, tokens});
        tokens.clear();
        wordCount = 0;
    };
    // Adds the pauses that start before limit; with note set, the paragraph ends
    // after the first of them.
    const auto addPausesBefore = [&](double limit, bool note) {
        // A not-a-number start fails this comparison, so such pauses are left out; sorted last,
        // they hold up no others. When the first pause closes a paragraph, any further ones open
        // the next.
        while (next < sorted.size() && sorted[next].start < limit) {
            tokens.append(TranscriptToken::pause(index++, sorted[next].start, sorted[next].duration));
            ++next;
            if (note) {
                close();
                note = false;
            }
        }
    };

    for (const TranscriptWord &w : *list) {
        // The word's midpoint decides the order: for a word from 1.0 to 1.4, a pause at 1.1 goes
        // before it and one at 1.3 after it. A pause ends the paragraph only once it has 8 words.
        addPausesBefore((w.start + w.end) / 2, wordCount > 7);
        tokens.append(TranscriptToken::word(index++, w.text, w.start, w.end, w.isFiller));
        ++wordCount;
        // A sentence ending at word 10 does not close the paragraph, but one ending at word 17
        // does; without any sentence end it closes at word 32.
        if (wordCount >= 14 && (endsSentence(w.text) || wordCount >= 32))
            close();
    }
    // Picks up the pauses after the last word. With an empty word list they form one paragraph of
    // their own.
    addPausesBefore(std::numeric_limits<double>::max(), wordCount > 7);
    close();
    return result;
}

double Transcript::cutSavings() const
{
    double pauseSeconds = 0;
    for (const TranscriptPause &p : pauses) {
        // A pause of 2.4 s saves 2.1 s; one of 0.2 s would give -0.1 and is skipped, so short
        // pauses never reduce the total.
        const double saved = p.duration - kKeptPauseSeconds;
        if (saved >= 0)
            pauseSeconds += saved;
    }
    double fillerSeconds = 0;
    // Fillers are counted from this one list, so a transcript without it reports pause savings
    // only.
    const auto it = words.find(rawValue(CaptionScript::hinglish));
    if (it != words.end())
        for (const TranscriptWord &w : it->second)
            if (w.isFiller)
                fillerSeconds += w.end - w.start;
    return pauseSeconds + fillerSeconds;
}

} // namespace qs
