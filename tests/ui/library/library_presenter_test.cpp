/*
 * Checks the text, order and choices that qs::LibraryPresenter derives for the library page,
 * without creating a widget. Small builders make lectures with a fixed recording time, and most
 * tests run a table of inputs and expected results through one presenter function. A scoped trace
 * names the failing row in those loops. The tests share only the constant base time, so they can
 * run in any order.
 */
#include "ui/library/library_presenter.h"

#include <gtest/gtest.h>

namespace {

using qs::Lecture;
using qs::LectureSort;
using qs::LectureStatus;
using qs::LibraryPresenter::lectures;
using qs::StatusChip;
using Chip = StatusChip::Status;
using ChipKind = StatusChip::Status::Kind;

// A fixed moment keeps sorting and subtitles independent of the clock of the machine that runs the
// tests.
const QDateTime base(QDate(2026, 3, 2), QTime(10, 0));

// A larger minutesAgo means an older lecture: 10 gives 09:50 on the base day. The duration is in
// seconds. Lectures made with the defaults share one recording time and so tie when sorted by
// date.
Lecture lecture(const QString &title, int minutesAgo = 0, double duration = 600,
                LectureStatus status = LectureStatus::ready())
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = title;
    l.recordedAt = base.addSecs(-60 * minutesAgo);
    l.duration = duration;
    l.status = status;
    return l;
}

// Keeps the order of the list, so one comparison checks both which lectures were kept and how they
// were sorted.
QStringList titles(const QList<Lecture> &list)
{
    QStringList out;
    for (const Lecture &l : list)
        out << l.title;
    return out;
}

TEST(LibraryPresenter, StateChoice)
{
    using qs::LibraryState;
    struct Case {
        bool simulatedMissing, live, needsScreen, hasLectures;
        LibraryState state;
    };
    // The simulated flag wins over everything else, even in sample mode with lectures present. A
    // permission that is really missing counts only when live and with no lectures to show; one
    // lecture is enough to get the grid instead.
    const Case cases[] = {
        {true, false, false, true, LibraryState::permissionMissing},
        {true, true, false, false, LibraryState::permissionMissing},
        {false, true, true, false, LibraryState::permissionMissing},
        {false, true, true, true, LibraryState::grid},
        {false, false, true, false, LibraryState::empty}, // sample mode ignores the permission
        {false, true, false, false, LibraryState::empty},
        {false, false, false, true, LibraryState::grid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.simulatedMissing << c.live << c.needsScreen << c.hasLectures);
        EXPECT_EQ(qs::LibraryPresenter::state(c.simulatedMissing, c.live, c.needsScreen, c.hasLectures), c.state);
    }
}

TEST(LibraryPresenter, FilterOnTitleThenCreator)
{
    // The three lectures cover a creator with a name, one with an empty name, and none. Both
    // addresses contain "school.in", which shows that a name hides its e-mail from the search.
    Lecture named = lecture("Recursion");
    named.creator = qs::Creator(QStringLiteral("Asha Verma"), QStringLiteral("asha@school.in"));
    Lecture nameless = lecture("Optics");
    nameless.creator = qs::Creator(QString(), QStringLiteral("ravi@school.in"));
    Lecture noCreator = lecture("SQL joins  twice");
    const QList<Lecture> all{named, nameless, noCreator};
    struct Case {
        QString search;
        QStringList kept;
    };
    // Matching ignores case, as "RECUR" shows. Two spaces match only the title that contains two
    // in a row, and " recursion" finds nothing because no title has that leading space.
    const Case cases[] = {
        {"", {"Recursion", "Optics", "SQL joins  twice"}},
        {"RECUR", {"Recursion"}},
        {"asha", {"Recursion"}},
        {"school.in", {"Optics"}},           // the e-mail only counts when the name is missing or empty
        {"ravi@", {"Optics"}},
        {"  ", {"SQL joins  twice"}},        // taken as typed, not trimmed
        {" recursion", {}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        // The lectures share a recording time, so sorting by newest leaves them in input order and
        // the expected lists can follow it.
        EXPECT_EQ(titles(lectures(all, c.search, LectureSort::newest)), c.kept);
    }
}

TEST(LibraryPresenter, SortKeepsStoreOrderOnTies)
{
    // Both sort keys come in tied pairs: a and c are 10 minutes old, b and d are 5; b and c last
    // 900 seconds, a and d 300.
    const QList<Lecture> all{lecture("a", 10, 300), lecture("b", 5, 900), lecture("c", 10, 900),
                             lecture("d", 5, 300)};
    EXPECT_EQ(titles(lectures(all, "", LectureSort::newest)), (QStringList{"b", "d", "a", "c"}));
    // Oldest is not newest reversed. Reversing b, d, a, c would give c, a, d, b, but tied lectures
    // must stay in store order, so a comes before c and b before d.
    EXPECT_EQ(titles(lectures(all, "", LectureSort::oldest)), (QStringList{"a", "c", "b", "d"}));
    EXPECT_EQ(titles(lectures(all, "", LectureSort::longest)), (QStringList{"b", "c", "a", "d"}));
}

TEST(LibraryPresenter, Summary)
{
    const auto processing = LectureStatus::processing(qs::ProcessingStep::findingBoard, 0.3, 2);
    const auto recorded = LectureStatus::recorded();
    struct Case {
        QList<Lecture> lectures;
        bool live;
        QString summary;
    };
    // A ready count of zero is left out when live and written as "0 ready" in sample mode. The
    // processing part appears only when something is processing. Recorded lectures add to the
    // class total alone, so one of them when live gives just "1 class".
    const Case cases[] = {
        {{lecture("a")}, true, "1 class · 1 ready"},
        {{lecture("a", 0, 1, recorded)}, true, "1 class"},
        {{lecture("a", 0, 1, recorded), lecture("b", 0, 1, recorded)}, false, "2 classes · 0 ready"},
        {{}, true, "0 classes"},
        {{lecture("a"), lecture("b", 0, 1, processing), lecture("c", 0, 1, processing)}, true,
         "3 classes · 1 ready · 2 processing"},
        {{lecture("b", 0, 1, processing)}, true, "1 class · 1 processing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        EXPECT_EQ(qs::LibraryPresenter::summary(c.lectures, c.live), c.summary);
    }
}

TEST(LibraryPresenter, StatusChips)
{
    using qs::TranscriptionJob;
    using qs::TranscriptionStage;
    // Wraps a stage in a running transcript job, so the table rows differ only in the stage and
    // its fraction.
    const auto running = [](TranscriptionStage stage) {
        return TranscriptionJob{TranscriptionJob::Kind::transcript, TranscriptionJob::State::running(stage)};
    };
    // The lectures below are built by copying one another, so the order of these steps matters:
    // withReels inherits the section of withNotes, and readyReels differs from withReels only in
    // its status.
    Lecture recorded = lecture("r", 0, 60, LectureStatus::recorded());
    recorded.isTranscribed = false;
    Lecture transcribed = recorded;
    transcribed.isTranscribed = true;
    Lecture withNotes = recorded;
    withNotes.sections.append(qs::NotesSection{});
    Lecture withReels = withNotes;
    withReels.notesMode = qs::NotesMode::basic;
    withReels.reels.append(qs::Reel{});
    withReels.reels.append(qs::Reel{});
    Lecture ready = lecture("ready");
    Lecture readyReels = withReels;
    readyReels.status = LectureStatus::ready();

    struct Case {
        const char *name;
        Lecture lecture;
        std::optional<TranscriptionJob> job;
        std::vector<Chip> chips;
    };
    const Chip rec = Chip::of(ChipKind::recorded);
    // Percentages are cut, not rounded: 0.427 gives 42 and 0.999 gives 99, so unfinished work does
    // not read as 100. A running stage with a percentage replaces the transcript or notes chip.
    // Downloading, loading the model and writing notes bring no percentage, so the chips show what
    // the lecture already has, as they do for a waiting or failed job. Reels drop the recorded
    // chip, and basic notes replace the notes-ready one.
    const Case cases[] = {
        {"processing", lecture("p", 0, 1, LectureStatus::processing(qs::ProcessingStep::transcribing, 0.427, 3)),
         std::nullopt, {Chip::processing(42)}},
        {"failed", lecture("f", 0, 1, LectureStatus::failed(qs::ProcessingStep::cuttingReels,
                                                             qs::FailureReason::renderFailed)),
         std::nullopt, {Chip::of(ChipKind::failed)}},
        {"ready, no reels", ready, std::nullopt, {Chip::of(ChipKind::notesReady), Chip::of(ChipKind::videoReady)}},
        {"ready, basic, reels", readyReels, std::nullopt, {Chip::of(ChipKind::basicNotes), Chip::reels(2)}},
        {"recorded", recorded, std::nullopt, {rec}},
        {"transcribed", transcribed, std::nullopt, {rec, Chip::of(ChipKind::transcript)}},
        {"notes, no reels", withNotes, std::nullopt, {rec, Chip::of(ChipKind::notesReady)}},
        {"notes and reels", withReels, std::nullopt, {Chip::of(ChipKind::basicNotes), Chip::reels(2)}},
        {"transcribing 42.7 %", recorded, running(TranscriptionStage::transcribing(0.427)), {rec, Chip::processing(42)}},
        {"finding the board", withNotes, running(TranscriptionStage::findingBoard(0.999)), {rec, Chip::processing(99)}},
        {"cutting reels", withNotes, running(TranscriptionStage::cuttingReels(0)), {rec, Chip::processing(0)}},
        {"downloading", transcribed, running(TranscriptionStage::downloading(0.5)),
         {rec, Chip::of(ChipKind::transcript)}},
        {"loading the model", recorded, running(TranscriptionStage::loadingModel()), {rec}},
        {"writing notes", withNotes, running(TranscriptionStage::writingNotes()), {rec, Chip::of(ChipKind::notesReady)}},
        {"waiting", recorded, TranscriptionJob{TranscriptionJob::Kind::notes, TranscriptionJob::State::waiting()}, {rec}},
        {"failed job", recorded,
         TranscriptionJob{TranscriptionJob::Kind::notes, TranscriptionJob::State::failed("no")}, {rec}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qs::LibraryPresenter::statuses(c.lecture, c.job), c.chips);
    }
}

TEST(LibraryPresenter, CardMenusAndRecording)
{
    using qs::LibraryAction;
    // The two lectures differ in title and folder; it is the folder that adds the entry for
    // showing the class in the file manager.
    Lecture sample = lecture("sample");
    Lecture recorded = lecture("recorded");
    recorded.folder = QStringLiteral("/classes/2026-03-02 10-00");
    EXPECT_EQ(qs::LibraryPresenter::actions(sample),
              (std::vector<LibraryAction>{LibraryAction::open, LibraryAction::divider, LibraryAction::deleteClass}));
    EXPECT_EQ(qs::LibraryPresenter::actions(recorded),
              (std::vector<LibraryAction>{LibraryAction::open, LibraryAction::showInFiles, LibraryAction::divider,
                                          LibraryAction::deleteClass}));
    using qs::RecordingPhase;
    // A phase that is merely on its way into or out of a recording, such as the countdown or
    // saving, blocks a new one just as recording itself does.
    for (const RecordingPhase &phase : {RecordingPhase::countdown(1), RecordingPhase::starting(),
                                        RecordingPhase::recording(), RecordingPhase::paused(),
                                        RecordingPhase::saving()}) {
        SCOPED_TRACE(qs::describe(phase).toStdString());
        EXPECT_FALSE(qs::LibraryPresenter::canRecord(phase));
    }
    EXPECT_TRUE(qs::LibraryPresenter::canRecord(RecordingPhase::idle()));
    // The search text is quoted with its spaces, in line with the filter, which does not trim it
    // either.
    EXPECT_EQ(qs::LibraryPresenter::noMatchLine(" x "), QStringLiteral("No classes match “ x ”."));
}

TEST(LibraryPresenter, CardSubtitleNamesTheCreator)
{
    Lecture l = lecture("t");
    // The subtitle without a creator serves as the expected prefix, so this test does not depend
    // on how the date is written.
    const QString date = qs::LibraryPresenter::subtitle(l, base);
    // With no name at all the e-mail stands in for it, as in the search.
    l.creator = qs::Creator(std::nullopt, QStringLiteral("ravi@school.in"));
    EXPECT_EQ(qs::LibraryPresenter::subtitle(l, base), date + QStringLiteral(" · ravi@school.in"));
    // A processing lecture hands its fraction to the card unchanged, and 61 seconds become "1:01".
    // The ready lecture below must have no progress value at all, which is different from a
    // progress of 0.
    const auto card = qs::LibraryPresenter::card(
        lecture("p", 0, 61, LectureStatus::processing(qs::ProcessingStep::transcribing, 0.25, 1)), std::nullopt, base);
    EXPECT_EQ(card.progress, 0.25);
    EXPECT_EQ(card.duration, QStringLiteral("1:01"));
    EXPECT_FALSE(qs::LibraryPresenter::card(l, std::nullopt, base).progress);
}

} // namespace
