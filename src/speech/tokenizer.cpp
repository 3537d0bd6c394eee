/*
 * Turns text into token ids and back with byte-level BPE, using tables read from a JSON file.
 * Encoding cuts the text into pieces, rewrites the UTF-8 bytes of a piece as characters and lets
 * mergeWord join them into vocabulary entries. Decoding looks ids up by index and maps the
 * characters back to bytes, treating added tokens apart from ordinary ones. The constructor builds
 * the lookup tables and the other methods only read them, so the order of later calls does not
 * matter.
 */
#include "speech/tokenizer.h"

#include "speech/model_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>

namespace qs::speech {
namespace {

constexpr qint64 kMaxTokenizerBytes = 64 << 20;
// Ids index a vector in the constructor, so this bound also caps how much memory one huge id in
// the file can claim.
constexpr int kMaxVocabulary = 1 << 20;

const QRegularExpression &pieceExpression()
{
    // The order of the alternatives matters: contractions come first, then runs of letters, digits
    // or other signs with one optional leading space. The lookahead leaves the last space of a run
    // to the next word, so "a  b" with two spaces splits into "a", " " and " b".
    static const QRegularExpression re(
        QStringLiteral(R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

QString fromCharacters(const std::vector<char32_t> &chars)
{
    return QString::fromUcs4(chars.data(), qsizetype(chars.size()));
}

} // namespace

const std::vector<char32_t> &Tokenizer::byteCharacters()
{
    static const std::vector<char32_t> table = [] {
        std::vector<char32_t> t(256, 0);
        std::vector<bool> printable(256, false);
        for (int b = '!'; b <= '~'; ++b)
            printable[b] = true;
        for (int b = 0xA1; b <= 0xAC; ++b)
            printable[b] = true;
        for (int b = 0xAE; b <= 0xFF; ++b)
            printable[b] = true;
        int next = 0;
        // Bytes that are not printable take the characters from 256 upwards in byte order, so the
        // mapping stays one to one. Bytes 0 to 32 are the first 33 of them, which puts the space
        // at 256 + 32 = 288.
        for (int b = 0; b < 256; ++b)
            t[b] = printable[b] ? char32_t(b) : char32_t(256 + next++);
        return t;
    }();
    return table;
}

std::unique_ptr<Tokenizer> Tokenizer::load(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw ModelError(QStringLiteral("The speech model's tokenizer is missing."));
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("The speech model's tokenizer cannot be read."),
                        path + QStringLiteral(": ") + f.errorString());
    // Checked before readAll, so an oversized file is never pulled into memory.
    if (f.size() > kMaxTokenizerBytes)
        throw ModelError(QStringLiteral("The speech model's tokenizer is too large."));
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(f.readAll(), &error);
    const ModelError damaged(QStringLiteral("The speech model's tokenizer is damaged."));
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw damaged;
    const QJsonObject model = doc.object().value("model").toObject();
    QHash<QString, int> vocabulary;
    const QJsonObject vocab = model.value("vocab").toObject();
    for (auto it = vocab.begin(); it != vocab.end(); ++it) {
        // A value that is not an integer becomes -1 here and is rejected together with the
        // out-of-range ids.
        const int id = it.value().toInt(-1);
        if (id < 0 || id >= kMaxVocabulary)
            throw damaged;
        vocabulary.insert(it.key(), id);
    }
    std::vector<std::pair<QString, QString>> merges;
    for (const auto &m : model.value("merges").toArray()) {
        if (m.isString()) {
            const QString s = m.toString();
            // The search starts at index 1 so the left half is never empty. "ab c" gives "ab" and
            // "c".
            const int space = s.indexOf(QLatin1Char(' '), 1);
            if (space < 0)
                throw damaged;
            merges.emplace_back(s.left(space), s.mid(space + 1));
        } else {
            // The other accepted form is an array of two strings. An entry that is neither string
            // nor array converts to an empty array and fails the size check.
            const QJsonArray pair = m.toArray();
            if (pair.size() != 2)
                throw damaged;
            merges.emplace_back(pair.at(0).toString(), pair.at(1).toString());
        }
    }
    QHash<QString, int> added;
    for (const auto &t : doc.object().value("added_tokens").toArray()) {
        const QJsonObject o = t.toObject();
        const int id = o.value("id").toInt(-1);
        if (id < 0 || id >= kMaxVocabulary)
            throw damaged;
        added.insert(o.value("content").toString(), id);
    }
    if (vocabulary.isEmpty())
        throw damaged;
    return std::make_unique<Tokenizer>(std::move(vocabulary), merges, std::move(added));
}

Tokenizer::Tokenizer(QHash<QString, int> vocabulary, const std::vector<std::pair<QString, QString>> &merges,
                     QHash<QString, int> added)
    : vocabulary_(std::move(vocabulary)), added_(std::move(added))
{
    // The table reaches one past the highest id of both maps, and ids nobody uses stay empty
    // strings. With vocabulary ids 0 to 9 and one added id 12 it has 13 entries.
    int top = -1;
    for (auto it = vocabulary_.begin(); it != vocabulary_.end(); ++it)
        top = std::max(top, it.value());
    for (auto it = added_.begin(); it != added_.end(); ++it)
        top = std::max(top, it.value());
    pieces_.resize(size_t(top + 1));
    for (auto it = vocabulary_.begin(); it != vocabulary_.end(); ++it)
        pieces_[size_t(it.value())] = it.key();
    for (auto it = added_.begin(); it != added_.end(); ++it)
        addedById_.insert(it.value(), it.key());
    // The position in the list is the rank, and a lower rank merges earlier. The key must be built
    // exactly as mergeWord builds its lookup key.
    for (size_t r = 0; r < merges.size(); ++r)
        mergeRanks_.insert(merges[r].first + QLatin1Char(' ') + merges[r].second, int(r));
    const auto &table = byteCharacters();
    for (int b = 0; b < 256; ++b)
        characterBytes_.insert(table[b], b);
}

std::vector<int> Tokenizer::mergeWord(const QString &word) const
{
    // Symbols are whole characters, not UTF-16 units.
    std::vector<QString> symbols;
    for (char32_t c : word.toUcs4())
        symbols.push_back(fromCharacters({c}));
    // Each pass finds the adjacent pair with the lowest rank and joins it wherever it occurs. If
    // "l o" has rank 0 and "lo w" rank 1, then l, o, w becomes lo, w and then low. A pass shortens
    // the list by at least one symbol, so the loop ends.
    while (symbols.size() > 1) {
        int bestRank = std::numeric_limits<int>::max(), best = -1;
        for (size_t i = 0; i + 1 < symbols.size(); ++i) {
            const auto it = mergeRanks_.constFind(symbols[i] + QLatin1Char(' ') + symbols[i + 1]);
            if (it != mergeRanks_.constEnd() && it.value() < bestRank) {
                bestRank = it.value();
                best = int(i);
            }
        }
        if (best < 0)
            break;
        const QString a = symbols[best], b = symbols[best + 1];
        std::vector<QString> merged;
        for (size_t i = 0; i < symbols.size(); ++i) {
            // Pairs are taken from left to right without overlap: a, a, a with the pair "a a"
            // becomes aa, a.
            if (i + 1 < symbols.size() && symbols[i] == a && symbols[i + 1] == b) {
                merged.push_back(a + b);
                ++i;
            } else
                merged.push_back(symbols[i]);
        }
        symbols = std::move(merged);
    }
    std::vector<int> ids;
    for (const auto &s : symbols) {
        const auto it = vocabulary_.constFind(s);
        if (it != vocabulary_.constEnd()) {
            ids.push_back(it.value());
            continue;
        }
        // A character that has no entry of its own either falls back to id 0.
        for (char32_t c : s.toUcs4()) // a merge result missing from the vocabulary: its bytes
            ids.push_back(vocabulary_.value(fromCharacters({c}), 0));
    }
    return ids;
}

std::vector<int> Tokenizer::encode(const QString &text) const
{
    std::vector<int> ids;
    const auto &table = byteCharacters();
    auto it = pieceExpression().globalMatch(text);
    while (it.hasNext()) {
        const QByteArray utf8 = it.next().captured(0).toUtf8();
        std::vector<char32_t> chars;
        // The cast is needed because char may be signed, and bytes from 0x80 up would then give a
        // negative index.
        for (char b : utf8)
            chars.push_back(table[uchar(b)]);
        const auto word = mergeWord(fromCharacters(chars));
        ids.insert(ids.end(), word.begin(), word.end());
    }
    return ids;
}

QByteArray Tokenizer::bytes(const std::vector<int> &tokens) const
{
    QByteArray out;
    for (int t : tokens) {
        // Ids outside the table are skipped silently, as are characters below that stand for no
        // byte.
        if (t < 0 || t >= int(pieces_.size()) || addedById_.contains(t))
            continue;
        for (char32_t c : pieces_[size_t(t)].toUcs4()) {
            const auto b = characterBytes_.constFind(c);
            if (b != characterBytes_.constEnd())
                out.append(char(b.value()));
        }
    }
    return out;
}

QString Tokenizer::decode(const std::vector<int> &tokens, bool skipSpecial) const
{
    QString out;
    // Ordinary tokens are gathered and turned into bytes together, because one UTF-8 character can
    // be spread over several tokens and decoding them singly would break it. An added token ends
    // the run even when its own content is skipped.
    std::vector<int> run;
    for (int t : tokens) {
        if (addedById_.contains(t)) {
            out += QString::fromUtf8(bytes(run));
            run.clear();
            if (!skipSpecial)
                out += addedById_.value(t);
        } else
            run.push_back(t);
    }
    return out + QString::fromUtf8(bytes(run));
}

} // namespace qs::speech
