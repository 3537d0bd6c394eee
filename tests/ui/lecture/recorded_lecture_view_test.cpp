/*
 * Tests the screen of one recorded class at two levels. Most presenter tests pass lecture values
 * and a model to plain functions and compare the texts, badges and enabled states, using tables
 * whose rows are named through SCOPED_TRACE. The view tests open the real screen through Rig, use
 * its buttons, title field and tabs, and then check the model, the store, the fake player and the
 * manual scheduler. A change to the model reaches the header through a queued refresh, so those
 * tests call rig.settle() before they read the header's widgets.
 */
#include "ui/lecture/recorded_lecture_view.h"

#include "library/format.h"
#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/back_button.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/recorded_reels_tab.h"
#include "ui/views/underline_tabs.h"

#include "recorded_class_rig.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;
using recordedtest::ClassFiles;
using recordedtest::recordedMeta;
using recordedtest::Rig;

namespace {

// 3900 seconds is 1 hour and 5 minutes, which the facts line shows as 1:05:00. Each call makes a
// new id, so a test that has to match an export job to its lecture must keep one value and reuse
// it.
Lecture lectureValue()
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = QStringLiteral("Recursion");
    l.recordedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    l.duration = 3900;
    return l;
}

// Times are in seconds and the section ends 60 after its start, so sections made at i * 60 lie end
// to end without a gap.
NotesSection section(double start)
{
    return NotesSection{QUuid::createUuid(), QStringLiteral("Heading"), {QStringLiteral("Point")}, start, start + 60,
                        BoardTopic::empty, {}};
}

} // namespace

// A result of nullopt means there is nothing to write: the typed title is blank, or equals the
// current one once trimmed. For example, " Recursion " trims to "Recursion", which is the current
// title passed below, so no rename follows.
TEST(RecordedLecturePresenter, TitleToStore)
{
    struct Case {
        const char *name;
        QString typed;
        std::optional<QString> stored;
    };
    const Case cases[] = {
        {"padded", QStringLiteral("  Trees and graphs \n"), QStringLiteral("Trees and graphs")},
        {"blank", QStringLiteral(" \t\n "), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"equal after trimming", QStringLiteral(" Recursion "), std::nullopt},
        {"Devanagari", QStringLiteral(" पुनरावृत्ति "), QStringLiteral("पुनरावृत्ति")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renamedTitle(c.typed, QStringLiteral("Recursion")), c.stored);
    }
}

TEST(RecordedLecturePresenter, FactsJoinWhatExists)
{
    // The date text depends on the current time, so now is fixed at 8.5 hours after the recording.
    // The last check of the test expects the text to start with "Today, ".
    const QDateTime now(QDate(2026, 3, 2), QTime(18, 0), Qt::UTC);
    // The expected date comes from the formatter itself, so the cases below test only which parts
    // are joined and in what order.
    const QString date = Format::recordedDate(lectureValue().recordedAt, now);
    const QString sep = QStringLiteral(" \u00B7 ");
    struct Case {
        const char *name;
        std::optional<QString> source;
        std::optional<Creator> creator;
        QString expected;
    };
    // A missing source and an empty one are both left out, with no separator left behind. A
    // creator is shown by name, or by e-mail when the name is empty.
    const Case cases[] = {
        {"date and length", std::nullopt, std::nullopt, date + sep + QStringLiteral("1:05:00")},
        {"empty source", QString(), std::nullopt, date + sep + QStringLiteral("1:05:00")},
        {"source", QStringLiteral("Built-in display"), std::nullopt,
         date + sep + QStringLiteral("1:05:00") + sep + QStringLiteral("Built-in display")},
        {"creator with name", std::nullopt, Creator(QStringLiteral("Asha Rao"), QStringLiteral("asha@example.com")),
         date + sep + QStringLiteral("1:05:00") + sep + QStringLiteral("by Asha Rao")},
        {"creator by e-mail", QStringLiteral("Window"), Creator(QString(), QStringLiteral("asha@example.com")),
         date + sep + QStringLiteral("1:05:00") + sep + QStringLiteral("Window") + sep +
             QStringLiteral("by asha@example.com")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Lecture l = lectureValue();
        l.sourceName = c.source;
        l.creator = c.creator;
        EXPECT_EQ(recordedLectureFacts(l, now), c.expected);
    }
    EXPECT_TRUE(date.startsWith(QStringLiteral("Today, ")));
}

TEST(RecordedLecturePresenter, ExportProgressTruncates)
{
    struct Case {
        double progress;
        QString expected;
    };
    // The percentage is cut and not rounded: 0.999 gives 99%, so 100% appears only when the
    // progress has reached 1. NaN has to be caught and shown as 0%, because converting it to an
    // integer is undefined in C++.
    const Case cases[] = {{0.427, QStringLiteral("Saving: 42%")}, {0.999, QStringLiteral("Saving: 99%")},
                          {1, QStringLiteral("Saving: 100%")},    {0, QStringLiteral("Saving: 0%")},
                          {qQNaN(), QStringLiteral("Saving: 0%")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(exportProgressText(ExportJob{QUuid::createUuid(), QStringLiteral("Saving"), c.progress}), c.expected);
    }
}

TEST(RecordedLecturePresenter, BadgesBackTitleExportRow)
{
    // No class is written here. The presenter gets the lecture as a value, and the model only
    // supplies the sidebar item and the export job.
    Rig rig({}, true);
    const QDateTime now = QDateTime::currentDateTime();
    struct BadgeCase {
        const char *name;
        int sections;
        NotesMode mode;
        int reels;
        std::optional<QString> notes;
        std::optional<QString> reelsBadge;
    };
    // The "Basic" badge needs both basic mode and at least one section. The reels badge is the
    // plain count and is absent at zero, so no "0" is ever expected.
    const BadgeCase badges[] = {
        {"basic notes", 2, NotesMode::basic, 0, QStringLiteral("Basic"), std::nullopt},
        {"basic mode without sections", 0, NotesMode::basic, 0, std::nullopt, std::nullopt},
        {"server notes", 2, NotesMode::ai, 0, std::nullopt, std::nullopt},
        {"three reels", 0, NotesMode::ai, 3, std::nullopt, QStringLiteral("3")},
        {"one reel", 1, NotesMode::basic, 1, QStringLiteral("Basic"), QStringLiteral("1")},
    };
    for (const BadgeCase &c : badges) {
        SCOPED_TRACE(c.name);
        Lecture l = lectureValue();
        l.notesMode = c.mode;
        for (int i = 0; i < c.sections; ++i)
            l.sections << section(i * 60);
        for (int i = 0; i < c.reels; ++i)
            l.reels << Reel();
        const RecordedLectureHeader h = presentRecordedLecture(l, *rig.model, *rig.model->store(), now);
        EXPECT_EQ(h.notesBadge, c.notes);
        EXPECT_EQ(h.reelsBadge, c.reelsBadge);
    }

    // The back title follows the sidebar item the user came from. Settings is not a list of
    // classes, so it falls back to "Library".
    const std::pair<SidebarItem, QString> backs[] = {{SidebarItem::library, QStringLiteral("Library")},
                                                     {SidebarItem::notes, QStringLiteral("Notes")},
                                                     {SidebarItem::reels, QStringLiteral("Reels")},
                                                     {SidebarItem::settings, QStringLiteral("Library")}};
    for (const auto &[item, title] : backs) {
        SCOPED_TRACE(title.toStdString());
        rig.model->setSidebar(item);
        EXPECT_EQ(presentRecordedLecture(lectureValue(), *rig.model, *rig.model->store(), now).backTitle, title);
    }

    // The export row is this class's alone; "Export all" waits for any export.
    const Lecture mine = lectureValue();
    RecordedLectureHeader h = presentRecordedLecture(mine, *rig.model, *rig.model->store(), now);
    EXPECT_TRUE(h.exportAllEnabled);
    EXPECT_FALSE(h.exportText);
    // A new random id makes this the export of another class: the button must go off while the
    // text stays absent.
    rig.model->setExportJob(ExportJob{QUuid::createUuid(), QStringLiteral("Saving the class video"), 0.5});
    h = presentRecordedLecture(mine, *rig.model, *rig.model->store(), now);
    EXPECT_FALSE(h.exportAllEnabled);
    EXPECT_FALSE(h.exportText);
    rig.model->setExportJob(ExportJob{mine.id, QStringLiteral("Saving the class video"), 0.427});
    h = presentRecordedLecture(mine, *rig.model, *rig.model->store(), now);
    EXPECT_FALSE(h.exportAllEnabled);
    // The text cuts 0.427 to 42%, while the progress value next to it is passed on with its full
    // precision.
    EXPECT_EQ(h.exportText, QStringLiteral("Saving the class video: 42%"));
    EXPECT_DOUBLE_EQ(h.exportProgress, 0.427);
}

TEST(RecordedLecturePresenter, AddMyNameOnlyForTheSignedInTeachersUnclaimedClass)
{
    struct Case {
        const char *name;
        bool live;
        bool sample;
        bool signedIn;
        bool creator;
        bool shown;
    };
    // The first row meets every condition, and each later row changes exactly one of them. A
    // failing row therefore names the condition that no longer counts.
    const Case cases[] = {
        {"signed in, unclaimed", true, false, true, false, true},
        {"sample mode", true, true, true, false, false},
        {"no recording engine", false, false, true, false, false},
        {"signed out", true, false, false, false, false},
        {"already has a creator", true, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own rig, so sample mode and the account do not carry over to the next
        // one.
        Rig rig({}, c.live);
        if (c.sample)
            rig.model->setShowsSampleData(true);
        // The store is asked for after the sample switch, so the account goes to the same store
        // that the presenter is given below.
        rig.model->store()->setAccount(c.signedIn ? Account(QStringLiteral("asha@example.com")) : Account::signedOut());
        Lecture l = lectureValue();
        if (c.creator)
            l.creator = Creator(QStringLiteral("Ravi"), QStringLiteral("ravi@example.com"));
        EXPECT_EQ(presentRecordedLecture(l, *rig.model, *rig.model->store(), QDateTime::currentDateTime()).addMyName,
                  c.shown);
    }
}

// The screen leaves the notes tab for the video when there is nothing to read and no notes job.
// One section is enough to stay, and so is a notes job in the waiting, running or failed state. A
// transcript job is not, since it makes no notes by itself.
TEST(RecordedLecturePresenter, FirstTabRule)
{
    using Job = TranscriptionJob;
    struct Case {
        const char *name;
        bool sections;
        std::optional<Job> job;
        bool video;
    };
    const Case cases[] = {
        {"no sections, no job", false, std::nullopt, true},
        {"sections", true, std::nullopt, false},
        {"notes waiting", false, Job{Job::Kind::notes, Job::State::waiting()}, false},
        {"notes running", false, Job{Job::Kind::notes, Job::State::running(TranscriptionStage::writingNotes())},
         false},
        {"notes failed", false, Job{Job::Kind::notes, Job::State::failed(QStringLiteral("Offline"))}, false},
        {"transcript running", false,
         Job{Job::Kind::transcript, Job::State::running(TranscriptionStage::transcribing(0.2))}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClassFiles files{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}};
        if (c.sections)
            files.notes = NotesDocument(NotesMode::basic, CaptionScript::hinglish, {section(0)}, false, 1);
        Rig rig({files});
        if (c.job)
            rig.model->setJobs(JobMap{{files.meta.id, *c.job}});
        // The model is put on the notes tab first, so ending on the video can only come from the
        // rule that runs while the screen opens.
        rig.model->setDetailTab(DetailTab::notes);
        RecordedLectureView &view = rig.open();
        EXPECT_EQ(rig.model->detailTab(), c.video ? DetailTab::video : DetailTab::notes);
        EXPECT_EQ(view.videoPane() != nullptr, c.video);
        ASSERT_TRUE(view.tabs());
        // The tab bar has notes at index 0 and video at index 2. It must agree with the model,
        // because the rule changes the tab without a click on the bar.
        EXPECT_EQ(view.tabs()->selectedIndex(), c.video ? 2 : 0);
    }
    // The rule is for the notes tab only: the reels tab stays.
    Rig rig({ClassFiles{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}}});
    rig.model->setDetailTab(DetailTab::reels);
    rig.open();
    EXPECT_EQ(rig.model->detailTab(), DetailTab::reels);
    EXPECT_TRUE(qobject_cast<RecordedReelsTab *>(rig.view->content()));
}

TEST(RecordedLectureView, SwitchingTabsPausesAndLeavingStops)
{
    Rig rig({ClassFiles{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}}});
    // This class has neither sections nor a job, so opening it lands on the video tab and loads
    // the movie exactly once.
    RecordedLectureView &view = rig.open();
    ASSERT_EQ(rig.model->detailTab(), DetailTab::video);
    ASSERT_TRUE(rig.player->item);
    EXPECT_EQ(rig.player->item->movie, QDir(rig.folders[0]).filePath(QStringLiteral("original.mov")));
    EXPECT_EQ(rig.player->loads, 1);

    rig.player->play();
    // The fake's position is moved by hand. One tick interval then passes, so that the playback
    // can take up the 42 before the tab is switched.
    rig.player->position = 42;
    rig.scheduler.advance(Playback::tickInterval);
    rig.model->setDetailTab(DetailTab::notes);
    EXPECT_FALSE(rig.player->playing);
    EXPECT_TRUE(qobject_cast<RecordedNotesTab *>(view.content()));
    rig.model->setDetailTab(DetailTab::video);
    // Coming back to the video does not resume it. The switch paused the player, and only a new
    // play starts it again.
    EXPECT_FALSE(rig.player->playing);
    ASSERT_TRUE(view.videoPane());
    // Back on the video the movie is where it was, not loaded again.
    EXPECT_EQ(rig.player->loads, 1);
    EXPECT_DOUBLE_EQ(view.playback().time(), 42);

    // Leaving stops the player and forgets its item and clocks.
    view.hide();
    EXPECT_FALSE(rig.player->item);
    EXPECT_EQ(view.playback().time(), 0);
    EXPECT_EQ(view.content(), nullptr);
    // Nothing may stay on the scheduler once the screen is left, or a tick would go on running for
    // a class that is no longer shown.
    EXPECT_EQ(rig.scheduler.pending(), 0);
}

TEST(RecordedLectureView, ANotesTimeLinkPlaysTheVideoFromThatMoment)
{
    ClassFiles files{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}};
    // The section is needed: without it the first tab rule would open the video at once, and the
    // test could not show watch() changing the tab.
    files.notes = NotesDocument(NotesMode::basic, CaptionScript::hinglish, {section(0)}, false, 1);
    Rig rig({files});
    rig.model->setDetailTab(DetailTab::notes);
    RecordedLectureView &view = rig.open();
    ASSERT_EQ(rig.model->detailTab(), DetailTab::notes);
    // No video pane is showing before this call, so one call has to switch the tab, bring up the
    // pane, seek to 95 seconds and start playing.
    view.watch(95);
    EXPECT_EQ(rig.model->detailTab(), DetailTab::video);
    EXPECT_TRUE(view.videoPane());
    EXPECT_DOUBLE_EQ(view.playback().time(), 95);
    EXPECT_EQ(rig.player->seeks.back(), 95);
    EXPECT_TRUE(rig.player->playing);
}

TEST(RecordedLectureView, TheTitleCommitsTrimmedOnReturnAndOnLeaving)
{
    Rig rig({ClassFiles{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}}});
    RecordedLectureView &view = rig.open();
    QLineEdit *field = view.titleField();
    EXPECT_EQ(field->text(), QStringLiteral("Recursion"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Class title"));
    // The spy counts store changes, which tells "nothing was written" apart from "the same title
    // was written again".
    QSignalSpy writes(rig.model->store(), &LectureStore::lecturesChanged);

    // Equal after trimming writes nothing.
    field->setText(QStringLiteral("  Recursion "));
    // setText() does not emit editingFinished, so the signal is sent by hand in place of Return or
    // a loss of focus.
    emit field->editingFinished();
    EXPECT_EQ(writes.size(), 0);

    field->setText(QStringLiteral("  Trees  "));
    emit field->editingFinished();
    // The trimmed title has to reach both the store and the metadata in the class folder, so it is
    // read from each.
    EXPECT_EQ(rig.lecture()->title, QStringLiteral("Trees"));
    EXPECT_EQ(LectureFolders::meta(rig.folders[0])->title, QStringLiteral("Trees"));
    // A successful commit leaves the field as typed, with its spaces. Only a blank title makes the
    // field go back to the stored text.
    EXPECT_EQ(field->text(), QStringLiteral("  Trees  "));

    // Blank brings the stored title back and writes nothing.
    const qsizetype before = writes.size();
    field->setText(QStringLiteral("   "));
    emit field->editingFinished();
    EXPECT_EQ(field->text(), QStringLiteral("Trees"));
    EXPECT_EQ(writes.size(), before);

    // Leaving by the back shortcut moves no focus; the text is still taken.
    field->setText(QStringLiteral("Graphs"));
    view.hide();
    EXPECT_EQ(rig.lecture()->title, QStringLiteral("Graphs"));

    // And so is a screen that goes away while it shows.
    view.show();
    field->setText(QStringLiteral("Heaps"));
    // Destroys the view while the model and store live on in the rig, so the title can still be
    // read. The view and field variables must not be used after this.
    rig.view.reset();
    EXPECT_EQ(rig.lecture()->title, QStringLiteral("Heaps"));
}

TEST(RecordedLectureView, HeaderActions)
{
    ClassFiles files{recordedMeta(QStringLiteral("Sorting: part 1/2")), {}, {}, {}};
    Rig rig({files});
    RecordedLectureView &view = rig.open();

    EXPECT_EQ(view.backButton()->title(), QStringLiteral("Library"));
    QTest::keyClick(&view, Qt::Key_BracketLeft, Qt::ControlModifier);
    EXPECT_EQ(rig.model->openLectureID(), std::nullopt);
    // The title's height in the view is measured under the "Library" back title and compared after
    // the change to "Reels" and "Notes". A header that moved its rows for a longer or shorter word
    // would fail.
    const int titleTop = view.titleField()->mapTo(&view, QPoint()).y();
    rig.model->setSidebar(SidebarItem::reels);
    rig.settle();
    EXPECT_EQ(view.backButton()->title(), QStringLiteral("Reels"));
    rig.model->setSidebar(SidebarItem::notes);
    rig.settle();
    EXPECT_EQ(view.backButton()->title(), QStringLiteral("Notes"));
    // One more round of events lets a layout request posted by the last refresh run before the
    // height is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.titleField()->mapTo(&view, QPoint()).y(), titleTop) << "the header keeps its rows";

    // The check is on the request left in the model, which names this class, and not on the class
    // being gone.
    view.deleteButton()->click();
    ASSERT_TRUE(rig.model->pendingDelete());
    EXPECT_EQ(*rig.model->pendingDelete(), DeleteRequest::ofLecture(files.meta.id));

    view.exportAllButton()->click();
    ASSERT_EQ(rig.folderRequests.size(), 1u);
    EXPECT_EQ(rig.folderRequests[0].acceptLabel, QStringLiteral("Export here"));
    EXPECT_EQ(rig.folderRequests[0].message,
              QStringLiteral("Quillstead saves the notes, reels and edited video in a new folder here."));
    // Answers the folder dialog with a cancel. No export job may exist before a folder is chosen.
    rig.folderAnswer(std::nullopt);
    EXPECT_FALSE(rig.model->exportJob());

    // While an export of another class runs: no row here, "Export all" off.
    rig.model->setExportJob(ExportJob{QUuid::createUuid(), QStringLiteral("Saving the class video"), 0.3});
    rig.settle();
    EXPECT_FALSE(view.exportAllButton()->isEnabled());
    EXPECT_TRUE(view.exportRow()->isHidden());
    // The same kind of job, now with this class's id: the row appears and 0.427 is cut to 42%.
    rig.model->setExportJob(ExportJob{files.meta.id, QStringLiteral("Saving the class video"), 0.427});
    rig.settle();
    EXPECT_FALSE(view.exportRow()->isHidden());
    EXPECT_EQ(view.exportText()->text(), QStringLiteral("Saving the class video: 42%"));
    // Clearing the job is how the end of an export reaches the screen, and it must both hide the
    // row and turn the button on again.
    rig.model->setExportJob(std::nullopt);
    rig.settle();
    EXPECT_TRUE(view.exportRow()->isHidden());
    EXPECT_TRUE(view.exportAllButton()->isEnabled());
}

TEST(RecordedLectureView, AddMyNameClaimsTheClass)
{
    ClassFiles files{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}};
    Rig rig({files});
    // The account is set before open(), so the button is already there after the first refresh.
    rig.model->store()->setAccount(Account(QStringLiteral("asha@example.com")));
    RecordedLectureView &view = rig.open();
    ASSERT_FALSE(view.addMyNameButton()->isHidden());
    view.addMyNameButton()->click();
    rig.settle();
    ASSERT_TRUE(rig.lecture()->creator);
    EXPECT_EQ(rig.lecture()->creator->email, QStringLiteral("asha@example.com"));
    EXPECT_TRUE(view.addMyNameButton()->isHidden());
    // The account was made from an e-mail alone, so the creator has no name and the facts line
    // ends with the address.
    EXPECT_TRUE(view.factsText()->text().endsWith(QStringLiteral(" \u00B7 by asha@example.com")));
}

TEST(RecordedLectureView, AMissingClassShowsNothing)
{
    Rig rig({ClassFiles{recordedMeta(QStringLiteral("Recursion")), {}, {}, {}}});
    // The library still holds a class, but the screen is asked for a random id that no class has.
    rig.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    RecordedLectureView &view = rig.open();
    EXPECT_EQ(view.content(), nullptr);
    // The player is made even for a missing class, so the fake can be read here. What must not
    // happen is a load.
    EXPECT_EQ(rig.player->loads, 0);
    EXPECT_FALSE(view.findChild<QLineEdit *>()->isVisible());
}
