#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace qs::speech {

// Byte-level BPE: text is turned into UTF-8 bytes, each byte into one printable
// character, and pieces of those are merged by rank. Special tokens (start of
// transcript, languages, tasks, timestamps) are added tokens, never merged.
class Tokenizer {
public:
    // Reads a tokenizer.json (vocabulary, merges, added tokens). Throws ModelError,
    // or FileError when an existing file cannot be opened.
    static std::unique_ptr<Tokenizer> load(const QString &path);
    // vocabulary: byte-level piece → id; merges in rank order; added: content → id.
    Tokenizer(QHash<QString, int> vocabulary, const std::vector<std::pair<QString, QString>> &merges,
              QHash<QString, int> added);

    // Ordinary text to token ids; special-token text is not recognised.
    std::vector<int> encode(const QString &text) const;
    // The UTF-8 bytes of the ordinary tokens; added tokens are left out.
    QByteArray bytes(const std::vector<int> &tokens) const;
    // The text of the tokens; added tokens are kept as their content unless skipSpecial.
    QString decode(const std::vector<int> &tokens, bool skipSpecial = true) const;
    // The added token with this content, or -1.
    int specialToken(const QString &content) const { return added_.value(content, -1); }
    bool isSpecial(int token) const { return addedById_.contains(token); }
    int size() const { return int(pieces_.size()); }

    // The byte ↔ character table of byte-level BPE.
    static const std::vector<char32_t> &byteCharacters();

private:
    std::vector<int> mergeWord(const QString &word) const;

    QHash<QString, int> vocabulary_;
    std::vector<QString> pieces_; // by id
    QHash<QString, int> mergeRanks_; // "a b" → rank
    QHash<QString, int> added_;
    QHash<int, QString> addedById_;
    QHash<char32_t, int> characterBytes_;
};

} // namespace qs::speech
