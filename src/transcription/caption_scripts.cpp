/*
 * Rewrites single caption words from Devanagari into Latin letters, either entirely (hinglish) or
 * for technical terms only (hindi). Both split the punctuation off a word, look its core up under
 * a normalised key and put the punctuation back round the replacement. The two constant lists are
 * turned into string pairs and then into hash tables, each once on first use, and are only read
 * after that.
 */
#include "transcription/caption_scripts.h"

#include "transcription/hinglish_text.h"

#include <unicode/uchar.h>

#include <unordered_map>

namespace qs::CaptionScripts {

namespace {

constexpr char32_t kDanda = 0x0964;
constexpr char32_t kDoubleDanda = 0x0965;

// One table entry: the Devanagari spelling and the Latin text that replaces it. Spellings that
// differ by a nukta need an entry each, because normalisedKey keeps that sign.
struct Pair {
    const char16_t *from;
    const char16_t *to;
};

// Devanagari spellings of technical terms and the English word written instead.
constexpr Pair kTechnicalWords[] = {
    {u"रिकर्शन", u"recursion"}, {u"रिकर्सन", u"recursion"}, {u"रीकर्शन", u"recursion"}, {u"रिकर्सिव", u"recursive"},
    {u"ऐरे", u"array"}, {u"एरे", u"array"}, {u"अरै", u"array"}, {u"फंक्शन", u"function"},
    {u"फ़ंक्शन", u"function"}, {u"लूप", u"loop"}, {u"वेरिएबल", u"variable"}, {u"वैरिएबल", u"variable"},
    {u"पॉइंटर", u"pointer"}, {u"स्टैक", u"stack"}, {u"क्यू", u"queue"}, {u"ट्री", u"tree"},
    {u"ग्राफ", u"graph"}, {u"ग्राफ़", u"graph"}, {u"नोड", u"node"}, {u"लिस्ट", u"list"},
    {u"लिंक्ड", u"linked"}, {u"सॉर्ट", u"sort"}, {u"सॉर्टिंग", u"sorting"}, {u"सर्च", u"search"},
    {u"बाइनरी", u"binary"}, {u"लीनियर", u"linear"}, {u"इंडेक्स", u"index"}, {u"एलिमेंट", u"element"},
    {u"स्ट्रिंग", u"string"}, {u"इंटीजर", u"integer"}, {u"बूलियन", u"boolean"}, {u"क्लास", u"class"},
    {u"ऑब्जेक्ट", u"object"}, {u"मेथड", u"method"}, {u"रिटर्न", u"return"}, {u"बेस", u"base"},
    {u"केस", u"case"}, {u"कंडीशन", u"condition"}, {u"एल्गोरिदम", u"algorithm"}, {u"एल्गोरिथम", u"algorithm"},
    {u"कॉम्प्लेक्सिटी", u"complexity"}, {u"टाइम", u"time"}, {u"स्पेस", u"space"}, {u"कोड", u"code"},
    {u"प्रोग्राम", u"program"}, {u"कंपाइलर", u"compiler"}, {u"इनपुट", u"input"}, {u"आउटपुट", u"output"},
    {u"एरर", u"error"}, {u"डेटा", u"data"}, {u"डाटा", u"data"}, {u"डेटाबेस", u"database"},
    {u"टेबल", u"table"}, {u"रो", u"row"}, {u"कॉलम", u"column"}, {u"क्वेरी", u"query"},
    {u"जॉइन", u"join"}, {u"इनर", u"inner"}, {u"आउटर", u"outer"}, {u"लेफ्ट", u"left"},
    {u"राइट", u"right"}, {u"सिलेक्ट", u"select"}, {u"सर्वर", u"server"}, {u"क्लाइंट", u"client"},
    {u"नेटवर्क", u"network"}, {u"प्रोटोकॉल", u"protocol"}, {u"फोर्स", u"force"}, {u"फ़ोर्स", u"force"},
    {u"मास", u"mass"}, {u"एक्सेलरेशन", u"acceleration"}, {u"वेलोसिटी", u"velocity"}, {u"एनर्जी", u"energy"},
    {u"मोमेंटम", u"momentum"}, {u"फ्रिक्शन", u"friction"}, {u"ग्रेविटी", u"gravity"}, {u"एंगल", u"angle"},
    {u"ट्रायंगल", u"triangle"}, {u"साइन", u"sine"}, {u"कोसाइन", u"cosine"}, {u"थीटा", u"theta"},
    {u"इक्वेशन", u"equation"}, {u"फॉर्मूला", u"formula"}, {u"डेरिवेटिव", u"derivative"}, {u"इंटीग्रल", u"integral"},
    {u"मैट्रिक्स", u"matrix"}, {u"वेक्टर", u"vector"}, {u"रिएक्शन", u"reaction"}, {u"मॉलिक्यूल", u"molecule"},
    {u"एटम", u"atom"}, {u"इलेक्ट्रॉन", u"electron"}, {u"बॉन्ड", u"bond"}, {u"एग्जांपल", u"example"},
    {u"एग्ज़ाम्पल", u"example"}, {u"कॉन्सेप्ट", u"concept"}, {u"टॉपिक", u"topic"}, {u"क्वेश्चन", u"question"},
    {u"आंसर", u"answer"}, {u"प्रॉब्लम", u"problem"}, {u"सॉल्यूशन", u"solution"}, {u"स्टेप", u"step"},
    {u"वैल्यू", u"value"}, {u"स्ट्रक्चर", u"structure"}, {u"बबल", u"bubble"}, {u"मर्ज", u"merge"},
    {u"डाउट", u"doubt"}, {u"एलेमेंट", u"element"}, {u"टॉपिक्स", u"topics"}, {u"सोर्ट", u"sort"},
    {u"सोर्टिंग", u"sorting"}, {u"एलीमेंट", u"element"}, {u"एलमेंट", u"element"}, {u"एलमंट", u"element"},
    {u"एलिमेंट्स", u"elements"}, {u"एलीमेंट्स", u"elements"}, {u"एलमेंट्स", u"elements"}, {u"एलमंट्स", u"elements"},
    {u"स्वैप", u"swap"}, {u"स्वाप", u"swap"}, {u"कंपेयर", u"compare"}, {u"कंपेर", u"compare"},
    {u"कम्पेयर", u"compare"}, {u"कंपेरिजन", u"comparison"}, {u"कंपेरिजंस", u"comparisons"}, {u"कंपेरिसंस", u"comparisons"},
    {u"कंपलेक्सिटी", u"complexity"}, {u"कामप्लेक्सिटी", u"complexity"}, {u"लिनियर", u"linear"}, {u"लिनेर", u"linear"},
    {u"वर्स्ट", u"worst"}, {u"बेस्ट", u"best"}, {u"एवरेज", u"average"}, {u"स्क्वेयर", u"square"},
    {u"स्क्वायर", u"square"}, {u"एडजेसेंट", u"adjacent"}, {u"एजेसेंट", u"adjacent"}, {u"अजेसंट", u"adjacent"},
};

// Frequent Hindi words and their usual Hinglish spelling.
constexpr Pair kCommonWords[] = {
    {u"है", u"hai"}, {u"हैं", u"hain"}, {u"हूँ", u"hoon"}, {u"हो", u"ho"},
    {u"था", u"tha"}, {u"थी", u"thi"}, {u"थे", u"the"}, {u"में", u"mein"},
    {u"मैं", u"main"}, {u"हम", u"hum"}, {u"हमें", u"humein"}, {u"हमारा", u"humara"},
    {u"हमारे", u"humare"}, {u"आप", u"aap"}, {u"आपको", u"aapko"}, {u"तुम", u"tum"},
    {u"यह", u"yeh"}, {u"ये", u"ye"}, {u"वह", u"woh"}, {u"वो", u"wo"},
    {u"और", u"aur"}, {u"या", u"ya"}, {u"कि", u"ki"}, {u"की", u"ki"},
    {u"के", u"ke"}, {u"का", u"ka"}, {u"को", u"ko"}, {u"से", u"se"},
    {u"पर", u"par"}, {u"तो", u"toh"}, {u"भी", u"bhi"}, {u"ही", u"hi"},
    {u"न", u"na"}, {u"ना", u"na"}, {u"नहीं", u"nahi"}, {u"हाँ", u"haan"},
    {u"जी", u"ji"}, {u"क्या", u"kya"}, {u"क्यों", u"kyun"}, {u"क्योंकि", u"kyunki"},
    {u"कैसे", u"kaise"}, {u"कब", u"kab"}, {u"कहाँ", u"kahan"}, {u"यहाँ", u"yahan"},
    {u"वहाँ", u"wahan"}, {u"कौन", u"kaun"}, {u"कितना", u"kitna"}, {u"लेकिन", u"lekin"},
    {u"मगर", u"magar"}, {u"फिर", u"phir"}, {u"अगर", u"agar"}, {u"जब", u"jab"},
    {u"तब", u"tab"}, {u"अब", u"ab"}, {u"बहुत", u"bahut"}, {u"अच्छा", u"achha"},
    {u"ठीक", u"theek"}, {u"मतलब", u"matlab"}, {u"चाहिए", u"chahiye"}, {u"लिए", u"liye"},
    {u"साथ", u"saath"}, {u"बाद", u"baad"}, {u"बात", u"baat"}, {u"आज", u"aaj"},
    {u"कल", u"kal"}, {u"वाला", u"wala"}, {u"वाले", u"wale"}, {u"वाली", u"wali"},
    {u"गया", u"gaya"}, {u"गई", u"gayi"}, {u"गए", u"gaye"}, {u"हुआ", u"hua"},
    {u"हुई", u"hui"}, {u"हुए", u"hue"}, {u"रहा", u"raha"}, {u"रही", u"rahi"},
    {u"रहे", u"rahe"}, {u"करेंगे", u"karenge"}, {u"पढ़ेंगे", u"padhenge"}, {u"देखेंगे", u"dekhenge"},
    {u"देखो", u"dekho"}, {u"समझो", u"samjho"}, {u"होगा", u"hoga"}, {u"होगी", u"hogi"},
    {u"होता", u"hota"}, {u"होती", u"hoti"}, {u"होते", u"hote"}, {u"ज़्यादा", u"zyada"},
    {u"ज्यादा", u"zyada"}, {u"थोड़ा", u"thoda"}, {u"कुछ", u"kuch"}, {u"सब", u"sab"},
    {u"कोई", u"koi"}, {u"एक", u"ek"}, {u"दो", u"do"}, {u"तीन", u"teen"},
    {u"अपने", u"apne"}, {u"अपना", u"apna"}, {u"इसमें", u"ismein"}, {u"उसमें", u"usmein"},
    {u"इसे", u"ise"}, {u"उसे", u"use"}, {u"इसका", u"iska"}, {u"उसका", u"uska"},
    {u"यानी", u"yaani"}, {u"सकते", u"sakte"}, {u"सकता", u"sakta"}, {u"सकती", u"sakti"},
    {u"चलो", u"chalo"}, {u"बिना", u"bina"}, {u"कभी", u"kabhi"}, {u"पहले", u"pehle"},
    {u"सिर्फ", u"sirf"}, {u"सिर्फ़", u"sirf"}, {u"काफी", u"kaafi"}, {u"काफ़ी", u"kaafi"},
    {u"चीज", u"cheez"}, {u"चीज़", u"cheez"}, {u"चीजों", u"cheezon"}, {u"चीज़ों", u"cheezon"},
    {u"फायदा", u"fayda"}, {u"फ़ायदा", u"fayda"}, {u"जरूर", u"zaroor"}, {u"ज़रूर", u"zaroor"},
};

// N is deduced from the array, so entries can be added to a table without touching a count.
template <size_t N>
WordPairs pairsOf(const Pair (&pairs)[N])
{
    WordPairs list;
    list.reserve(N);
    for (const Pair &p : pairs)
        list.emplace_back(QString::fromUtf16(p.from), QString::fromUtf16(p.to));
    return list;
}

using Table = std::unordered_map<QString, QString>;

// The keys go through normalisedKey here, so every lookup must do the same or it will miss. If two
// spellings fall on one key, emplace keeps the first.
Table tableOf(const WordPairs &pairs)
{
    Table table;
    for (const auto &[from, to] : pairs)
        table.emplace(normalisedKey(from), to);
    return table;
}

const Table &technicalWords()
{
    // Built at the first call, which C++ guarantees to happen once even with several threads. It
    // takes its pairs from a function rather than a global, so it doesn't depend on the order in
    // which globals are set up.
    static const Table table = tableOf(technicalWordPairs());
    return table;
}

const Table &commonWords()
{
    static const Table table = tableOf(commonWordPairs());
    return table;
}

// True for the Unicode punctuation categories. Devanagari vowel signs and the virama are marks,
// not punctuation, so they stay on the word. Spaces and symbols such as + are no edges either: a
// word with a space round it keeps the space in its core and matches no table entry.
bool isEdge(char32_t c)
{
    return c == kDanda || c == kDoubleDanda || (U_GET_GC_MASK(UChar32(c)) & U_GC_P_MASK) != 0;
}

// The three pieces follow one another in the word, so joining them in order gives it back.
struct Parts {
    QString before;
    QString core;
    QString after;
};

// Works on whole code points, so that isEdge never sees half of a surrogate pair. The word
// "(लूप)।" gives "(", "लूप" and ")।". Punctuation inside the core, such as a hyphen, stays there.
Parts split(const QString &word)
{
    const QList<uint> scalars = word.toUcs4();
    qsizetype first = 0;
    while (first < scalars.size() && isEdge(scalars[first]))
        ++first;
    qsizetype last = scalars.size();
    // Stopping at first keeps the ranges from overlapping. A word made only of punctuation lands
    // entirely in before, with core and after empty.
    while (last > first && isEdge(scalars[last - 1]))
        --last;
    auto text = [&](qsizetype from, qsizetype to) {
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(scalars.constData()) + from, to - from);
    };
    return {text(0, first), text(first, last), text(last, scalars.size())};
}

} // namespace

// The list lives until the program ends, so the reference may be kept. The table for lookups is
// built from this same list.
const WordPairs &technicalWordPairs()
{
    static const WordPairs pairs = pairsOf(kTechnicalWords);
    return pairs;
}

const WordPairs &commonWordPairs()
{
    static const WordPairs pairs = pairsOf(kCommonWords);
    return pairs;
}

// Makes different encodings of one spelling equal. Decomposition splits a precomposed nukta letter
// into its base letter and the sign, so both ways of typing it agree.
QString normalisedKey(const QString &text)
{
    QString key = text.normalized(QString::NormalizationForm_D);
    // Turns the candrabindu into an anusvara, as the two are often written for each other: "हाँ"
    // and "हां" get the same key and both become "haan".
    key.replace(QChar(0x0901), QChar(0x0902));
    return key;
}

// Tries the technical terms first, then the common words, and spells out by romanise only what
// neither table has. "लूप।" becomes "loop" plus the danda, and the last step makes that "loop.".
QString hinglish(const QString &word)
{
    const Parts parts = split(word);
    QString result = word;
    // A core without Devanagari, such as an English word or a number, keeps its text; only its
    // dandas are still replaced below.
    if (HinglishText::containsDevanagari(parts.core)) {
        const QString key = normalisedKey(parts.core);
        QString replacement;
        if (auto it = technicalWords().find(key); it != technicalWords().end())
            replacement = it->second;
        else if (auto common = commonWords().find(key); common != commonWords().end())
            replacement = common->second;
        else
            replacement = HinglishText::romanise(parts.core);
        result = parts.before + replacement + parts.after;
    }
    // Runs over the whole result, so words that were not looked up lose their dandas too. A double
    // danda gives one full stop, not two.
    result.replace(QChar(kDanda), QLatin1Char('.'));
    result.replace(QChar(kDoubleDanda), QLatin1Char('.'));
    return result;
}

// Changes technical terms only and leaves the dandas alone: "लूप।" becomes "loop।", while "है"
// comes back as it was. No test for Devanagari is needed, because a word in another script matches
// no key and falls through to the end.
QString hindi(const QString &word)
{
    const Parts parts = split(word);
    if (auto it = technicalWords().find(normalisedKey(parts.core)); it != technicalWords().end())
        return parts.before + it->second + parts.after;
    return word;
}

} // namespace qs::CaptionScripts
