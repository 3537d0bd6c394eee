/*
 * Checks the tokenizer on two kinds of vocabulary: a small one built in memory, where the expected
 * pieces can be worked out by hand, and one loaded from a generated model's tokenizer.json. Text
 * goes through encode() and back through decode(), and the result is compared with the input, with
 * and without special tokens. The last test expects load() to throw on damaged or missing files.
 */
#include "speech_test_support.h"

#include "speech/tokenizer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace qs::speech;

namespace {

// The 256 byte pieces plus merges, in rank order, each adding its result.
Tokenizer handMade(const std::vector<std::pair<QString, QString>> &merges)
{
    QHash<QString, int> vocab;
    // Ids are handed out in insertion order, so the byte pieces take the lowest ones and the merge
    // results follow.
    for (char32_t c : Tokenizer::byteCharacters())
        vocab.insert(QString::fromUcs4(&c, 1), vocab.size());
    for (const auto &[a, b] : merges)
        if (!vocab.contains(a + b))
            vocab.insert(a + b, vocab.size());
    // The added tokens come after the pieces: with 256 byte pieces and 7 new merge results they
    // get 263 and 264.
    QHash<QString, int> added{{"<|endoftext|>", vocab.size()}, {"<|0.00|>", vocab.size() + 1}};
    return Tokenizer(vocab, merges, added);
}

TEST(SpeechTokenizer, MergesByRank)
{
    // "Ġ" is the byte-level character of a space.
    const QString sp = QString(QChar(0x120));
    // The position in this list is the rank, and the lowest rank present merges first. "hello"
    // goes h e ll o, he ll o, hell o, hello; "hel" has no "ll", so it stops at he l.
    const Tokenizer t = handMade({{"l", "l"}, {"h", "e"}, {"he", "ll"}, {sp, "w"}, {"hell", "o"}, {"o", "r"}, {sp + "w", "or"}});
    auto id = [&](const QString &piece) { return t.encode(piece).size() == 1 ? t.encode(piece)[0] : -1; };
    struct Case {
        QString text;
        std::vector<QString> pieces;
    };
    const std::vector<Case> cases = {
        {"hello", {"hello"}},
        {"hellx", {"hell", "x"}},
        {"hel", {"he", "l"}},
        {" world", {" wor", "l", "d"}},
        {"or", {"or"}},
        {"hello world", {"hello", " wor", "l", "d"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto ids = t.encode(c.text);
        ASSERT_EQ(ids.size(), c.pieces.size());
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(t.decode({ids[i]}), c.pieces[i]);
        EXPECT_EQ(t.decode(ids), c.text);
    }
    EXPECT_NE(id("hello"), -1);
}

TEST(SpeechTokenizer, RoundTripsAndSkipsSpecialTokens)
{
    auto model = speechtest::makeTinyModel();
    const auto t = Tokenizer::load(QDir(model->hub()).filePath("tokenizer.json"));
    const std::vector<QString> texts = {
        "नमस्ते आज हम गणित पढ़ेंगे", " the theory of numbers", "okay, so 1234!  two  spaces\n", "क्षत्रिय ज्ञान", "😀 emoji",
    };
    for (const auto &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const auto ids = t->encode(text);
        EXPECT_EQ(t->decode(ids), text);
        // A piece covers at least one byte, so "😀 emoji" with its 10 bytes may give at most 10
        // ids.
        EXPECT_LE(ids.size(), size_t(text.toUtf8().size()));
    }
    // The trained merges shorten common words.
    EXPECT_LT(t->encode(" the").size(), size_t(4));
    const int eot = t->specialToken("<|endoftext|>"), ts = t->specialToken("<|1.00|>");
    ASSERT_GE(eot, 0);
    ASSERT_GE(ts, 0);
    auto ids = t->encode(" the cat");
    ids.insert(ids.begin(), ts);
    ids.push_back(eot);
    EXPECT_EQ(t->decode(ids), " the cat");
    EXPECT_EQ(t->decode(ids, false), "<|1.00|> the cat<|endoftext|>");
    EXPECT_TRUE(t->isSpecial(eot));
}

TEST(SpeechTokenizer, RejectsBadFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tokenizer.json");
    for (const QByteArray &content : {QByteArray("not json"), QByteArray("{\"model\":{\"vocab\":{}}}"),
                                      QByteArray("{\"model\":{\"vocab\":{\"a\":-4}}}")}) {
        SCOPED_TRACE(content.toStdString());
        speechtest::writeFloats(path, {});
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        // Closing flushes the buffered bytes, so load() can read the whole content.
        f.close();
        EXPECT_ANY_THROW(Tokenizer::load(path));
    }
    EXPECT_ANY_THROW(Tokenizer::load(dir.filePath("missing.json")));
}

} // namespace
