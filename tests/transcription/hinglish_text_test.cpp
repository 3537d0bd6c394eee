/*
 * Checks the conversion of Devanagari text to Latin letters and the two ways of taking words from
 * a text for comparison. Romanising keeps everything outside Devanagari; strict words are
 * normalised in case, accents and punctuation; lenient words also fold different spellings of one
 * word together.
 */
#include "transcription/hinglish_text.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

struct Case {
    const char *in;
    const char *out;
};

} // namespace

TEST(HinglishText, RomanisesWords)
{
    // The vowel inherent in a consonant is dropped where it is not spoken: कमल loses the last one,
    // and कमला also the one after म. A long final vowel is written as a single a in "kamla" but
    // stays double in the one-syllable "kaa".
    const Case cases[] = {
        {"कमल", "kamal"}, {"कमला", "kamla"}, {"बहुत", "bahut"}, {"क्या", "kya"},
        {"समझना", "samajhna"}, {"हिंदी", "hindi"}, {"नहीं", "naheen"}, {"प्रकाश", "prakaash"},
        {"दुःख", "duhkh"}, {"फ़ोन", "fon"}, {"का", "kaa"}, {"आ", "aa"},
        // ज़ as one precomposed letter and as ज + nukta.
        {"\u095Bिंदगी", "zindagi"}, {"\u091C\u093Cिंदगी", "zindagi"},
        // Latin letters inside a Devanagari word stay in place.
        {"कAमल", "kaAmal"},
        // Digits and dandas of the block are dropped.
        {"१२।", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(HinglishText::romanise(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
    }
}

TEST(HinglishText, TextWithoutDevanagariIsUnchanged)
{
    // The double space in the third text must survive too, so spacing is not tidied up.
    for (const char *text : {"Hello, World!", "", "café  x", "ABC-12"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(HinglishText::romanise(QString::fromUtf8(text)), QString::fromUtf8(text));
    }
}

TEST(HinglishText, StrictWords)
{
    // The apostrophe vanishes without splitting the word, giving "dont" and not "don" and "t"; the
    // comma and the danda are dropped.
    EXPECT_EQ(HinglishText::strictWords(QString::fromUtf8("Don't stop, बच्चो।")),
              (QStringList{"dont", "stop", QString::fromUtf8("बच्चो")}));
    // Unlike romanise(), which drops Devanagari digits, this turns them into ASCII digits.
    EXPECT_EQ(HinglishText::strictWords(QString::fromUtf8("१२३")), QStringList{"123"});
    EXPECT_EQ(HinglishText::strictWords(QString::fromUtf8("  ...  ")), QStringList{});
    // Full case mapping and the zero-width joiners.
    EXPECT_EQ(HinglishText::strictWords(QString::fromUtf8("ÀB\u200Dc  it\u2019s")), (QStringList{"àbc", "its"}));
    // A decomposed accent is composed before the words are taken.
    EXPECT_EQ(HinglishText::strictWords(QString::fromUtf8("e\u0301t\u00E9")), QStringList{QString::fromUtf8("\u00E9t\u00E9")});
}

TEST(HinglishText, LenientWords)
{
    // The results are keys for comparing, not good spellings: "zero" becoming "jero" is right as
    // long as all variants end up at the same key.
    const Case cases[] = {
        {"नहीं", "nahi"}, {"कंप्यूटर", "kampyutar"}, {"मशीन", "mashin"}, {"phone", "fone"},
        {"zero", "jero"}, {"bohot", "bahut"}, {"में", "me"}, {"Kyu", "kyun"}, {"toh", "to"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(HinglishText::lenientWords(QString::fromUtf8(c.in)), QStringList{QString::fromUtf8(c.out)});
    }
    EXPECT_EQ(HinglishText::lenientWords(QString::fromUtf8("Yeh bahot")), (QStringList{"ye", "bahut"}));
}
