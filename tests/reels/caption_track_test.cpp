/*
 * Checks how timed words become caption lines and how a playback time becomes a line and word
 * position. Words go in through the constructor, and the results are read back through lines() and
 * line(time). The helpers space words evenly and reduce lines to plain texts, so grouping can be
 * compared without times. A line's end depends on its last word and on the start of the line after
 * it.
 */
#include "reels/caption_track.h"

#include "reels_test_support.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace reelstest;

namespace {

// Words spoken back to back: each 0.3 s long with 0.1 s between them.
QList<TranscriptWord> spoken(const QStringList &texts, double from = 1)
{
    // With the default start the words run 1–1.3, 1.4–1.7 and so on. The 0.1 s gaps are far below
    // the 0.6 s that still keeps a line together, so in these cases the text alone decides where
    // lines break.
    QList<TranscriptWord> words;
    double t = from;
    for (const QString &text : texts) {
        words.append(word(text, t, t + 0.3));
        t += 0.4;
    }
    return words;
}

QList<QStringList> lineTexts(const CaptionTrack &track)
{
    QList<QStringList> lines;
    for (const CaptionTrack::Line &line : track.lines()) {
        QStringList texts;
        for (const TranscriptWord &w : line.words)
            texts.append(w.text);
        lines.append(texts);
    }
    return lines;
}

} // namespace

TEST(CaptionTrack, NoWordsNoLines)
{
    // The second input has words without text. 1.5 and 2.5 fall inside their times, so a lookup
    // there must find nothing even though a word covers the moment.
    for (const QList<TranscriptWord> &words : {QList<TranscriptWord>{}, QList<TranscriptWord>{word("", 1, 2), word("", 2, 3)}}) {
        const CaptionTrack track(words);
        EXPECT_TRUE(track.lines().isEmpty());
        for (double t : {-1.0, 0.0, 1.5, 2.5, 100.0})
            EXPECT_FALSE(track.line(t));
    }
}

TEST(CaptionTrack, Grouping)
{
    struct Case {
        const char *name;
        QList<TranscriptWord> words;
        QList<QStringList> expected;
    };
    // Spaces count towards the limit of 24 characters: 6 + 3 + 7 letters and two spaces make 18,
    // so a space and 5 letters just fit, while 6 letters would give 25. The Devanagari word has 5
    // code points but 3 user-perceived characters, giving 14 + 1 + 3 + 1 + 5 = 24; counted by code
    // points it would be 26 and break the line.
    const Case cases[] = {
        {"five short words make four and one", spoken({"a", "b", "c", "d", "e"}), {{"a", "b", "c", "d"}, {"e"}}},
        {"18 characters take a word of 5",
         spoken({"abcdef", "ghi", "jklmnop", "qrstu", "v"}),
         {{"abcdef", "ghi", "jklmnop", "qrstu"}, {"v"}}},
        {"18 characters close before a word of 6",
         spoken({"abcdef", "ghi", "jklmnop", "qrstuv"}),
         {{"abcdef", "ghi", "jklmnop"}, {"qrstuv"}}},
        {"a Devanagari word counts its user-perceived characters",
         spoken({"abcdefghijklmn", "कहानी", "xyz12"}),
         {{"abcdefghijklmn", "कहानी", "xyz12"}}},
        {"one word over 24 characters stands alone",
         spoken({"a", "abcdefghijklmnopqrstuvwxyz", "b"}),
         {{"a"}, {"abcdefghijklmnopqrstuvwxyz"}, {"b"}}},
        {"a gap of 0.6 s keeps the line", {word("ek", 1, 1.3), word("do", 1.9, 2.2)}, {{"ek", "do"}}},
        {"a gap of 0.61 s opens a new one", {word("ek", 1, 1.3), word("do", 1.91, 2.2)}, {{"ek"}, {"do"}}},
        {"a question mark ends the line", spoken({"kya?", "haan", "bilkul"}), {{"kya?"}, {"haan", "bilkul"}}},
        {"a danda ends the line", spoken({"यह", "है।", "अब"}), {{"यह", "है।"}, {"अब"}}},
        {"a full stop ends the line", spoken({"ok.", "next"}), {{"ok."}, {"next"}}},
        {"empty words are skipped", spoken({"a", "", "b"}), {{"a", "b"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lineTexts(CaptionTrack(c.words)), c.expected);
    }
}

TEST(CaptionTrack, LineTimesAndLookup)
{
    // Line 0: "a" "b" (1.0 … 1.6), line 1 starts 2.0 (before 1.6 + 0.8), line 2 after a long gap.
    const QList<TranscriptWord> words{word("a", 1, 1.2), word("b.", 1.3, 1.6), word("c", 2.0, 2.4),
                                      word("d", 5, 5.5)};
    const CaptionTrack track(words);
    // An assertion, because the checks below index the lines.
    ASSERT_EQ(track.lines().size(), 3);
    EXPECT_EQ(track.lines()[0].start, 1);
    EXPECT_EQ(track.lines()[0].end, 2.0);
    EXPECT_EQ(track.lines()[1].start, 2.0);
    EXPECT_DOUBLE_EQ(track.lines()[1].end, 3.2);
    EXPECT_DOUBLE_EQ(track.lines()[2].end, 6.3);

    struct Case {
        double time;
        std::optional<CaptionTrack::Position> expected;
    };
    // A position is the line index, then the word index within that line. The start belongs to the
    // line and the end does not; a word stays current until the next one starts, or through the
    // 0.8 s after the last word.
    const Case cases[] = {
        {0.99, std::nullopt},
        {1.0, CaptionTrack::Position{0, 0}},
        {1.25, CaptionTrack::Position{0, 0}}, // between two words: the earlier one
        {1.3, CaptionTrack::Position{0, 1}},
        {1.99, CaptionTrack::Position{0, 1}},
        {2.0, CaptionTrack::Position{1, 0}}, // the line's end is the next line's start
        {3.19, CaptionTrack::Position{1, 0}},
        {3.2, std::nullopt},
        {4.0, std::nullopt},
        {5.0, CaptionTrack::Position{2, 0}},
        {6.3, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(track.line(c.time), c.expected);
    }
}
