/*
 * Pins the stop-word list and the two steps that turn a transcript word into something countable.
 * The list is checked by its size, word counts, line breaks and both ends, so an accidental edit
 * shows up. The key tests cover lower-casing and trimming; the content tests cover which words are
 * refused because they are too short, listed as stop words, without letters or broken by control
 * characters.
 */
#include "notes/words.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace qs;

TEST(Words, StopWordTextIsCopiedExactly)
{
    const QByteArray text = Words::commonText();
    // The size is in UTF-8 bytes, not characters; the Devanagari letters take three bytes each.
    EXPECT_EQ(text.size(), 3579);
    EXPECT_FALSE(text.endsWith('\n'));
    const QStringList words = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    EXPECT_EQ(words.size(), 495);
    // Two of the 495 entries are repeats, so the set has 493, and common() must have the same
    // number.
    EXPECT_EQ(QSet<QString>(words.begin(), words.end()).size(), 493);
    EXPECT_EQ(Words::common().size(), 493);
    // Nineteen lines with one empty line between the three groups.
    EXPECT_EQ(text.count('\n'), 20);
    EXPECT_EQ(text.count("\n\n"), 2);
    EXPECT_TRUE(text.startsWith("the and for are"));
    EXPECT_TRUE(text.endsWith("\xE0\xA4\x86\xE0\xA4\x9C \xE0\xA4\x95\xE0\xA4\xB2")); // "आज कल"
}

TEST(Words, KeysAreLowerCasedAndStrippedAtBothEnds)
{
    // Only the ends are trimmed, so the apostrophe in "don't" and the hyphen in "a-b" survive.
    // Symbols such as $ and + go as well as punctuation, and a word of nothing but dots leaves an
    // empty key. The Greek case needs the final form of sigma at the word's end.
    const struct {
        QString word;
        QString key;
    } cases[] = {
        {QStringLiteral("Hello,"), QStringLiteral("hello")},
        {QStringLiteral("¿Qué?"), QStringLiteral("qué")},
        {QStringLiteral("“quoted”…"), QStringLiteral("quoted")},
        {QStringLiteral("\t(don't)"), QStringLiteral("don't")},
        {QStringLiteral("$100+"), QStringLiteral("100")},
        {QStringLiteral("a-b"), QStringLiteral("a-b")},
        {QStringLiteral("\u0130"), QStringLiteral("i\u0307")},   // full lower-case mapping
        {QStringLiteral("ΣΑΣ"), QStringLiteral("σας")},
        {QStringLiteral("समय।"), QStringLiteral("समय")},
        {QStringLiteral("..."), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_EQ(Words::key(c.word), c.key);
    }
}

TEST(Words, ContentWords)
{
    const struct {
        QString word;
        std::optional<QString> content;
    } cases[] = {
        {QStringLiteral("Photosynthesis."), QStringLiteral("photosynthesis")},
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("ab"), std::nullopt},                      // two Latin letters
        {QStringLiteral("गति"), QStringLiteral("गति")},            // two Devanagari characters
        {QStringLiteral("क"), std::nullopt},
        {QStringLiteral("The"), std::nullopt},                     // English stop word
        {QStringLiteral("matlab"), std::nullopt},                  // Hinglish stop word
        {QStringLiteral("क्योंकि"), std::nullopt},                 // Hindi stop word
        {QStringLiteral("चीज़"), std::nullopt},                    // decomposed nukta, as listed
        {QStringLiteral("ची\u095B"), std::nullopt},                // precomposed nukta letter
        {QStringLiteral("2024"), std::nullopt},                    // no letter
        {QStringLiteral("x2y"), QStringLiteral("x2y")},
        {QStringLiteral("for\u0001ce"), std::nullopt},            // a raw control byte inside
        {QStringLiteral("\u0007force"), std::nullopt},
        {QStringLiteral("क्\u200Dषमा"), QStringLiteral("क्\u200Dषमा")}, // a joiner is part of the word
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        // Compares optionals, so a refused word and an accepted word with an empty text would not
        // pass for each other.
        EXPECT_EQ(Words::content(c.word), c.content);
    }
}
