#pragma once

#include <QString>

namespace qs {

// User-perceived characters: extended grapheme clusters of Unicode text segmentation.
qsizetype graphemeCount(const QString &text);

// The last user-perceived character of text; empty for empty text.
QString lastGrapheme(const QString &text);

} // namespace qs
