/*
 * Applies documents to a Lecture in memory and checks which of its fields change and which stay. A
 * transcript sets the paragraphs per script and the filler savings, notes set the sections and
 * their details, and reels take their caption words from the transcript passed beside them. No
 * files are read or written, so the folder paths are plain text.
 */
#include "library/lecture.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include "print_helpers.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

// Word i lasts from start + i to half a second later: wordsFrom(100, 12) runs from w0 at 100 to
// w11 ending at 111.5.
QList<TranscriptWord> wordsFrom(double start, int n, bool filler = false)
{
    QList<TranscriptWord> list;
    for (int i = 0; i < n; ++i)
        list.append(TranscriptWord{QStringLiteral("w%1").arg(i), start + i, start + i + 0.5, filler});
    return list;
}

ReelClip clipOver(double start, double end, std::optional<QString> picture = std::nullopt)
{
    return ReelClip{QUuid::createUuid(), "Reel", start, end, end - start, KeepDecision::undecided, picture};
}

} // namespace

TEST(LectureAssembly, TranscriptReplacesParagraphsOfEveryScript)
{
    Lecture lecture;
    const Transcript first("m", {{CaptionScript::hinglish, wordsFrom(0, 3)}, {CaptionScript::hindi, wordsFrom(0, 2)}},
                           {{10, 1.3}});
    lecture.apply(first);
    EXPECT_TRUE(lecture.isTranscribed);
    EXPECT_EQ(lecture.transcripts.count(CaptionScript::english), 0u);
    // There is no English list, so the lookup falls back to Hinglish; count() above shows that
    // nothing was stored under English.
    EXPECT_EQ(lecture.transcript(CaptionScript::english), first.paragraphs(CaptionScript::hinglish));
    // The entry {10, 1.3} gives savings of 1.0, so 0.3 of it is not counted.
    EXPECT_NEAR(lecture.fillerSavings, 1.0, 1e-9);

    // Applying again replaces the whole map instead of merging, so an English list without words
    // leaves one entry and no Hinglish text.
    const Transcript second("m", {{CaptionScript::english, {}}}, {});
    lecture.apply(second);
    EXPECT_EQ(lecture.transcripts.size(), 1u);
    EXPECT_EQ(lecture.transcripts.count(CaptionScript::english), 1u);
    EXPECT_TRUE(lecture.transcript(CaptionScript::hinglish).isEmpty());
}

TEST(LectureAssembly, NotesTakeSectionsModeFlagAndPages)
{
    Lecture lecture;
    // These fields are filled first so that the checks below can show that applying notes leaves
    // them alone.
    lecture.fillerSavings = 4;
    lecture.reels = {Reel()};
    lecture.transcripts[CaptionScript::hindi] = {TranscriptParagraph{}};
    NotesSection s{QUuid::createUuid(), "H", {"k"}, 0, 1, BoardTopic::empty, {}};
    NotesDocument doc(NotesMode::basic, CaptionScript::english, {s}, true, 7);
    doc.aiSkipped = "why";
    lecture.apply(doc);
    EXPECT_EQ(lecture.sections, QList<NotesSection>{s});
    EXPECT_EQ(lecture.notesMode, NotesMode::basic);
    EXPECT_TRUE(lecture.noWritingDetected);
    EXPECT_EQ(lecture.notesPageCount, 7);
    EXPECT_EQ(lecture.script, CaptionScript::hinglish);
    EXPECT_EQ(lecture.fillerSavings, 4);
    EXPECT_EQ(lecture.reels.size(), 1);
    EXPECT_EQ(lecture.transcripts.size(), 1u);
}

TEST(LectureAssembly, ReelCaptionsFromWordsInsideTheClip)
{
    QList<TranscriptWord> hinglish = wordsFrom(100, 12);
    QList<TranscriptWord> hindi = wordsFrom(100, 3, true); // all fillers
    // Against a clip from 100 to 111.5, early begins 0.1 before it and late ends 0.1 after it; a
    // word that is partly outside is left out.
    QList<TranscriptWord> english{{"edge", 100, 111.5, false}, {"early", 99.9, 101, false}, {"late", 105, 111.6, false}};
    const Transcript t("m", {{CaptionScript::hinglish, hinglish}, {CaptionScript::hindi, hindi},
                             {CaptionScript::english, english}},
                       {});
    Lecture lecture;
    lecture.folder = "/lib/one";
    const ReelClip clip = clipOver(100, 111.5, QString("reels/X.jpg"));
    lecture.apply(ReelsDocument({clip}), t);
    ASSERT_EQ(lecture.reels.size(), 1);
    const Reel &reel = lecture.reels[0];
    // All twelve words fit the clip, but the caption stops at eight.
    EXPECT_EQ(reel.captions.at(CaptionScript::hinglish), "w0 w1 w2 w3 w4 w5 w6 w7");
    EXPECT_EQ(reel.captions.count(CaptionScript::hindi), 0u);
    EXPECT_EQ(reel.captions.at(CaptionScript::english), "edge"); // both bounds inclusive
    // Hindi had fillers alone, so it has no caption and the lookup falls back to the eight
    // Hinglish words.
    EXPECT_EQ(reel.captionWords(CaptionScript::hindi).size(), 8);
    EXPECT_EQ(reel.id, clip.id);
    EXPECT_EQ(reel.end, 111.5);
    EXPECT_EQ(reel.duration, clip.duration);
    EXPECT_EQ(reel.highlightedWord, 0);
    EXPECT_EQ(reel.topic, BoardTopic::empty);
    EXPECT_EQ(reel.cropFocus, 0.5);
    EXPECT_EQ(reel.picture, "/lib/one/reels/X.jpg");

    lecture.apply(ReelsDocument({clip}), std::nullopt);
    EXPECT_TRUE(lecture.reels[0].captions.empty());
    EXPECT_TRUE(lecture.reels[0].captionWords(CaptionScript::english).isEmpty());
}

TEST(LectureAssembly, ReelPicturesStayInsideTheFolder)
{
    struct Case {
        std::optional<QString> folder;
        std::optional<QString> path;
        std::optional<QString> picture;
    };
    // A picture path is joined to the folder when it is relative and stays below it.
    // reels/../../x.jpg goes down one level and up two, which ends in /lib, so it is dropped like
    // an absolute path.
    const Case cases[] = {
        {QString("/lib/one"), QString("reels/A.jpg"), QString("/lib/one/reels/A.jpg")},
        {std::nullopt, QString("reels/A.jpg"), std::nullopt},
        {QString("/lib/one"), std::nullopt, std::nullopt},
        {QString("/lib/one"), QString("/etc/passwd"), std::nullopt},
        {QString("/lib/one"), QString("../two/reels/A.jpg"), std::nullopt},
        {QString("/lib/one"), QString("reels/../../x.jpg"), std::nullopt},
        {QString("/lib/one"), QString(""), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.value_or("(none)").toStdString());
        Lecture lecture;
        lecture.folder = c.folder;
        lecture.apply(ReelsDocument({clipOver(0, 10, c.path)}), std::nullopt);
        EXPECT_EQ(lecture.reels[0].picture, c.picture);
    }
}
