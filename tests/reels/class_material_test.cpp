/*
 * Checks how a recorded class, made of a movie, a duration and optional transcript and input log,
 * is turned into render plans for the full video or for a reel. The helpers build one class with
 * known cuts and one long stroke, and the tests compare the resulting timeline, captions, camera
 * and pointer. Subtitles are made from the same words, moved onto a timeline that a plan has
 * already produced. The last tests load the material from a folder, where unreadable documents
 * have to count as absent.
 */
#include "reels/class_material.h"

#include "library/lecture_folders.h"
#include "reels_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;
using namespace reelstest;

namespace {

using Kind = InputEvent::Kind;

Transcript transcriptOf(const std::map<CaptionScript, QList<TranscriptWord>> &words,
                        const QList<TranscriptPause> &pauses = {})
{
    return Transcript(QStringLiteral("openai_whisper-small"), words, pauses);
}

// Speech until 20 s with a filler and a long pause, then 10 s of silent writing.
Transcript classTranscript()
{
    // Both scripts carry the same times and filler flags word for word, so the same cuts suit
    // either. The pause is given as start and length: 2.5–5, from the end of the third word to the
    // start of the fourth. English is left out on purpose, since the fallback cases depend on
    // that.
    return transcriptOf({{CaptionScript::hinglish,
                          {word("aaj", 1, 1.4), word("umm", 1.5, 2, true), word("hum", 2.1, 2.5),
                           word("recursion", 5, 5.6), word("padhenge.", 5.7, 6.2), word("dekho", 19, 19.5)}},
                         {CaptionScript::hindi,
                          {word("आज", 1, 1.4), word("उम्म", 1.5, 2, true), word("हम", 2.1, 2.5),
                           word("रिकर्शन", 5, 5.6), word("पढ़ेंगे।", 5.7, 6.2), word("देखो", 19, 19.5)}}},
                        {{2.5, 2.5}});
}

// One stroke from 21 to 31 s, after the last word of classTranscript() ends at 19.5. Its 10 s are
// above the 8 s that silent writing needs to be sped up. The size can be swapped to get a portrait
// recording.
EventLogDocument writingLog(int width = 1920, int height = 1080)
{
    std::vector<InputEvent> events{event(Kind::move, 0.5, 0.5, 0.5)};
    events.push_back(event(Kind::down, 21, 0.3, 0.4));
    // 99 moves, 0.1 s apart from 21.1 to 30.9, drift slowly to the right, so the stroke has
    // movement for a camera to follow.
    for (int i = 1; i < 100; ++i)
        events.push_back(event(Kind::move, 21 + i * 0.1, 0.3 + 0.001 * i, 0.4));
    events.push_back(event(Kind::up, 31, 0.4, 0.4));
    return EventLogDocument({width, height}, events);
}

// Flattens the lines, so a test can check the words without depending on where lines break. A
// missing track and an empty one both give an empty list, which is why CaptionScripts checks
// has_value() separately.
QStringList lineWords(const std::optional<CaptionTrack> &track)
{
    QStringList words;
    if (track) {
        for (const CaptionTrack::Line &line : track->lines()) {
            for (const TranscriptWord &w : line.words)
                words.append(w.text);
        }
    }
    return words;
}

} // namespace

TEST(ClassMaterial, ShortClassesLastAtLeastATenthOfASecond)
{
    // A duration of 0 is raised to 0.1 s, which leaves one segment above the 0.08 s minimum
    // instead of an empty timeline.
    const ClassMaterial material(QStringLiteral("/nowhere/original.mov"), 0);
    expectSegments(material.fullTimeline(true, 2).segments(), {{0, 0.1, 1}});
    const RenderPlan plan = material.full({});
    expectSegments(plan.timeline.segments(), {{0, 0.1, 1}});
    EXPECT_FALSE(plan.size);
    EXPECT_FALSE(plan.title);
}

TEST(ClassMaterial, WithoutTranscriptNothingIsCutSpedUpOrCaptioned)
{
    // The log holds 10 s of writing that would be sped up if it were known to be silent. Without
    // words that cannot be told, so the whole 40 s stay at normal speed. The pointer needs the log
    // and the flag but no transcript.
    const ClassMaterial material(QStringLiteral("m.mov"), 40, std::nullopt, writingLog(), true);
    const RenderPlan plan = material.full({true, 2, true, 1, CaptionScript::hinglish});
    expectSegments(plan.timeline.segments(), {{0, 40, 1}});
    EXPECT_FALSE(plan.captions);
    EXPECT_EQ(material.subtitles(CaptionScript::hinglish, plan.timeline), QString());
    EXPECT_TRUE(material.spoken().isEmpty());
    EXPECT_TRUE(plan.pointer);
}

TEST(ClassMaterial, FullPlan)
{
    // The pause 2.5–5 keeps 0.15 s at both ends, so the cut is 2.65–4.85, while the filler is cut
    // exactly at its own times. A speed above 1 is used as given, as the 3 shows; 1, 0.5, NaN and
    // infinity fall back to 2.
    struct Case {
        const char *name;
        ClassMaterial::FullOptions options;
        std::vector<EditSegment> segments;
        bool captions;
    };
    // Cuts: the filler 1.5–2 and the pause 2.65–4.85; silent writing 21–31 (until the end at 40).
    const Case cases[] = {
        {"cut and sped up", {true, 2, true, 1, CaptionScript::hinglish},
         {{0, 1.5, 1}, {2, 2.65, 1}, {4.85, 21, 1}, {21, 31, 2}, {31, 40, 1}}, true},
        {"kept whole but still sped up", {false, 3, false, 1, CaptionScript::hinglish},
         {{0, 21, 1}, {21, 31, 3}, {31, 40, 1}}, false},
        {"a speed of 1 is replaced by 2", {false, 1, false, 1, CaptionScript::hinglish},
         {{0, 21, 1}, {21, 31, 2}, {31, 40, 1}}, false},
        {"a speed under 1 is replaced by 2", {false, 0.5, false, 1, CaptionScript::hinglish},
         {{0, 21, 1}, {21, 31, 2}, {31, 40, 1}}, false},
        {"a speed that is not a number is replaced by 2", {false, std::nan(""), false, 1, CaptionScript::hinglish},
         {{0, 21, 1}, {21, 31, 2}, {31, 40, 1}}, false},
        {"an infinite speed is replaced by 2", {false, INFINITY, false, 1, CaptionScript::hinglish},
         {{0, 21, 1}, {21, 31, 2}, {31, 40, 1}}, false},
    };
    // The log is present but the last argument is false, so the camera can follow the writing
    // while the plan has no pointer.
    const ClassMaterial material(QStringLiteral("m.mov"), 40, classTranscript(), writingLog(), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RenderPlan plan = material.full(c.options);
        expectSegments(plan.timeline.segments(), c.segments);
        EXPECT_EQ(plan.captions.has_value(), c.captions);
        // The scale is passed through even in the cases without captions.
        EXPECT_EQ(plan.captionScale, c.options.captionScale);
        EXPECT_FALSE(plan.pointer);
        EXPECT_FALSE(plan.camera.moves.empty()); // the writing burst zooms in
    }
}

TEST(ClassMaterial, CaptionScripts)
{
    // These words are timed on their own rather than matched to the Hinglish ones. "umm" lies in
    // the filler cut 1.5–2 and "study" (3–3.4) in the pause cut 2.65–4.85, yet both must stay in
    // the captions.
    const QList<TranscriptWord> english{word("today", 1, 1.4), word("umm", 1.5, 2, true), word("we", 2.1, 2.5),
                                        word("study", 3, 3.4), word("recursion.", 5, 5.6)};
    struct Case {
        const char *name;
        Transcript transcript;
        CaptionScript script;
        std::optional<QStringList> words; // none: no captions
    };
    // Falling back to Hinglish happens for English alone: asking for Hinglish when there is just
    // Hindi gives no captions at all. In the Hindi-only cases the cut comes from the filler flag
    // on the Hindi words.
    const Case cases[] = {
        {"Hinglish drops the cut words", classTranscript(), CaptionScript::hinglish,
         QStringList{"aaj", "hum", "recursion", "padhenge.", "dekho"}},
        {"Hindi drops the cut words", classTranscript(), CaptionScript::hindi,
         QStringList{"आज", "हम", "रिकर्शन", "पढ़ेंगे।", "देखो"}},
        {"English without English words falls back to the Hinglish words, cut like them",
         classTranscript(), CaptionScript::english, QStringList{"aaj", "hum", "recursion", "padhenge.", "dekho"}},
        {"English words are all kept, the one inside a cut too",
         transcriptOf({{CaptionScript::hinglish, classTranscript().wordsFor(CaptionScript::hinglish).value()},
                       {CaptionScript::english, english}},
                      {{2.5, 2.5}}),
         CaptionScript::english, QStringList{"today", "umm", "we", "study", "recursion."}},
        {"Hindi only: Hinglish captions are absent",
         transcriptOf({{CaptionScript::hindi, classTranscript().wordsFor(CaptionScript::hindi).value()}}),
         CaptionScript::hinglish, std::nullopt},
        {"Hindi only: Hindi captions are present",
         transcriptOf({{CaptionScript::hindi, classTranscript().wordsFor(CaptionScript::hindi).value()}}),
         CaptionScript::hindi, QStringList{"आज", "हम", "रिकर्शन", "पढ़ेंगे।", "देखो"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ClassMaterial material(QStringLiteral("m.mov"), 40, c.transcript);
        const RenderPlan plan = material.full({true, 2, true, 1.5, c.script});
        // Presence is compared first, because lineWords() would return the same empty list for
        // absent captions as for a track without lines.
        EXPECT_EQ(plan.captions.has_value(), c.words.has_value());
        if (c.words) {
            EXPECT_EQ(lineWords(plan.captions), *c.words);
        }
    }
}

TEST(ClassMaterial, EnglishWordsAreMovedWithoutFillerFlags)
{
    Transcript t = classTranscript();
    // "um" lies exactly on the filler cut and "inside" within the pause cut, so neither has any
    // kept time. "after" is the one word that plays in full.
    t.setWords({word("um", 1.5, 2, true), word("inside", 3, 3.5), word("after", 6, 6.5)}, CaptionScript::english);
    const ClassMaterial material(QStringLiteral("m.mov"), 40, t);
    const RenderPlan plan = material.full({true, 2, true, 1, CaptionScript::english});
    ASSERT_TRUE(plan.captions);
    QList<TranscriptWord> shown;
    // Joins the lines again, since this test is about times and flags and not about grouping.
    for (const CaptionTrack::Line &line : plan.captions->lines())
        shown.append(line.words);
    ASSERT_EQ(shown.size(), 3);
    // Output time: 1.5 s kept before the filler, 0.65 s to the pause cut, then from 4.85.
    EXPECT_NEAR(shown[0].start, 1.5, 1e-9);
    // A word inside a cut shrinks to a point at the joint, so start and end are both 1.5, but it
    // is still listed.
    EXPECT_NEAR(shown[0].end, 1.5, 1e-9);
    EXPECT_NEAR(shown[1].start, 2.15, 1e-9);
    EXPECT_NEAR(shown[1].end, 2.15, 1e-9);
    // The source time 6 is 1.15 s after the cut ends at 4.85, so it plays at 2.15 + 1.15 = 3.3.
    EXPECT_NEAR(shown[2].start, 2.15 + 1.15, 1e-9);
    // In the timeline's own tests a word flagged as filler is dropped when words are moved. The
    // flag on "um" therefore has to be cleared for the translation to stay complete.
    for (const TranscriptWord &w : shown)
        EXPECT_FALSE(w.isFiller);
}

TEST(ClassMaterial, SpokenWords)
{
    EXPECT_EQ(ClassMaterial(QStringLiteral("m"), 1, classTranscript()).spoken(),
              classTranscript().wordsFor(CaptionScript::hinglish).value());
    // Hinglish has an entry here, but with an empty list. That must count as having no Hinglish
    // words, so the Hindi ones are used.
    const Transcript hindiOnly =
        transcriptOf({{CaptionScript::hinglish, {}}, {CaptionScript::hindi, {word("हम", 1, 2)}}});
    EXPECT_EQ(ClassMaterial(QStringLiteral("m"), 1, hindiOnly).spoken(), QList<TranscriptWord>{word("हम", 1, 2)});
    EXPECT_TRUE(ClassMaterial(QStringLiteral("m"), 1, transcriptOf({})).spoken().isEmpty());
}

TEST(ClassMaterial, ReelPlan)
{
    struct Case {
        const char *name;
        std::optional<EventLogDocument> log;
        bool drawsPointer;
        TimeRange range;
        bool follows;
        bool pointer;
    };
    // In 2–15 s the log has no event: its first move is at 0.5 s and the stroke starts at 21. The
    // camera then keeps the whole view, but the pointer is still drawn, as that depends on the log
    // and the flag and not on movement within the range.
    const Case cases[] = {
        {"writing in the reel", writingLog(), true, {18, 35}, true, true},
        {"no pointer movement in the reel", writingLog(), true, {2, 15}, false, true},
        {"no input log", std::nullopt, true, {18, 35}, false, false},
        {"pointer not hidden", writingLog(), false, {18, 35}, true, false},
        {"portrait recording: the window is the whole width", writingLog(1080, 1920), true, {18, 35}, false, true},
    };
    const ClassMaterial base(QStringLiteral("m.mov"), 40, classTranscript());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes movie, duration and transcript from the shared base, so the cases differ just in
        // log and pointer flag.
        const ClassMaterial material(base.movie, base.duration, base.transcript, c.log, c.drawsPointer);
        const RenderPlan plan = material.reel(c.range, QStringLiteral("Base case"), CaptionScript::hinglish, 1.25);
        EXPECT_EQ(plan.size, RenderPlan::reelSize);
        // The plan is compared with the constant above; these numbers also fix the constant itself
        // at 1080 × 1920.
        EXPECT_EQ(plan.size->width(), 1080);
        EXPECT_EQ(plan.size->height(), 1920);
        EXPECT_EQ(plan.title, QStringLiteral("Base case"));
        EXPECT_EQ(plan.captionScale, 1.25);
        EXPECT_EQ(plan.pointer.has_value(), c.pointer);
        // Following shows either as camera moves or as a start other than the whole view, since a
        // window placed once may need no later move.
        EXPECT_EQ(!plan.camera.moves.empty() || plan.camera.start != CameraPath::wholeView, c.follows);
        for (const EditSegment &s : plan.timeline.segments()) {
            // The stroke 21–31 lies inside 18–35 and would be sped up in a full plan.
            EXPECT_EQ(s.speed, 1); // never sped up
            EXPECT_GE(s.start, c.range.lower);
            EXPECT_LE(s.end, c.range.upper);
        }
        ASSERT_TRUE(plan.captions);
    }
    // Cuts are made whatever the settings: the pause and the filler inside the reel.
    const RenderPlan early = base.reel({0, 10}, std::nullopt, CaptionScript::hinglish, 1);
    // The range ends at 10 s, before "dekho" at 19, so four words are left for the captions.
    expectSegments(early.timeline.segments(), {{0, 1.5, 1}, {2, 2.65, 1}, {4.85, 10, 1}});
    EXPECT_EQ(lineWords(early.captions), (QStringList{"aaj", "hum", "recursion", "padhenge."}));
    // The portrait window of a widescreen class.
    const ClassMaterial wide(base.movie, base.duration, base.transcript, writingLog(), false);
    // A 9:16 window as high as the 1080 px picture is 607.5 px wide, and 607.5 / 1920 = 0.31640625
    // of the width.
    EXPECT_NEAR(wide.reel({18, 35}, std::nullopt, CaptionScript::hinglish, 1).camera.start.width, 0.31640625, 1e-9);
    const ClassMaterial withoutLog(base.movie, base.duration, base.transcript);
    EXPECT_EQ(withoutLog.reel({18, 35}, std::nullopt, CaptionScript::hinglish, 1).camera, CameraPath::whole());
}

TEST(ClassMaterial, SubtitlesListTheCaptionWords)
{
    Transcript t = classTranscript();
    QList<TranscriptWord> hinglish = t.wordsFor(CaptionScript::hinglish).value();
    // An empty word between "aaj" and the filler; it must leave neither a block nor a double space
    // in the text.
    hinglish.insert(1, word("", 1.41, 1.45));
    t.setWords(hinglish, CaptionScript::hinglish);
    const ClassMaterial material(QStringLiteral("m.mov"), 40, t);
    const EditTimeline timeline = material.full({}).timeline;
    // The first block ends with its last word: 6.2 becomes 2.15 + 1.35 = 3.5, without the 0.8 s
    // that a caption line is held. Its 27 characters would also not fit one caption line, so
    // subtitle blocks are not the CaptionTrack lines. "dekho" moves from 19 to 2.15 + 14.15 =
    // 16.3.
    const QString srt = material.subtitles(CaptionScript::hinglish, timeline);
    // The filler and the empty word are left out; times are on the edited timeline.
    EXPECT_EQ(srt, QStringLiteral("1\n00:00:01,000 --> 00:00:03,500\naaj hum recursion padhenge.\n\n"
                                  "2\n00:00:16,300 --> 00:00:16,800\ndekho\n"));
    // There is one arrow per block, so the Hindi words split into two blocks as well.
    EXPECT_EQ(material.subtitles(CaptionScript::hindi, timeline).count(QStringLiteral("-->")), 2);
    EXPECT_EQ(ClassMaterial(QStringLiteral("m"), 5).subtitles(CaptionScript::hinglish, timeline), QString());
}

TEST(ClassMaterial, LoadsALectureFolder)
{
    const QString folder = qstest::fixturePath(QStringLiteral("reels-lecture"));
    const auto meta = LectureFolders::meta(folder);
    ASSERT_TRUE(meta);
    const ClassMaterial material(folder, *meta);
    EXPECT_EQ(material.movie, QDir(folder).filePath(QStringLiteral("original.mov")));
    EXPECT_EQ(material.duration, 62.5);
    ASSERT_TRUE(material.transcript);
    ASSERT_TRUE(material.events);
    EXPECT_EQ(material.events->capture.width, 1920);
    EXPECT_TRUE(material.drawsPointer);
    const RenderPlan plan = material.full({});
    EXPECT_TRUE(plan.pointer);
    EXPECT_FALSE(plan.camera.moves.empty());
    // Default options already speed silent writing up by 2. Searching for one such segment avoids
    // tying the test to the exact cuts of the fixture.
    const bool spedUp = std::any_of(plan.timeline.segments().begin(), plan.timeline.segments().end(),
                                    [](const EditSegment &s) { return s.speed == 2; });
    EXPECT_TRUE(spedUp);
}

TEST(ClassMaterial, MissingOrBrokenDocumentsAreAbsent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LectureMeta meta;
    meta.duration = 12;
    struct Case {
        const char *name;
        QByteArray events;
        QByteArray transcript;
    };
    // The three stages of failure: no file, text that does not parse, and valid JSON whose fields
    // are missing or of the wrong type. Empty bytes mean that the file is not written.
    const Case cases[] = {
        {"no files", {}, {}},
        {"not JSON", "{nope", "[1, 2"},
        {"wrong shape", R"({"version":1,"capture":{"width":"x"},"events":[]})", R"({"version":1})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied and made again for every case, so a document written by an earlier
        // one cannot be loaded by the next.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        if (!c.events.isEmpty())
            qstest::writeFile(QDir(dir.path()).filePath(QStringLiteral("events.json")), c.events);
        if (!c.transcript.isEmpty())
            qstest::writeFile(QDir(dir.path()).filePath(QStringLiteral("transcript.json")), c.transcript);
        const ClassMaterial material(dir.path(), meta);
        EXPECT_FALSE(material.events);
        EXPECT_FALSE(material.transcript);
        EXPECT_FALSE(material.drawsPointer);
        // The plans must still be usable: the metadata gives the duration, and both the full plan
        // and the reel use the unmoving whole view.
        const RenderPlan plan = material.full({});
        EXPECT_EQ(plan.camera, CameraPath::whole());
        EXPECT_FALSE(plan.pointer);
        EXPECT_EQ(material.reel({0, 10}, std::nullopt, CaptionScript::hinglish, 1).camera, CameraPath::whole());
    }
}
