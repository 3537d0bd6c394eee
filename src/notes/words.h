#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace qs {

// Comparison keys of transcript words and the test for a content word,
// shared by the section splitter, the basic notes and the reel chooser.
class Words {
public:
    // Lower-cased (full mapping), with punctuation, symbols, spaces and tabs
    // stripped from both ends.
    static QString key(const QString &word);
    // The key (in composed form) when it is a content word: long enough, not a
    // stop word, holding a letter and no control character.
    static std::optional<QString> content(const QString &word);
    // The stop words, in composed form.
    static const QSet<QString> &common();
    // The text the stop words are made from.
    static QByteArray commonText();
    // User-perceived characters (extended grapheme clusters).
    static qsizetype characterCount(const QString &text);
};

} // namespace qs
