/*
 * Checks the text and step logic behind the processing screen as plain function calls, with no
 * widget or model built. Lectures are made in memory with a chosen status, and each case compares
 * the returned steps, titles and notes with exact strings. The status picks the row states: steps
 * before the current one are done, the current one is active or failed, and later ones are
 * pending. The lecture's duration feeds the transcribing text and the subtitle.
 */
#include "ui/lecture/processing_view.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using qs::FailureReason;
using qs::Lecture;
using qs::LectureStatus;
using qs::ProcessingStep;
using State = qs::ProgressSteps::StepState;
namespace P = qs::ProcessingPresenter;

// The default of 1500 s is 25 minutes, which is where the expected "25 min transcribed" comes
// from.
Lecture withStatus(LectureStatus status, double duration = 1500)
{
    Lecture l;
    l.title = QStringLiteral("Optics");
    l.duration = duration;
    l.status = status;
    return l;
}

// An empty detail stands for a step that must report no detail at all, which is not the same as an
// empty string.
struct Row {
    State state;
    std::optional<QString> detail;
};

void expectSteps(const Lecture &lecture, bool basicOnly, const std::vector<Row> &rows)
{
    const auto steps = P::steps(lecture, basicOnly);
    // The assertion leaves this helper when the counts differ, so the loop can't index past the
    // end of the steps. It does not end the calling test, whose later blocks still run.
    ASSERT_EQ(steps.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(steps[i].id, int(i));
        EXPECT_EQ(steps[i].title, qs::title(qs::allProcessingSteps[i]));
        EXPECT_EQ(steps[i].state, rows[i].state);
        EXPECT_EQ(steps[i].detail, rows[i].detail);
    }
}

TEST(ProcessingPresenter, StepsByStatus)
{
    const QString transcribed = QStringLiteral("25 min transcribed, fillers marked");
    {
        SCOPED_TRACE("processing at the notes, AI");
        expectSteps(withStatus(LectureStatus::processing(ProcessingStep::writingNotes, 0.5, 2)), false,
                    {{State::done, transcribed},
                     {State::done, "14 board moments found"},
                     {State::active, qs::ProcessingTexts::notesAiActive},
                     {State::pending, std::nullopt}});
    }
    {
        SCOPED_TRACE("processing at the notes, basic only");
        // The status is the same as above; only the flag changes, so the notes detail must switch
        // from the AI text to the basic one.
        const auto steps = P::steps(withStatus(LectureStatus::processing(ProcessingStep::writingNotes, 0.5, 2)), true);
        EXPECT_EQ(steps[2].detail, QStringLiteral("Making basic notes on your computer"));
    }
    {
        SCOPED_TRACE("failed at transcribing");
        expectSteps(withStatus(LectureStatus::failed(ProcessingStep::transcribing, FailureReason::transcriptionFailed)),
                    false,
                    {{State::failed, "Stopped"}, {State::pending, {}}, {State::pending, {}}, {State::pending, {}}});
    }
    {
        SCOPED_TRACE("render failed at the reels");
        // The failed step has its own detail for renderFailed, while the three before it keep
        // their done texts.
        expectSteps(withStatus(LectureStatus::failed(ProcessingStep::cuttingReels, FailureReason::renderFailed)), false,
                    {{State::done, transcribed},
                     {State::done, "14 board moments found"},
                     {State::done, "5 sections, 6 pages"},
                     {State::failed, "Reel 3 of 4 couldn't be rendered"}});
    }
    {
        SCOPED_TRACE("offline at the reels");
        // Same step, other reason: the reel numbers appear for a failed render, and an offline
        // failure falls back to the general "Stopped".
        const auto steps =
            P::steps(withStatus(LectureStatus::failed(ProcessingStep::cuttingReels, FailureReason::offline)), false);
        EXPECT_EQ(steps[3].detail, QStringLiteral("Stopped"));
    }
    {
        SCOPED_TRACE("ready");
        expectSteps(withStatus(LectureStatus::ready()), false,
                    {{State::done, transcribed},
                     {State::done, "14 board moments found"},
                     {State::done, "5 sections, 6 pages"},
                     {State::done, "4 reels ready"}});
    }
    {
        SCOPED_TRACE("recorded");
        expectSteps(withStatus(LectureStatus::recorded()), false,
                    {{State::pending, {}}, {State::pending, {}}, {State::pending, {}}, {State::pending, {}}});
    }
}

TEST(ProcessingPresenter, MinutesOfTheTranscribingStep)
{
    struct Case {
        double duration;
        QString active;
        QString done;
    };
    // Both texts cut to whole minutes, but the done text starts at 1. So 45 s gives 0 while active
    // and 1 when done, 119.9 s gives 1 in both, and NaN counts as 0 s.
    const Case cases[] = {
        {45, "Transcribing 0 min of Hinglish speech on your computer", "1 min transcribed, fillers marked"},
        {119.9, "Transcribing 1 min of Hinglish speech on your computer", "1 min transcribed, fillers marked"},
        {1500, "Transcribing 25 min of Hinglish speech on your computer", "25 min transcribed, fillers marked"},
        {std::numeric_limits<double>::quiet_NaN(), "Transcribing 0 min of Hinglish speech on your computer",
         "1 min transcribed, fillers marked"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.duration);
        const auto texts = P::texts(ProcessingStep::transcribing, c.duration, false);
        EXPECT_EQ(texts.active, c.active);
        EXPECT_EQ(texts.done, c.done);
    }
}

TEST(ProcessingPresenter, FooterTexts)
{
    EXPECT_EQ(P::minutesLeft(0), QStringLiteral("About 0 minutes left"));
    EXPECT_EQ(P::minutesLeft(1), QStringLiteral("About 1 minute left"));
    EXPECT_EQ(P::minutesLeft(2), QStringLiteral("About 2 minutes left"));
    struct Case {
        double progress;
        QString text;
    };
    // The percentage is cut, not rounded: 0.427 gives 42 and 0.999 gives 99, so 100 is not shown
    // for work that is nearly complete. Infinity reads as 0.
    const Case cases[] = {{0, "· 0%"}, {0.427, "· 42%"}, {0.999, "· 99%"}, {1, "· 100%"},
                          {std::numeric_limits<double>::infinity(), "· 0%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(P::percent(c.progress), c.text);
    }
    EXPECT_EQ(P::title(LectureStatus::failed(ProcessingStep::findingBoard, FailureReason::diskFull)),
              QStringLiteral("One step didn't finish"));
    // Of the statuses tried here, only the failed one changes the heading.
    for (const auto &status : {LectureStatus::ready(), LectureStatus::recorded(),
                               LectureStatus::processing(ProcessingStep::transcribing, 0, 1)})
        EXPECT_EQ(P::title(status), QStringLiteral("Turning your class into notes and reels"));
    EXPECT_EQ(P::failedTitle(ProcessingStep::transcribing), QStringLiteral("Listening to your class didn't finish"));
    EXPECT_EQ(P::failedNote(ProcessingStep::transcribing), QStringLiteral("Your original recording is safe."));
    EXPECT_EQ(P::failedNote(ProcessingStep::cuttingReels),
              QStringLiteral("Your notes, captions and video are ready. Only the reels need a retry."));
    EXPECT_EQ(P::subtitle(withStatus(LectureStatus::ready(), 61)), QStringLiteral("Optics · 1:01"));
}

} // namespace
