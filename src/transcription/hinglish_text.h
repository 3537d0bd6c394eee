#pragma once

#include <QString>
#include <QStringList>

namespace qs {

// Devanagari written in chat-style Latin letters, and the word keys that the
// caption scripts and the filler marking compare.
namespace HinglishText {

// Text without any Devanagari comes back unchanged; otherwise the Devanagari is
// spelled in Latin letters and every other character stays in place.
QString romanise(const QString &text);

// The lower-cased words of the text with punctuation removed, in order.
QStringList strictWords(const QString &text);

// One key per strict word that ignores the usual spelling variation of Hinglish.
QStringList lenientWords(const QString &text);

// True when some scalar of the text lies in the Devanagari block.
bool containsDevanagari(const QString &text);

} // namespace HinglishText

} // namespace qs
