#include "library/grapheme.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>

namespace qs {
namespace {

// A character break iterator over text; null when ICU cannot make one.
std::unique_ptr<icu::BreakIterator> characterBreaks(const QString &text, UText *&ut)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
        return nullptr;
    ut = utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.utf16()), text.size(), &status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        ut = nullptr;
        return nullptr;
    }
    it->setText(ut, status);
    if (U_FAILURE(status))
        return nullptr;
    return it;
}

} // namespace

qsizetype graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    UText *ut = nullptr;
    auto it = characterBreaks(text, ut);
    if (!it) {
        utext_close(ut);
        return text.size();
    }
    qsizetype count = 0;
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next())
        ++count;
    it.reset();
    utext_close(ut);
    return count;
}

QString lastGrapheme(const QString &text)
{
    if (text.isEmpty())
        return {};
    UText *ut = nullptr;
    auto it = characterBreaks(text, ut);
    if (!it) {
        utext_close(ut);
        return text.right(1);
    }
    it->last();
    const int32_t begin = it->previous();
    it.reset();
    utext_close(ut);
    return text.mid(begin == icu::BreakIterator::DONE ? 0 : begin);
}

} // namespace qs
