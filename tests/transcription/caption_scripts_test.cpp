/*
 * Checks the word tables for captions and the two renderings of a word made from them, hinglish in
 * Latin letters and hindi in Devanagari. The first test guards the tables' keys, the second runs
 * single words, with their punctuation, through both renderings.
 */
#include "transcription/caption_scripts.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <set>

using namespace qs;

namespace {

struct Case {
    const char *word;
    const char *hinglish;
    const char *hindi;
};

} // namespace

TEST(CaptionScripts, TablesHoldEveryPairWithDistinctKeys)
{
    const auto &technical = CaptionScripts::technicalWordPairs();
    const auto &common = CaptionScripts::commonWordPairs();
    // The sizes are pinned, so adding or removing a pair means changing these numbers too.
    EXPECT_EQ(technical.size(), 136u);
    EXPECT_EQ(common.size(), 124u);

    std::set<QString> technicalKeys;
    for (const auto &[from, to] : technical) {
        SCOPED_TRACE(from.toStdString());
        // Keys are compared after normalising: two entries that look different in the table still
        // collide when they normalise to the same key, and insert() then reports false.
        EXPECT_TRUE(technicalKeys.insert(CaptionScripts::normalisedKey(from)).second) << "collision";
        EXPECT_FALSE(to.isEmpty());
    }
    std::set<QString> commonKeys;
    for (const auto &[from, to] : common) {
        SCOPED_TRACE(from.toStdString());
        const QString key = CaptionScripts::normalisedKey(from);
        EXPECT_TRUE(commonKeys.insert(key).second) << "collision";
        // A key in both tables would have two competing answers for one word.
        EXPECT_FALSE(technicalKeys.contains(key)) << "in both tables";
    }
}

TEST(CaptionScripts, BothScriptsOfOneWord)
{
    // Technical words turn into English in both renderings, while common words stay Devanagari in
    // the hindi one. The second to fourth rows spell one word with a separate nukta, a precomposed
    // letter and no nukta, and must agree. A danda becomes a full stop in hinglish but stays in
    // hindi, even after an English word.
    const Case cases[] = {
        {"फ़ंक्शन,", "function,", "function,"},
        {"\u092B\u093C\u0902\u0915\u094D\u0936\u0928", "function", "function"},
        {"\u095E\u0902\u0915\u094D\u0936\u0928", "function", "function"},
        {"फंक्शन", "function", "function"},
        {"बहुत।", "bahut.", "बहुत।"},
        {"हूँ", "hoon", "हूँ"},
        {"हूं", "hoon", "हूं"},
        {"सिर्फ", "sirf", "सिर्फ"},
        {"सिर्फ़", "sirf", "सिर्फ़"},
        {"कमल", "kamal", "कमल"},
        {"Hello", "Hello", "Hello"},
        {"।", ".", "।"},
        {"॥", ".", "॥"},
        {"\"एरे\"", "\"array\"", "\"array\""},
        {"(क्या)?", "(kya)?", "(क्या)?"},
        {"एलिमेंट्स।", "elements.", "elements।"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const QString word = QString::fromUtf8(c.word);
        EXPECT_EQ(CaptionScripts::hinglish(word), QString::fromUtf8(c.hinglish));
        EXPECT_EQ(CaptionScripts::hindi(word), QString::fromUtf8(c.hindi));
    }
}
