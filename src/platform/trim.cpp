/*
 * Moves two indexes inwards past the blanks, then copies out what lies between them.
 */
#include "platform/trim.h"

namespace qs {

QString trimSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    // On all-blank text the bound ends this at once: three spaces leave both indexes at 3.
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace qs
