#pragma once

#include <QString>

#include <initializer_list>

namespace qs {

// User-perceived characters: extended grapheme clusters of Unicode text segmentation.
qsizetype graphemeCount(const QString &text);

// The first user-perceived character of text; empty for empty text.
QString firstGrapheme(const QString &text);

// The last user-perceived character of text; empty for empty text.
QString lastGrapheme(const QString &text);

// The last user-perceived character is exactly one of the given BMP characters,
// none of which combine with what follows them. Fast for long word lists.
bool lastGraphemeIsOneOf(const QString &text, std::initializer_list<char16_t> characters);

// text with its first user-perceived character in ICU's upper-case form (which
// may be longer), the rest unchanged.
QString capitalised(const QString &text);

} // namespace qs
