/*
 * Reduces transcript words to comparable keys and sorts out those that say something about a
 * topic. content() runs the whole chain: key() lower-cases and trims, the result is composed, and
 * then length, stop words, control characters and letters are tested in turn. The stop words come
 * from one embedded text, split and composed on first use. Both sides of that lookup must be in
 * the same composed form, or equal-looking Hindi words would miss each other.
 */
#include "notes/words.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace qs {

namespace {

// English, Hinglish and Hindi words too common to tell topics apart; one
// blank line between the groups.
constexpr char kCommonText[] = R"(the and for are but not you all any can had her was one our out has him his how its may new now old see two way who
did get let say she too use that with have this will your from they know want been good much some time very when come
here just like long make many more most over such take than them then well were what which where there these those their
would could should end start about after again also because before being between both does doing down during each few further into
off once only other own same through under until while why going gonna okay yes right actually basically really thing things

hai hain tha thi the ho hoga hogi honge hona hota hoti hote hun hoon ka ki ke ko se me mein par pe aur ya bhi hi toh to
na nahi nahin mat kya kyu kyun kaise kab kahan kaun koi kuch yeh ye woh wo vo is us in un iska uska iske uske inka unka
main mai hum ham aap ap tum tu mera meri mere hamara hamare apna apni apne aapko humko hume usko isko unko inko jisko
kar karo karna karte karta karti karenge karega karke kiya kiye gaya gayi gaye jata jati jate jayega jaata raha rahe rahi
liya liye lete leta lenge lena dete deta denge dena diya diye wala wale wali sab sabse bahut bohot thoda zyada kam ek do
teen phir fir ab abhi jab tab agar magar lekin kyunki isliye matlab matalab haan han achha accha theek thik chalo dekho
dekhte dekhenge dekhna dekhne parta parna namaste bachon bacchon bacho students class today agle agla agli humein har samjho samajh baat cheez cheezon tarah saath liye baad pehle upar neeche andar bahar yahan wahan aise waise
jaise jo jis jin unhe inhe sakte sakta sakti chahiye padega padta milega milta dekh bol bolte kehte aaj kal

है हैं था थी थे हो होगा होगी होंगे होना होता होती होते हूँ का की के को से में पर पे और या भी ही तो ना नहीं मत क्या क्यों
कैसे कब कहाँ कौन कोई कुछ यह ये वह वो इस उस इन उन इसका उसका इसके उसके मैं हम आप तुम तू मेरा मेरी मेरे हमारा हमारे अपना
अपनी अपने आपको हमको हमें उसको इसको कर करो करना करते करता करती करेंगे करेगा करके किया किए गया गई गए जाता जाती जाते जाएगा
रहा रहे रही लिया लिए लेते लेता लेंगे लेना देते देता देंगे देना दिया दिए वाला वाले वाली सब सबसे बहुत थोड़ा ज्यादा कम एक दो
तीन फिर अब अभी जब तब अगर मगर लेकिन क्योंकि इसलिए मतलब हाँ हां अच्छा ठीक चलो देखो देखते देखेंगे नमस्ते बच्चों अगले अगला अगली हर समझो समझ बात चीज़ चीज
तरह साथ बाद पहले ऊपर नीचे अंदर बाहर यहाँ वहाँ ऐसे वैसे जैसे जो जिस जिन सकते सकता सकती चाहिए पड़ेगा मिलेगा देख बोल आज कल)";

// Takes punctuation, symbols and space separators by Unicode category, which includes the Hindi
// danda. Combining marks are not among them, so a vowel sign at the end of a Hindi word stays.
bool isStripped(char32_t c)
{
    // A tab is a control character to Unicode, not a space separator, so the mask below would miss
    // it.
    if (c == U'\t')
        return true;
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_P_MASK | U_GC_S_MASK | U_GC_ZS_MASK)) != 0;
}

QString lowerCased(const QString &text)
{
    if (text.isEmpty())
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // Lower-casing can lengthen a text; eight spare units spare most words a second pass.
    QString out(text.size() + 8, Qt::Uninitialized);
    int32_t length = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), source,
                                  int32_t(text.size()), "", &status);
    // On overflow ICU returns the length it needs: 20 units that grow to 40 don't fit in 28, so
    // the buffer becomes 40. The status must be reset first, because ICU functions do nothing when
    // handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(length);
        length = u_strToLower(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), source,
                              int32_t(text.size()), "", &status);
    }
    if (U_FAILURE(status))
        return text.toLower();
    out.resize(length);
    return out;
}

// Lets content() accept shorter words in this script; one code point from the block is enough.
bool hasDevanagari(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (c >= 0x0900 && c <= 0x097F)
            return true;
    return false;
}

} // namespace

QByteArray Words::commonText()
{
    // The array's closing zero byte is left out.
    return QByteArray(kCommonText, int(sizeof kCommonText) - 1);
}

const QSet<QString> &Words::common()
{
    // Built once; a function-local static is safe when threads race to it.
    static const QSet<QString> set = [] {
        // Line breaks and blank lines split like spaces, and repeated words collapse in the set.
        // Entries are composed but not lower-cased or trimmed, so a new one must be written in
        // lower case without outer punctuation to match a key.
        QSet<QString> words;
        const QString text = QString::fromUtf8(commonText());
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            words.insert(word.normalized(QString::NormalizationForm_C));
        return words;
    }();
    return set;
}

QString Words::key(const QString &word)
{
    // Whole code points, not UTF-16 units, so that a symbol stored as a surrogate pair is
    // recognised and stripped in one piece.
    const QList<uint> points = lowerCased(word).toUcs4();
    qsizetype first = 0;
    qsizetype last = points.size();
    while (first < last && isStripped(points[first]))
        ++first;
    // Only the ends are trimmed: "Newton's," becomes "newton's". A word of nothing but punctuation
    // ends with first equal to last and gives an empty key.
    while (last > first && isStripped(points[last - 1]))
        --last;
    const QList<uint> kept = points.mid(first, last - first);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size());
}

qsizetype Words::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start closes one character, so की counts as 1 though it has two code
    // points, and an empty text gives 0.
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

std::optional<QString> Words::content(const QString &word)
{
    const QString k = key(word).normalized(QString::NormalizationForm_C);
    if (k.isEmpty())
        return std::nullopt;
    const qsizetype length = characterCount(k);
    // Three characters are needed, or two with Devanagari: "pH" is refused, while बल passes.
    if (!(length > 2 || (length > 1 && hasDevanagari(k))))
        return std::nullopt;
    if (common().contains(k))
        return std::nullopt;
    // Control characters are no part of a spoken word (a decoder can emit the raw bytes).
    for (const char32_t c : k.toUcs4())
        if (u_charType(UChar32(c)) == U_CONTROL_CHAR)
            return std::nullopt;
    // A letter: the first code point of some character is alphabetic.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, k);
    bool letter = false;
    // Visits the start of each character until a letter turns up: "2024" has none and is refused,
    // "h2o" passes at once.
    for (qsizetype at = 0; !letter && at >= 0 && at < k.size(); at = finder.toNextBoundary()) {
        const QChar unit = k.at(at);
        // A letter beyond the 16-bit range takes two units, which must be joined before its
        // property can be looked up.
        const char32_t c = unit.isHighSurrogate() && at + 1 < k.size()
            ? QChar::surrogateToUcs4(unit, k.at(at + 1))
            : char32_t(unit.unicode());
        letter = u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC);
    }
    if (!letter)
        return std::nullopt;
    return k;
}

} // namespace qs
