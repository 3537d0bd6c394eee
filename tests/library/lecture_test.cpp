/*
 * Checks the value types behind a recorded lecture and the text helpers that count, pick and
 * capitalise user-perceived characters. The lecture tests build records in memory and compare what
 * is derived from them: raw values read back, display texts, processing state, caption and
 * transcript fallbacks, and the reels that were kept. The grapheme tests run tables of UTF-8 text
 * through the helpers, because one visible character may take several code units. The tests share
 * no state and can run in any order.
 */
#include "library/grapheme.h"
#include "library/lecture.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace qs;

TEST(LectureRecords, RawValuesRoundTripAndRejectOthers)
{
    // Goes over the full list of steps, so a step added to the list fails here unless its raw
    // value converts both ways.
    for (ProcessingStep s : allProcessingSteps)
        EXPECT_EQ(fromRaw<ProcessingStep>(rawValue(s)), s);
    for (CaptionScript s : allCaptionScripts)
        EXPECT_EQ(fromRaw<CaptionScript>(rawValue(s)), s);
    for (BoardTopic t : allBoardTopics)
        EXPECT_EQ(fromRaw<BoardTopic>(rawValue(t)), t);
    for (FailureReason r : allFailureReasons)
        EXPECT_EQ(fromRaw<FailureReason>(rawValue(r)), r);
    EXPECT_EQ(fromRaw<NotesMode>("basic"), NotesMode::basic);
    EXPECT_EQ(fromRaw<KeepDecision>("discarded"), KeepDecision::discarded);

    for (int bad : {4, -1})
        EXPECT_FALSE(fromRaw<ProcessingStep>(bad)) << bad;
    // Matching is exact: a capital letter, a leading space or an empty string is enough to get no
    // value back.
    for (const char *bad : {"Hindi", "HINGLISH", " hindi", "", "urdu"})
        EXPECT_FALSE(fromRaw<CaptionScript>(bad)) << bad;
    for (const char *bad : {"AI", "Basic", ""})
        EXPECT_FALSE(fromRaw<NotesMode>(bad)) << bad;
    for (const char *bad : {"keep", "Kept", ""})
        EXPECT_FALSE(fromRaw<KeepDecision>(bad)) << bad;
    for (const char *bad : {"Empty", "maths"})
        EXPECT_FALSE(fromRaw<BoardTopic>(bad)) << bad;
}

TEST(LectureRecords, TextsOfTheEnumerations)
{
    EXPECT_EQ(title(ProcessingStep::findingBoard), "Finding the board moments");
    EXPECT_EQ(title(ProcessingStep::cuttingReels), "Cutting your reels");
    EXPECT_EQ(toggleTitle(CaptionScript::hindi), QString::fromUtf8("हिंदी"));
    EXPECT_EQ(spokenName(CaptionScript::hindi), "Hindi");
    EXPECT_TRUE(message(FailureReason::diskFull).startsWith("Your computer ran out of space"));
}

TEST(LectureRecords, StatusProcessingAndEquality)
{
    EXPECT_TRUE(LectureStatus::processing(ProcessingStep::transcribing, 0.5, 3).isProcessing());
    // A failed status also carries a step, here cuttingReels, and still must not count as
    // processing.
    for (const LectureStatus &s : {LectureStatus::failed(ProcessingStep::cuttingReels, FailureReason::offline),
                                   LectureStatus::ready(), LectureStatus::recorded()})
        EXPECT_FALSE(s.isProcessing());
    EXPECT_EQ(LectureStatus::processing(ProcessingStep::writingNotes, 0.5, 3),
              LectureStatus::processing(ProcessingStep::writingNotes, 0.5, 3));
    // The fraction takes part in equality, so a move from 0.5 to 0.51 makes a different status.
    EXPECT_NE(LectureStatus::processing(ProcessingStep::writingNotes, 0.5, 3),
              LectureStatus::processing(ProcessingStep::writingNotes, 0.51, 3));
    EXPECT_NE(LectureStatus::ready(), LectureStatus::recorded());
}

TEST(LectureRecords, CreatorDisplayName)
{
    EXPECT_EQ(Creator(QString(), "a@b.c").displayName(), "a@b.c");
    EXPECT_EQ(Creator(std::nullopt, "a@b.c").displayName(), "a@b.c");
    // A null or absent name gives way to the email, but three spaces count as a name and come back
    // untrimmed.
    EXPECT_EQ(Creator(QString("   "), "a@b.c").displayName(), "   ");
    EXPECT_EQ(Creator(QString("Asha"), "a@b.c").displayName(), "Asha");
}

TEST(LectureRecords, CaptionWordsSplitAtSpacesOnlyAndFallBack)
{
    Reel reel(QUuid::createUuid(), "t", 0, 10, {{CaptionScript::hinglish, "base  case "}}, 0, KeepDecision::kept,
              BoardTopic::empty, 0.5);
    // The double space and the trailing space leave no empty words behind.
    EXPECT_EQ(reel.captionWords(CaptionScript::hinglish), QStringList({"base", "case"}));
    // Hindi has no entry yet, so the Hinglish caption is split instead.
    EXPECT_EQ(reel.captionWords(CaptionScript::hindi), QStringList({"base", "case"}));
    reel.captions[CaptionScript::hindi] = "a\tb";
    EXPECT_EQ(reel.captionWords(CaptionScript::hindi), QStringList({"a\tb"}));
    reel.captions[CaptionScript::english] = "";
    // An entry that exists but is empty gives no words; the fallback is for absent entries,
    // otherwise this would return "base" and "case".
    EXPECT_TRUE(reel.captionWords(CaptionScript::english).isEmpty());
    reel.captions.clear();
    EXPECT_TRUE(reel.captionWords(CaptionScript::hindi).isEmpty());
    EXPECT_FALSE(reel.end);
    EXPECT_FALSE(reel.picture);
}

TEST(LectureRecords, LectureDerivedMembers)
{
    Lecture lecture;
    // The limit is exclusive: 59.99 s is very short, 60 s is not.
    lecture.duration = 59.99;
    EXPECT_TRUE(lecture.isVeryShort());
    lecture.duration = 60;
    EXPECT_FALSE(lecture.isVeryShort());
    // Without a folder there is no movie path, so callers must check for a value first.
    EXPECT_FALSE(lecture.movieURL());
    lecture.folder = "/tmp/lib/2026-01-01 10-00";
    EXPECT_EQ(lecture.movieURL(), "/tmp/lib/2026-01-01 10-00/original.mov");

    const TranscriptParagraph hinglish{0, 1, {TranscriptToken::word(0, "a", 1, 2, false)}};
    EXPECT_TRUE(lecture.transcript(CaptionScript::hindi).isEmpty());
    lecture.transcripts[CaptionScript::hinglish] = {hinglish};
    EXPECT_EQ(lecture.transcript(CaptionScript::english), QList<TranscriptParagraph>{hinglish});
    // An empty English transcript is still an entry, so it hides the Hinglish one that the line
    // before fell back to.
    lecture.transcripts[CaptionScript::english] = {};
    EXPECT_TRUE(lecture.transcript(CaptionScript::english).isEmpty());

    Reel kept;
    kept.decision = KeepDecision::kept;
    kept.title = "k";
    Reel other;
    lecture.reels = {other, kept, other};
    // Stops the test on a wrong count, since first() below must not be called on an empty list.
    // The two default reels are filtered out because their decision is not "kept".
    ASSERT_EQ(lecture.keptReels().size(), 1);
    EXPECT_EQ(lecture.keptReels().first().title, "k");
    EXPECT_FALSE(lecture.isTranscribed);
    EXPECT_FALSE(lecture.creator);
}

TEST(Graphemes, CountsUserPerceivedCharacters)
{
    struct Case {
        const char *text;
        qsizetype count;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"हिंदी", 2},                   // हिं + दी
        {"👍🏽", 1},                      // emoji with skin tone
        {"👨‍👩‍👧", 1},                      // family joined by zero-width joiners
        {"🇮🇳", 1},                      // flag
        {"e\u0301", 1},                 // e with combining acute
        {"\r\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(graphemeCount(text), c.count);
    }
    EXPECT_EQ(lastGrapheme(QString::fromUtf8("ok👨‍👩‍👧")), QString::fromUtf8("👨‍👩‍👧"));
    // The danda is a character of its own and does not merge with the vowel sign before it.
    EXPECT_EQ(lastGrapheme(QString::fromUtf8("है।")), QString::fromUtf8("।"));
    EXPECT_EQ(lastGrapheme(""), "");
    EXPECT_EQ(firstGrapheme(QString::fromUtf8("👨‍👩‍👧ok")), QString::fromUtf8("👨‍👩‍👧"));
    EXPECT_EQ(firstGrapheme(QString::fromUtf8("e\u0301cole")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(firstGrapheme(""), "");
}

TEST(Graphemes, CapitalisedTakesTheFirstUserPerceivedCharacterOnly)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", ""},
        {"cell energy", "Cell energy"},
        {"ßeta", "SSeta"},                    // upper case may be longer
        {"e\u0301cole", "E\u0301cole"},      // the mark stays with its letter
        {"ǆungla", "Ǆungla"},                 // upper case, not title case
        {"ऊर्जा", "ऊर्जा"},                       // no case
        {"👍🏽 good", "👍🏽 good"},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(capitalised(QString::fromUtf8(text)), QString::fromUtf8(expected));
    }
}
