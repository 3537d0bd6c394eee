/*
 * Turns Hindi and Hinglish text into Latin spelling and into comparable word keys. romanise
 * gathers decomposed scalars into syllables, drops the unspoken inherent vowels and joins what is
 * left. strictWords normalises, lower-cases and splits the text, and lenientWords sends each of
 * those words through romanise, the folding rules and the alias table, in that order, so that
 * differing spellings meet in one key. The lookup tables are function-local statics, built on
 * first use and not changed afterwards.
 */
#include "transcription/hinglish_text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qs::HinglishText {

namespace {

constexpr char32_t kBlockFirst = 0x0900;
constexpr char32_t kBlockLast = 0x097F;
constexpr char32_t kNukta = 0x093C;
constexpr char32_t kVirama = 0x094D;
constexpr char32_t kCandrabindu = 0x0901;
constexpr char32_t kAnusvara = 0x0902;
constexpr char32_t kVisarga = 0x0903;

bool inBlock(char32_t c) { return c >= kBlockFirst && c <= kBlockLast; }

using ScalarTable = std::unordered_map<char32_t, QString>;
using StringTable = std::unordered_map<QString, QString>;

ScalarTable makeScalarTable(std::initializer_list<std::pair<char32_t, const char *>> pairs)
{
    ScalarTable table;
    for (const auto &[scalar, latin] : pairs)
        table.emplace(scalar, QString::fromLatin1(latin));
    return table;
}

// Different letters share a spelling, such as the dental and retroflex "t", so the Latin form
// cannot be turned back into Devanagari.
const ScalarTable &consonants()
{
    static const ScalarTable table = makeScalarTable({
        {0x0915, "k"}, {0x0916, "kh"}, {0x0917, "g"}, {0x0918, "gh"}, {0x0919, "n"},
        {0x091A, "ch"}, {0x091B, "chh"}, {0x091C, "j"}, {0x091D, "jh"}, {0x091E, "n"},
        {0x091F, "t"}, {0x0920, "th"}, {0x0921, "d"}, {0x0922, "dh"}, {0x0923, "n"},
        {0x0924, "t"}, {0x0925, "th"}, {0x0926, "d"}, {0x0927, "dh"}, {0x0928, "n"},
        {0x092A, "p"}, {0x092B, "ph"}, {0x092C, "b"}, {0x092D, "bh"}, {0x092E, "m"},
        {0x092F, "y"}, {0x0930, "r"}, {0x0932, "l"}, {0x0933, "l"}, {0x0935, "v"},
        {0x0936, "sh"}, {0x0937, "sh"}, {0x0938, "s"}, {0x0939, "h"},
    });
    return table;
}

// Keyed by the base consonant, because decomposition splits a dotted letter into base and nukta.
// Only "z" and "f" differ from the plain spellings in consonants().
const ScalarTable &nuktaForms()
{
    static const ScalarTable table = makeScalarTable({
        {0x0915, "k"}, {0x0916, "kh"}, {0x0917, "g"}, {0x091C, "z"},
        {0x0921, "d"}, {0x0922, "dh"}, {0x092B, "f"},
    });
    return table;
}

const ScalarTable &independentVowels()
{
    static const ScalarTable table = makeScalarTable({
        {0x0905, "a"}, {0x0906, "aa"}, {0x0907, "i"}, {0x0908, "ee"}, {0x0909, "u"},
        {0x090A, "oo"}, {0x090B, "ri"}, {0x090D, "e"}, {0x090F, "e"}, {0x0910, "ai"},
        {0x0911, "o"}, {0x0913, "o"}, {0x0914, "au"},
    });
    return table;
}

const ScalarTable &vowelSigns()
{
    static const ScalarTable table = makeScalarTable({
        {0x093E, "aa"}, {0x093F, "i"}, {0x0940, "ee"}, {0x0941, "u"}, {0x0942, "oo"},
        {0x0943, "ri"}, {0x0945, "e"}, {0x0947, "e"}, {0x0948, "ai"}, {0x0949, "o"},
        {0x094B, "o"}, {0x094C, "au"},
    });
    return table;
}

// Used for a long vowel that ends a text of two or more syllables, so that the result ends in
// "mera" rather than "meraa".
const StringTable &finalVowels()
{
    static const StringTable table{
        {QStringLiteral("aa"), QStringLiteral("a")},
        {QStringLiteral("ee"), QStringLiteral("i")},
        {QStringLiteral("oo"), QStringLiteral("u")},
    };
    return table;
}

// Applied in this order.
const std::vector<std::pair<QString, QString>> &foldingRules()
{
    // The order shows where rules overlap: "nph" becomes "nf" because "ph" is replaced before "np"
    // is looked for; the other way round it would end as "mf".
    static const std::vector<std::pair<QString, QString>> rules{
        {QStringLiteral("aa"), QStringLiteral("a")}, {QStringLiteral("ee"), QStringLiteral("i")},
        {QStringLiteral("ii"), QStringLiteral("i")}, {QStringLiteral("oo"), QStringLiteral("u")},
        {QStringLiteral("uu"), QStringLiteral("u")}, {QStringLiteral("w"), QStringLiteral("v")},
        {QStringLiteral("ph"), QStringLiteral("f")}, {QStringLiteral("z"), QStringLiteral("j")},
        {QStringLiteral("chh"), QStringLiteral("ch")}, {QStringLiteral("cch"), QStringLiteral("ch")},
        {QStringLiteral("nb"), QStringLiteral("mb")}, {QStringLiteral("np"), QStringLiteral("mp")},
    };
    return rules;
}

// Looked up after folding, so the left-hand spellings must be in folded form: "woh" arrives as
// "voh" and becomes "vo". The result is not looked up again.
const StringTable &aliases()
{
    static const StringTable table = [] {
        StringTable t;
        const std::pair<const char *, const char *> pairs[] = {
            {"men", "me"}, {"mein", "me"}, {"he", "hai"}, {"nahin", "nahi"}, {"nhi", "nahi"},
            {"nai", "nahi"}, {"yah", "ye"}, {"yeh", "ye"}, {"voh", "vo"}, {"vah", "vo"},
            {"toh", "to"}, {"hun", "hu"}, {"ham", "hum"}, {"bahot", "bahut"}, {"bohot", "bahut"},
            {"kyon", "kyun"}, {"kyu", "kyun"},
        };
        for (const auto &[spelling, key] : pairs)
            t.emplace(QString::fromLatin1(spelling), QString::fromLatin1(key));
        return t;
    }();
    return table;
}

// One written unit, output as onset, vowel, coda. A character from outside the block is stored as
// a bare onset with no vowel.
struct Syllable {
    QString onset;
    QString vowel;
    // True while the vowel is still the unwritten "a" of a bare consonant; only such a vowel may
    // be deleted.
    bool isInherent = false;
    QString coda;
};

QString fromScalar(char32_t c) { return QString::fromUcs4(&c, 1); }

// The root locale keeps the mapping independent of the user's language; Turkish rules would turn
// "I" into a dotless letter. Lower-casing can change the length, so the length is read from the
// result.
QString lowerCased(const QString &text)
{
    icu::UnicodeString u(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    u.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar *>(u.getBuffer()), u.length());
}

bool isLetterMarkOrNumber(char32_t c)
{
    // Marks have to count as word characters, since Devanagari vowel signs and the virama are
    // marks and would otherwise split words.
    const uint32_t mask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(UChar32(c)) & mask) != 0;
}

} // namespace

bool containsDevanagari(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (inBlock(c))
            return true;
    return false;
}

// Deletion and final shortening treat the whole text as one word, which is how lenientWords calls
// it. Devanagari digits are dropped here, but strictWords has already made them ASCII for that
// caller.
QString romanise(const QString &text)
{
    // Returning early also spares purely Latin text the decomposition below, which would split
    // accented letters.
    if (!containsDevanagari(text))
        return text;

    std::vector<Syllable> syllables;
    std::optional<char32_t> lastConsonant;
    for (char32_t c : text.normalized(QString::NormalizationForm_D).toUcs4()) {
        if (auto it = consonants().find(c); it != consonants().end()) {
            // A consonant starts with the inherent "a"; a following vowel sign replaces it and a
            // virama removes it, which joins the onset to the next syllable.
            syllables.push_back({it->second, QStringLiteral("a"), true, {}});
            lastConsonant = c;
        } else if (c == kNukta && lastConsonant && nuktaForms().contains(*lastConsonant) && !syllables.empty()) {
            syllables.back().onset = nuktaForms().at(*lastConsonant);
        } else if (auto sign = vowelSigns().find(c); sign != vowelSigns().end() && !syllables.empty()) {
            syllables.back().vowel = sign->second;
            syllables.back().isInherent = false;
        } else if (c == kVirama && !syllables.empty()) {
            syllables.back().vowel.clear();
            syllables.back().isInherent = false;
        } else if (auto vowel = independentVowels().find(c); vowel != independentVowels().end()) {
            syllables.push_back({{}, vowel->second, false, {}});
        } else if ((c == kCandrabindu || c == kAnusvara) && !syllables.empty()) {
            syllables.back().coda = QStringLiteral("n");
        } else if (c == kVisarga && !syllables.empty()) {
            syllables.back().coda = QStringLiteral("h");
        } else if (inBlock(c)) {
            // Digits, dandas, avagraha and signs with nothing to attach to are dropped.
        } else {
            syllables.push_back({fromScalar(c), {}, false, {}});
        }
    }

    const size_t n = syllables.size();
    // The guard also protects the unsigned index: with no syllables, n - 1 would wrap round.
    if (n >= 2) {
        // Schwa deletion from the right; the first syllable always keeps its vowel.
        for (size_t i = n - 1; i >= 1; --i) {
            Syllable &s = syllables[i];
            if (!s.isInherent || !s.coda.isEmpty())
                continue;
            const bool last = i == n - 1;
            // Going from the right matters, because a vowel deleted on the right keeps the one
            // before it. For समझना the "jh" loses its vowel first, so "m" keeps its own and the
            // result is "samajhna"; from the left it would be "samjhana".
            const bool between = !last && !syllables[i - 1].vowel.isEmpty() && syllables[i - 1].coda.isEmpty()
                && !syllables[i + 1].vowel.isEmpty() && !syllables[i + 1].onset.isEmpty();
            if (last || between) {
                s.vowel.clear();
                s.isInherent = false;
            }
        }
        Syllable &last = syllables.back();
        if (last.coda.isEmpty())
            if (auto it = finalVowels().find(last.vowel); it != finalVowels().end())
                last.vowel = it->second;
    }

    QString result;
    for (const Syllable &s : syllables)
        result += s.onset + s.vowel + s.coda;
    return result;
}

QStringList strictWords(const QString &text)
{
    // Composing first gives canonically equal spellings the same key, which is what callers
    // comparing against NFC sets rely on.
    const QString lowered = lowerCased(text.normalized(QString::NormalizationForm_C));
    QList<uint> rebuilt;
    rebuilt.reserve(lowered.size());
    for (char32_t c : lowered.toUcs4()) {
        // Must come before the general number test, which would keep the Devanagari digit as it
        // is.
        if (c >= 0x0966 && c <= 0x096F)
            rebuilt.append(U'0' + (c - 0x0966));
        else if (c == 0x200C || c == 0x200D)
            continue;
        else if (c == 0x0964 || c == 0x0965)
            rebuilt.append(U' ');
        else if (isLetterMarkOrNumber(c))
            rebuilt.append(c);
        else if (c == 0x0027 || c == 0x2019)
            continue;
        else
            rebuilt.append(U' ');
    }
    const QString spaced = QString::fromUcs4(reinterpret_cast<const char32_t *>(rebuilt.constData()), rebuilt.size());
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList lenientWords(const QString &text)
{
    QStringList keys;
    for (const QString &word : strictWords(text)) {
        // Trace for नहीं: romanise gives "naheen", folding gives "nahin" and the alias gives
        // "nahi", the same key as for "nhi". Likewise लंबा gives "lanba" and folds to "lamba".
        QString key = romanise(word);
        for (const auto &[from, to] : foldingRules())
            key.replace(from, to);
        if (auto it = aliases().find(key); it != aliases().end())
            key = it->second;
        // Appended even when empty, as for a lone avagraha, so the keys stay in step with
        // strictWords by index.
        keys.append(key);
    }
    return keys;
}

} // namespace qs::HinglishText
