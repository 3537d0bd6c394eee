#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace qs {

// The two spellings of one transcribed word: Hinglish (Latin letters) and Hindi
// (Devanagari), both with English technical terms written in English.
namespace CaptionScripts {

QString hinglish(const QString &word);
QString hindi(const QString &word);

// The lookup key of both word tables: NFD with candrabindu written as anusvara.
QString normalisedKey(const QString &text);

// The tables as listed, for checks of their contents.
using WordPairs = std::vector<std::pair<QString, QString>>;
const WordPairs &technicalWordPairs();
const WordPairs &commonWordPairs();

} // namespace CaptionScripts

} // namespace qs
