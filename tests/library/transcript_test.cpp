/*
 * Checks a transcript from its words and pauses to the forms derived from them: SubRip subtitles,
 * reading paragraphs, the time saved by cuts, and the JSON file on disk. Small builders make word
 * lists with controlled times, mostly in Hinglish, and the tests compare the results at the edges
 * of each limit. The file tests write into a temporary folder and read back, and also check that a
 * failed write leaves the earlier file alone.
 */
#include "library/transcript.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include "print_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qs;

namespace {

TranscriptWord word(const QString &text, double start, double end, bool filler = false)
{
    return TranscriptWord{text, start, end, filler};
}

// Other scripts stay absent rather than empty, a difference that wordsFor and paragraphs both
// show.
Transcript withHinglish(const QList<TranscriptWord> &words, const QList<TranscriptPause> &pauses = {})
{
    return Transcript("m", {{CaptionScript::hinglish, words}}, pauses);
}

// Words of one character each, 0.1 s long and 0.1 s apart.
QList<TranscriptWord> closeWords(int n, double from = 0)
{
    QList<TranscriptWord> list;
    // The letters start again at "a" after 26 words. None of them ends a sentence and the gaps are
    // 0.1 s, so only limits on count, length or span can split the list.
    for (int i = 0; i < n; ++i)
        list.append(word(QString(QChar(u'a' + i % 26)), from + i * 0.2, from + i * 0.2 + 0.1));
    return list;
}

// The word counts of each cue of a SubRip text.
QList<int> cueSizes(const QString &srt)
{
    QList<int> sizes;
    for (const QString &block : srt.split("\n\n", Qt::SkipEmptyParts)) {
        const QStringList lines = block.split('\n', Qt::SkipEmptyParts);
        sizes.append(int(lines.value(2).split(' ').size()));
    }
    return sizes;
}

} // namespace

TEST(Transcript, WordsAbsentEmptyAndPresent)
{
    // Hindi is present without words and Hinglish is absent. With the same pause at 1 s, the empty
    // script still gives a paragraph holding just that pause, while the absent one gives none.
    Transcript t("m", {{CaptionScript::hindi, {}}}, {{1, 2}});
    EXPECT_FALSE(t.wordsFor(CaptionScript::hinglish));
    EXPECT_EQ(t.srt(CaptionScript::hinglish), "");
    EXPECT_TRUE(t.paragraphs(CaptionScript::hinglish).isEmpty());
    ASSERT_TRUE(t.wordsFor(CaptionScript::hindi));
    EXPECT_TRUE(t.wordsFor(CaptionScript::hindi)->isEmpty());
    EXPECT_EQ(t.srt(CaptionScript::hindi), "");
    const auto paragraphs = t.paragraphs(CaptionScript::hindi);
    ASSERT_EQ(paragraphs.size(), 1);
    EXPECT_EQ(paragraphs[0].tokens, QList<TranscriptToken>{TranscriptToken::pause(0, 1, 2)});
    // Only words count here: the transcript has a pause and is still empty.
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(Transcript().isEmpty());
    t.setWords({word("x", 0, 1)}, CaptionScript::english);
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.words.count("english"), 1u);
}

TEST(Transcript, Timestamps)
{
    struct Case {
        double seconds;
        const char *text;
    };
    // Times round to the nearest millisecond before they are split: 59.9995 s becomes 60000 ms and
    // carries into the minute, and 62.5 ms becomes 063. Negative and not-a-number times become
    // zero, and hours go on past 99.
    const Case cases[] = {
        {3725.25, "01:02:05,250"},
        {0.0625, "00:00:00,063"},
        {-3, "00:00:00,000"},
        {0, "00:00:00,000"},
        {59.9994, "00:00:59,999"},
        {59.9995, "00:01:00,000"},
        {360000, "100:00:00,000"},
        {std::nan(""), "00:00:00,000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Transcript::timestamp(c.seconds), c.text);
    }
}

TEST(Transcript, EndsSentence)
{
    struct Case {
        const char *text;
        bool ends;
    };
    // The last user-perceived character must be the end mark itself. A closing quote or space
    // after it hides it, and so does a combining mark on the full stop or U+0600 before it, since
    // either joins the stop into a larger cluster.
    const Case cases[] = {{"", false},     {"done.", true},  {"why?", true},   {"wow!", true},
                          {"है।", true},   {"said.\"", false}, {"end. ", false}, {"word", false},
                          {".", true},     {"a,", false},    {"\u0600.", false}, {"a.\u0301", false},
                          {"👍.", true},   {"क्।", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Transcript::endsSentence(QString::fromUtf8(c.text)), c.ends);
    }
}

TEST(Transcript, SubtitleCueLimits)
{
    struct Case {
        const char *name;
        QList<TranscriptWord> words;
        QList<int> sizes;
    };
    // Together with the joining space, 40 + 1 + 1 = 42 characters fit in a cue and 40 + 1 + 2 = 43
    // do not. The Devanagari word is two clusters, 38 + 1 + 2 = 41, but five code points, which
    // would give 44 and split.
    const QString forty(40, 'x');
    // The boundary cases must compare exactly: 0.85 - 0.25 gives the same double as 0.6, and 6.0 -
    // 1 is exactly 5. Not-a-number times join because comparisons with them are false; a limit
    // rewritten as "not at most 0.6" would split there.
    const Case cases[] = {
        {"nine close words make eight and one", closeWords(9), {8, 1}},
        {"40 characters take one more character",
         {word(forty, 0, 0.1), word("y", 0.2, 0.3)}, {2}},
        {"40 characters refuse two more", {word(forty, 0, 0.1), word("yz", 0.2, 0.3)}, {1, 1}},
        {"Devanagari counts clusters", {word(QString(38, 'x'), 0, 0.1), word(QString::fromUtf8("हिंदी"), 0.2, 0.3)}, {2}},
        {"an emoji family is one character",
         {word(forty, 0, 0.1), word(QString::fromUtf8("👨‍👩‍👧"), 0.2, 0.3)}, {2}},
        {"gap over 0.6 splits", {word("a", 0, 0.25), word("b", 0.86, 1)}, {1, 1}},
        {"gap of exactly 0.6 joins", {word("a", 0, 0.25), word("b", 0.85, 1)}, {2}},
        {"span over 5 s splits", {word("a", 1, 1.5), word("b", 1.6, 2), word("c", 2.1, 6.01)}, {2, 1}},
        {"span of exactly 5 s joins", {word("a", 1, 1.5), word("b", 1.6, 2), word("c", 2.1, 6.0)}, {3}},
        {"full stop ends a cue", {word("one.", 0, 0.1), word("b", 0.2, 0.3)}, {1, 1}},
        {"question mark ends a cue", {word("one?", 0, 0.1), word("b", 0.2, 0.3)}, {1, 1}},
        {"exclamation ends a cue", {word("one!", 0, 0.1), word("b", 0.2, 0.3)}, {1, 1}},
        {"danda ends a cue", {word(QString::fromUtf8("है।"), 0, 0.1), word("b", 0.2, 0.3)}, {1, 1}},
        {"full stop and quote joins", {word("one.\"", 0, 0.1), word("b", 0.2, 0.3)}, {2}},
        {"not-a-number times join", {word("a", 0, std::nan("")), word("b", std::nan(""), 0.3)}, {2}},
        {"fillers are used", {word("umm", 0, 0.1, true), word("b", 0.2, 0.3)}, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cueSizes(withHinglish(c.words).srt(CaptionScript::hinglish)), c.sizes);
    }
}

// The minimum length applies first and the next cue's start then cuts it, so cues do not overlap.
// In the second case "a." would last until 1.4 but stops at 1.2, while "b", 0.3 s long, is
// extended to 1.6. The full stop in "a." forces two cues, as the short gap alone would join them.
TEST(Transcript, SubtitleCueTimesAndText)
{
    // A 0.1 s word gets 0.4 s.
    EXPECT_EQ(withHinglish({word("a", 1, 1.1)}).srt(CaptionScript::hinglish),
              "1\n00:00:01,000 --> 00:00:01,400\na\n");
    // The next cue starting 0.2 s later cuts the end there.
    EXPECT_EQ(withHinglish({word("a.", 1, 1.1), word("b", 1.2, 1.5)}).srt(CaptionScript::hinglish),
              "1\n00:00:01,000 --> 00:00:01,200\na.\n\n2\n00:00:01,200 --> 00:00:01,600\nb\n");
    // A next cue starting before this one's start leaves the end at the start.
    const QString early = withHinglish({word("a.", 1, 1.1), word("b", 0.5, 0.7)}).srt(CaptionScript::hinglish);
    EXPECT_TRUE(early.startsWith("1\n00:00:01,000 --> 00:00:01,000\na.\n\n2\n")) << early.toStdString();
    EXPECT_FALSE(early.contains('\r'));
}

TEST(Transcript, SubtitleLineBreakInsideAWordBecomesASpace)
{
    // A blank line ends a SubRip cue, so line breaks must not reach the text. "\r\n" becomes one
    // space, not two.
    const QString srt =
        withHinglish({word("two\nlines", 0, 0.3), word("and\r\nmore", 0.4, 0.6)}).srt(CaptionScript::hinglish);
    EXPECT_EQ(srt, "1\n00:00:00,000 --> 00:00:00,600\ntwo lines and more\n");
}

TEST(Transcript, ParagraphsBreakAtPausesAndSentences)
{
    // A pause at a word's midpoint comes after that word.
    {
        // Word "a" runs from 0 to 1, so its midpoint is 0.5, exactly where the pause starts; the
        // tie puts the word first.
        const auto p = withHinglish({word("a", 0, 1), word("b", 1, 2)}, {{0.5, 1}}).paragraphs(CaptionScript::hinglish);
        ASSERT_EQ(p.size(), 1);
        ASSERT_EQ(p[0].tokens.size(), 3);
        EXPECT_TRUE(p[0].tokens[0].isWord());
        EXPECT_FALSE(p[0].tokens[1].isWord());
        // Words and pauses share one running index, which also continues across paragraphs, as the
        // index 14 further down shows.
        EXPECT_EQ(p[0].tokens[1].index, 1);
    }
    // 8 words then a pause before the ninth: the paragraph ends after the pause.
    struct Case {
        int wordsBeforePause;
        QList<int> tokenCounts;
    };
    for (const Case &c : {Case{8, {9, 1}}, Case{7, {9}}}) {
        SCOPED_TRACE(c.wordsBeforePause);
        QList<TranscriptWord> words = closeWords(c.wordsBeforePause + 1);
        // Lands in the 0.1 s gap before the last word: with 8 words, the eighth ends at 1.5, the
        // pause starts at 1.55 and the ninth word at 1.6. Seven words are too few to break, so all
        // 9 tokens stay together.
        const double pauseAt = words[c.wordsBeforePause].start - 0.05;
        const auto p = withHinglish(words, {{pauseAt, 0.5}}).paragraphs(CaptionScript::hinglish);
        QList<int> counts;
        for (const auto &para : p)
            counts.append(int(para.tokens.size()));
        EXPECT_EQ(counts, c.tokenCounts);
    }
    // The 14th word ends the paragraph when it ends a sentence; the 32nd always.
    {
        QList<TranscriptWord> words = closeWords(20);
        // The thirteenth word also ends a sentence but comes one too early to break the paragraph,
        // which shows that the count of 14 matters.
        words[12].text = "end.";
        words[13].text = "end.";
        const auto p = withHinglish(words).paragraphs(CaptionScript::hinglish);
        ASSERT_EQ(p.size(), 2);
        EXPECT_EQ(p[0].tokens.size(), 14);
        EXPECT_EQ(p[1].id, 1);
        EXPECT_EQ(p[1].tokens.first().index, 14);
        EXPECT_EQ(p[1].start, words[14].start);
    }
    {
        const auto p = withHinglish(closeWords(40)).paragraphs(CaptionScript::hinglish);
        ASSERT_EQ(p.size(), 2);
        EXPECT_EQ(p[0].tokens.size(), 32);
    }
}

TEST(Transcript, ParagraphsTrailingPauses)
{
    // Pauses after the last word of a long paragraph: the first ends it, the rest start a new one;
    // a pause at infinity or not-a-number and those after it are left out.
    const QList<TranscriptPause> pauses{{100, 1},
                                        {std::nan(""), 1},
                                        {50, 1},
                                        {std::numeric_limits<double>::infinity(), 1},
                                        {200, 1}};
    // Order in the list does not matter: 50 is given third and comes first, and 200 is kept
    // although it is listed after infinity. The nine words and the pause at 50 make the 10 tokens
    // of the first paragraph.
    const auto p = withHinglish(closeWords(9), pauses).paragraphs(CaptionScript::hinglish);
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].tokens.size(), 10);
    EXPECT_EQ(p[0].tokens.last().start, 50);
    ASSERT_EQ(p[1].tokens.size(), 2);
    EXPECT_EQ(p[1].tokens[0].start, 100);
    EXPECT_EQ(p[1].tokens[1].start, 200);
    EXPECT_EQ(p[1].start, 100);
}

TEST(Transcript, CutSavings)
{
    Transcript t("m",
                 {{CaptionScript::hinglish, {word("umm", 10, 10.5, true), word("a", 11, 12)}},
                  {CaptionScript::hindi, {word("umm", 0, 5, true)}}},
                 {{0, 0.2}, {3, 1.3}});
    // The Hinglish filler saves 0.5 s and the pauses 1.0 s of their 1.5 s in total. The 5 s Hindi
    // filler is not counted, as only Hinglish is used.
    EXPECT_NEAR(t.cutSavings(), 1.5, 1e-9);
    Transcript noHinglish("m", {{CaptionScript::hindi, {word("umm", 0, 5, true)}}}, {});
    EXPECT_EQ(noHinglish.cutSavings(), 0);
}

TEST(TranscriptFile, CompactSortedAndRoundTrips)
{
    QTemporaryDir dir;
    Transcript t("openai_whisper-small",
                 {{CaptionScript::hinglish, {word("namaste", 0.1, 0.5), word("umm", 0.6, 0.9, true)}},
                  {CaptionScript::hindi, {word(QString::fromUtf8("नमस्ते"), 0.1, 0.5)}}},
                 {{1.25, 0.7}});
    // Words are stored under plain string keys, so a script the program does not know must survive
    // writing and reading too.
    t.words["klingon"] = {word("q", 1, 2)};
    t.write(dir.path());
    const QByteArray bytes = qstest::readFile(QDir(dir.path()).filePath("transcript.json"));
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(bytes.startsWith(R"({"model":"openai_whisper-small","pauses":[{"duration":0.7,"start":1.25}],"version":1,"words":{"hindi":)"))
        << bytes.constData();
    // The filler flag is written even when false, because the reader rejects a word without it.
    EXPECT_TRUE(bytes.contains(R"({"end":0.5,"isFiller":false,"start":0.1,"text":"namaste"})"));
    const auto back = Transcript::read(dir.path());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
}

TEST(TranscriptFile, RejectsIncompleteDocuments)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("transcript.json");
    // A missing file gives no value instead of an exception.
    EXPECT_FALSE(Transcript::read(dir.path()));
    // Apart from the empty file, each document breaks one rule: a missing key, a wrong type, or a
    // version that is not a 32-bit integer. 2147483648 is one more than the largest such value.
    const char *bad[] = {
        "",
        R"({"model":"m","version":1,"words":{}})",
        R"({"model":"m","pauses":[],"words":{}})",
        R"({"pauses":[],"version":1,"words":{}})",
        R"({"model":"m","pauses":[],"version":1})",
        R"({"model":"m","pauses":[{"start":1}],"version":1,"words":{}})",
        R"({"model":"m","pauses":[],"version":1,"words":{"hinglish":[{"end":1,"start":0,"text":"a"}]}})",
        R"({"model":"m","pauses":[],"version":1,"words":{"hinglish":[{"end":"1","isFiller":false,"start":0,"text":"a"}]}})",
        R"({"model":"m","pauses":[],"version":1,"words":{"hinglish":{}}})",
        R"({"model":"m","pauses":[],"version":1.5,"words":{}})",
        R"({"model":"m","pauses":[],"version":2147483648,"words":{}})",
    };
    for (const char *doc : bad) {
        SCOPED_TRACE(doc);
        qstest::writeFile(path, doc);
        EXPECT_FALSE(Transcript::read(dir.path()));
    }
    // Unknown keys are ignored and a higher version is accepted and kept, so only the shape of the
    // document decides.
    qstest::writeFile(path, R"({"extra":1,"model":"m","pauses":[],"version":9,"words":{"hindi":[]}})");
    const auto ok = Transcript::read(dir.path());
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->version, 9);
}

TEST(TranscriptFile, NonFiniteTimeFailsAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    withHinglish({word("a", 0, 1)}).write(dir.path());
    const QString path = QDir(dir.path()).filePath("transcript.json");
    const QByteArray before = qstest::readFile(path);
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        // JSON has no form for not-a-number or infinity, so the write must fail before it replaces
        // the good file.
        EXPECT_THROW(withHinglish({word("a", bad, 1)}).write(dir.path()), QsError);
        EXPECT_THROW(withHinglish({}, {{0, bad}}).write(dir.path()), QsError);
        EXPECT_EQ(qstest::readFile(path), before);
    }
    // Hidden files are listed too, so a temporary file left by a failed write would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Writing does not create the folder; a missing one is reported as a FileError.
    EXPECT_THROW(withHinglish({}).write(QDir(dir.path()).filePath("missing")), FileError);
}
