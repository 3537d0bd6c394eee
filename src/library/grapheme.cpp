/*
 * Counts and cuts user-perceived characters with ICU's character break iterator. Plain ASCII text
 * takes a shortcut; other text is set on the thread's one iterator through a Breaks object, which
 * must live as long as the iterator is used. Boundaries are UTF-16 offsets and so serve directly
 * as QString positions. Where ICU fails, counting and cutting fall back to single UTF-16 units.
 */
#include "library/grapheme.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <memory>

namespace qs {
namespace {

// One character break iterator per thread; ICU iterators are not shareable.
icu::BreakIterator *characterBreaks()
{
    // Made on the thread's first call. If that fails, the null stays for the life of the thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

// Sets text on the thread's iterator; the UText must stay open while it is used.
struct Breaks {
    // Leaves it null on any failure, so callers must test it before use. The iterator is shared
    // within the thread, so a second Breaks would move the first one's iterator to another text.
    explicit Breaks(const QString &text)
    {
        UErrorCode status = U_ZERO_ERROR;
        it = characterBreaks();
        if (!it)
            return;
        // The UText refers to the string's own buffer, so text must outlive this object and stay
        // unchanged.
        ut = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
        if (U_FAILURE(status)) {
            it = nullptr;
            return;
        }
        it->setText(ut, status);
        if (U_FAILURE(status))
            it = nullptr;
    }
    ~Breaks() { utext_close(ut); }
    // A copy would close the same UText twice.
    Breaks(const Breaks &) = delete;
    Breaks &operator=(const Breaks &) = delete;

    icu::BreakIterator *it = nullptr;
    UText *ut = nullptr;
};

// Plain ASCII without a CR LF pair: every character stands alone.
bool isSimple(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // CR LF is the one pair in ASCII that forms a single cluster; a lone CR still counts as
        // simple.
        if (c >= 0x80 || (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n'))
            return false;
    }
    return true;
}

} // namespace

qsizetype graphemeCount(const QString &text)
{
    if (isSimple(text))
        return text.size();
    Breaks breaks(text);
    if (!breaks.it)
        return text.size();
    qsizetype count = 0;
    // The iterator starts at 0 and each step ends one cluster, so "e" followed by a combining
    // acute accent counts 1, not 2.
    for (int32_t at = breaks.it->next(); at != icu::BreakIterator::DONE; at = breaks.it->next())
        ++count;
    return count;
}

QString firstGrapheme(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (isSimple(text))
        return text.left(1);
    Breaks breaks(text);
    if (!breaks.it)
        return text.left(1);
    // The first boundary after position 0 is where the first cluster ends.
    const int32_t end = breaks.it->following(0);
    return text.left(end == icu::BreakIterator::DONE ? text.size() : end);
}

QString lastGrapheme(const QString &text)
{
    if (text.isEmpty())
        return {};
    if (isSimple(text))
        return text.right(1);
    Breaks breaks(text);
    if (!breaks.it)
        return text.right(1);
    // Goes to the end of the text first, so that the step back lands on the start of the last
    // cluster.
    breaks.it->last();
    const int32_t begin = breaks.it->previous();
    return text.mid(begin == icu::BreakIterator::DONE ? 0 : begin);
}

bool lastGraphemeIsOneOf(const QString &text, std::initializer_list<char16_t> characters)
{
    if (text.isEmpty())
        return false;
    // Looking at one UTF-16 unit is enough because the listed characters are all in the BMP. Most
    // words can be turned down here without the iterator.
    const char16_t last = text.back().unicode();
    bool listed = false;
    for (char16_t c : characters)
        listed = listed || c == last;
    if (!listed)
        return false;
    // Such a character starts a cluster of its own unless a prepended mark comes before it.
    if (text.size() < 2)
        return true;
    char32_t previous = text[text.size() - 2].unicode();
    // The break property belongs to whole code points, so a surrogate pair is joined before the
    // lookup.
    if (QChar::isLowSurrogate(previous) && text.size() >= 3 && text[text.size() - 3].isHighSurrogate())
        previous = QChar::surrogateToUcs4(text[text.size() - 3], text[text.size() - 2]);
    return u_getIntPropertyValue(static_cast<UChar32>(previous), UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_PREPEND;
}

QString capitalised(const QString &text)
{
    if (text.isEmpty())
        return text;
    const qsizetype first = firstGrapheme(text).size();
    UErrorCode status = U_ZERO_ERROR;
    // Upper case can be longer: "ß" becomes "SS". The buffer leaves three units for each one plus
    // four spare, here 7, and is cut to the written length afterwards.
    QString upper(first * 3 + 4, Qt::Uninitialized);
    const int32_t length = u_strToUpper(reinterpret_cast<UChar *>(upper.data()), int32_t(upper.size()),
                                        reinterpret_cast<const UChar *>(text.utf16()), int32_t(first), "", &status);
    // Falls back to Qt's own upper-casing of the same first cluster.
    if (U_FAILURE(status))
        return text.left(first).toUpper() + text.mid(first);
    upper.resize(length);
    return upper + text.mid(first);
}

} // namespace qs
