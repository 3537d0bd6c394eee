/*
 * Scores words by how often they occur and turns the counts into a heading and key points for a
 * section. write() first counts the content keys of all sections into bags, since a heading weighs
 * a word against the other sections too; heading() and keyPoints() then work from those bags.
 * keyPoints() splits the words with sentences(), scores the results and picks the best that don't
 * repeat one another. Nothing is kept between calls but the constant cue list.
 */
#include "notes/basic_notes_provider.h"

#include "library/grapheme.h"
#include "library/transcript.h"
#include "notes/words.h"
#include "platform/json.h"

#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

// Lowercases with ICU's root locale, so the result doesn't change with the user's language
// settings; Qt's own lowercasing steps in if ICU reports an error.
QString lowerCased(const QString &text)
{
    if (text.isEmpty())
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // Lowercasing can lengthen text (U+0130 becomes two code units), so the buffer has spare room
    // and is cut to the real length afterwards.
    QString out(text.size() * 3 + 4, Qt::Uninitialized);
    const int32_t length = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), source,
                                        int32_t(text.size()), "", &status);
    if (U_FAILURE(status))
        return text.toLower();
    out.resize(length);
    return out;
}

// Characters stripped from both ends of a key point. "?" and "!" are not among them, so a question
// keeps its mark.
bool isTrimmed(QChar c)
{
    return c == u' ' || c == u',' || c == u';' || c == u':' || c == u'\u0964' || c == u'.';
}

} // namespace

QJsonObject WrittenSection::toJson() const
{
    return QJsonObject{{QStringLiteral("heading"), heading},
                       {QStringLiteral("keyPoints"), QJsonArray::fromStringList(keyPoints)}};
}

// Reads the same two keys that toJson() writes, so a renamed key has to change in both.
WrittenSection WrittenSection::fromJson(const QJsonObject &object)
{
    WrittenSection section;
    section.heading = json::requireString(object, QStringLiteral("heading"));
    const QJsonArray points = json::requireArray(object, QStringLiteral("keyPoints"));
    for (qsizetype i = 0; i < points.size(); ++i)
        section.keyPoints << json::stringAt(points, i);
    return section;
}

NotesMode BasicNotesProvider::mode() const
{
    return NotesMode::basic;
}

const QStringList &BasicNotesProvider::cues()
{
    static const QStringList list = [] {
        QStringList cues{QStringLiteral("important"), QStringLiteral("remember"), QStringLiteral("definition"),
                         QStringLiteral("formula"), QStringLiteral("example"), QStringLiteral("means"),
                         QStringLiteral("called"), QStringLiteral("because"), QStringLiteral("first"),
                         QStringLiteral("rule"), QStringLiteral("note"), QStringLiteral("yaad"),
                         QStringLiteral("kehte"), QStringLiteral("kyunki"), QStringLiteral("isliye"),
                         QStringLiteral("matlab yeh"), QStringLiteral("याद"), QStringLiteral("कहते"),
                         QStringLiteral("क्योंकि"), QStringLiteral("इसलिए"), QStringLiteral("परिभाषा"),
                         QStringLiteral("उदाहरण")};
        // keyPoints() normalises its text to NFC as well; contains() compares code units, so a
        // Devanagari cue in another form could miss.
        for (QString &cue : cues)
            cue = cue.normalized(QString::NormalizationForm_C);
        return cues;
    }();
    return list;
}

int BasicNotesProvider::keyPointLimit(int candidates)
{
    // The two rules meet without a jump: 14 candidates give 3 points, 15 give 15 / 5 = 3, 20 give
    // 4, and from 30 on it stays at 6.
    return candidates <= 14 ? 3 : std::min(candidates / 5, 6);
}

std::vector<WrittenSection> BasicNotesProvider::write(const std::vector<SectionText> &sections, const QString &,
                                                      CaptionScript, const CancelToken &)
{
    // One bag per section at the same index, even if it is empty: heading() relies on bags[index]
    // being the section's own and on the bag count as the number of sections.
    std::vector<Bag> bags;
    bags.reserve(sections.size());
    for (const SectionText &section : sections) {
        Bag bag;
        for (const TranscriptWord &w : section.words)
            if (const auto key = Words::content(w.text))
                ++bag[*key];
        bags.push_back(std::move(bag));
    }
    std::vector<WrittenSection> written;
    written.reserve(sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i)
        written.push_back({heading(sections[i], bags, i), keyPoints(sections[i], bags[i])});
    return written;
}

QString BasicNotesProvider::heading(const SectionText &section, const std::vector<Bag> &bags, std::size_t index)
{
    const Bag &own = bags[index];
    const double n = double(bags.size());
    // Occurrences here, weighted down by d, the number of other sections that have the key. With 4
    // sections, a key found just here gets a factor of log(5 / 1 + 0.5) ≈ 1.70, one found in all
    // of them log(5 / 4 + 0.5) ≈ 0.56.
    const auto weight = [&](const QString &key) {
        const double tf = own.value(key, 0);
        int d = 0;
        for (std::size_t j = 0; j < bags.size(); ++j)
            if (j != index && bags[j].contains(key))
                ++d;
        return tf * std::log((n + 1.0) / (d + 1.0) + 0.5);
    };

    QHash<QString, int> firstPosition;
    for (qsizetype i = 0; i < section.words.size(); ++i)
        if (const auto key = Words::content(section.words[i].text))
            firstPosition.insert(*key, firstPosition.value(*key, int(i)));

    struct Ranked {
        QString key;
        double weight;
        int first;
    };
    std::vector<Ranked> candidates;
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        if (it.value() >= 2)
            candidates.push_back({it.key(), weight(it.key()), firstPosition.value(it.key())});
    // Equal weights go by first position, so the order never depends on the hash.
    std::sort(candidates.begin(), candidates.end(), [](const Ranked &a, const Ranked &b) {
        return a.weight != b.weight ? a.weight > b.weight : a.first < b.first;
    });

    std::vector<Ranked> taken;
    for (const Ranked &c : candidates) {
        if (taken.size() == 3)
            break;
        // Keeps "force" and "forces" from both taking a place; the higher-ranked form stays, and
        // the next candidate gets the slot.
        const bool plural = std::any_of(taken.begin(), taken.end(), [&](const Ranked &t) {
            return c.key == t.key + u's' || t.key == c.key + u's';
        });
        if (!plural)
            taken.push_back(c);
    }
    if (taken.empty())
        return QStringLiteral("Part %1").arg(index + 1);
    // Chosen by weight, but shown in the order they were first spoken.
    std::stable_sort(taken.begin(), taken.end(), [](const Ranked &a, const Ranked &b) { return a.first < b.first; });
    QStringList keys;
    for (const Ranked &t : taken)
        keys << t.key;
    return capitalised(keys.join(QStringLiteral(", ")));
}

// Splits at a pause, at closing punctuation or, failing both, by length. The length check runs
// before a word is appended, so no sentence exceeds kLongSentence words; joined together, the
// sentences give back the input in order.
std::vector<QList<TranscriptWord>> BasicNotesProvider::sentences(const QList<TranscriptWord> &words)
{
    std::vector<QList<TranscriptWord>> result;
    QList<TranscriptWord> current;
    for (const TranscriptWord &word : words) {
        if (!current.empty()) {
            if (word.start - current.back().end > kSentencePause) {
                result.push_back(std::move(current));
                current.clear();
            } else if (current.size() >= kLongSentence) {
                qsizetype comma = -1;
                for (qsizetype i = current.size() - 1; i >= 0; --i) {
                    if (lastGraphemeIsOneOf(current[i].text, {u','})) {
                        comma = i;
                        break;
                    }
                }
                // Cut after the comma when at least kEarliestCut words reach it and some follow.
                if (comma + 1 >= kEarliestCut && comma + 1 < current.size()) {
                    result.push_back(current.first(comma + 1));
                    current.remove(0, comma + 1);
                } else {
                    result.push_back(std::move(current));
                    current.clear();
                }
            }
        }
        current.push_back(word);
        if (Transcript::endsSentence(word.text)) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty())
        result.push_back(std::move(current));
    return result;
}

QStringList BasicNotesProvider::keyPoints(const SectionText &section, const Bag &bag)
{
    const auto all = sentences(section.words);
    std::vector<Candidate> candidates;
    for (std::size_t order = 0; order < all.size(); ++order) {
        std::vector<const TranscriptWord *> kept;
        for (const TranscriptWord &w : all[order])
            if (!w.isFiller)
                kept.push_back(&w);
        const std::size_t n = kept.size();
        QSet<QString> keys;
        for (const TranscriptWord *w : kept)
            if (const auto key = Words::content(w->text))
                keys.insert(*key);
        // Sentences of up to three non-filler words, or without a content word, are no candidates
        // and don't count towards the limit either.
        if (n <= 3 || keys.isEmpty())
            continue;

        QStringList texts;
        for (std::size_t i = 0; i < std::min<std::size_t>(n, kKeyPointWords); ++i)
            texts << kept[i]->text;
        QString text = texts.join(QLatin1Char(' '));
        qsizetype from = 0;
        qsizetype to = text.size();
        while (from < to && isTrimmed(text.at(from)))
            ++from;
        while (to > from && isTrimmed(text.at(to - 1)))
            --to;
        // Trimmed before the ellipsis is added, so a cut after "force," reads "force…" and not
        // "force,…".
        text = text.mid(from, to - from);
        if (n > std::size_t(kKeyPointWords))
            text += QChar(0x2026);

        double score = 0;
        // Distinct keys count once, by their frequency in the whole section; dividing by the root
        // of the length keeps long sentences from winning by size. Keys with counts 3, 1 and 1 in
        // 9 words give (1.39 + 0.69 + 0.69) / 3 ≈ 0.92.
        for (const QString &key : keys)
            score += std::log(double(bag.value(key, 0)) + 1.0);
        score /= std::sqrt(double(n));
        const QString lower = lowerCased(text).normalized(QString::NormalizationForm_C);
        // Searches the shortened text, so a cue beyond the first kKeyPointWords words adds
        // nothing; several cues raise the score once.
        if (std::any_of(cues().begin(), cues().end(), [&](const QString &cue) { return lower.contains(cue); }))
            score *= 1.3;
        if (n < 6)
            score *= 0.6;
        candidates.push_back({int(order), capitalised(text), keys, score});
    }

    const int limit = keyPointLimit(int(candidates.size()));
    // Stable, so equal scores stay in spoken order. The chosen list points into this vector, which
    // must not be changed or re-sorted from here on.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    std::vector<const Candidate *> chosen;
    for (const Candidate &c : candidates) {
        if (int(chosen.size()) >= limit)
            break;
        // Shared keys over all keys of both sentences: 4 of 6 (0.67) is a repeat, 3 of 5 (exactly
        // 0.6) still passes. Skipped sentences can leave fewer points than the limit. The sets are
        // copied because intersect() and unite() change the set they are called on.
        const bool overlaps = std::any_of(chosen.begin(), chosen.end(), [&](const Candidate *other) {
            const qsizetype both = QSet<QString>(c.words).intersect(other->words).size();
            const qsizetype either = QSet<QString>(c.words).unite(other->words).size();
            return either > 0 && double(both) / double(either) > kOverlap;
        });
        if (!overlaps)
            chosen.push_back(&c);
    }
    // Back from score order to spoken order, so the points follow the lecture.
    std::stable_sort(chosen.begin(), chosen.end(), [](const Candidate *a, const Candidate *b) { return a->order < b->order; });
    QStringList points;
    for (const Candidate *c : chosen)
        points << c->text;
    return points;
}

} // namespace qs
