/*
 * Tests the notes tab of a recorded class: what it shows for each mix of sections and job, when it
 * draws the PDF again and what its buttons do. The presenter tests call functions with plain
 * values, while the tab tests use TabRig, which stores a lecture and puts a real tab in a shown
 * window. Time passes only through rig.scheduler, and NotesRig::settle() lets the tab take up a
 * change to the store or the model. A redraw after an edit therefore needs settle() first and then
 * an advance of 1000 before the revision goes up.
 */
#include "notes_fixture.h"

#include "support/test_support.h"

#include "library/notes_document.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/section_header.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/pdf_preview.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/section_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace qs;
using notestest::NotesRig;
using notestest::section;
using Mode = RecordedNotesPresenter::Mode;
using Stage = TranscriptionStage;
using JobState = TranscriptionJob::State;

namespace {

TranscriptionJob job(TranscriptionJob::Kind kind, JobState state) { return TranscriptionJob{kind, std::move(state)}; }

// A recorded class with two sections and a tab over it in a shown window.
struct TabRig : NotesRig {
    QUuid lectureId;
    // The window owns the tab as its child. A test may delete it early, since Qt then removes it
    // from its parent, but must not use it afterwards.
    RecordedNotesTab *tab = nullptr;
    std::vector<double> watched;
    std::vector<SaveFileRequest> requests;
    // Starts as nullopt, which the tab takes as a cancelled dialog, so a test that wants a file
    // saved sets a path first.
    std::optional<QString> answer; // what the save dialog answers

    // The default sections run from 0 to 65 and from 65 to 130 seconds. Tests that use the
    // defaults rely on there being two and on the second starting at 65.
    explicit TabRig(QList<NotesSection> sections = {section("Recursion", {"Base case", "Call stack"}, 0, 65),
                                                   section("Trees", {"Leaves"}, 65, 130)},
                    QString title = QStringLiteral("Trees"))
    {
        // The lecture is added before make(), so the class is already there when the model starts.
        lectureId = addLecture(title, sections);
        make();
    }
    RecordedNotesTab &open()
    {
        tab = new RecordedNotesTab(*model, *store, scheduler, lectureId.toString(),
                                   [this](double t) { watched.push_back(t); }, &window);
        // This chooser calls done before it returns, unlike a real dialog. The whole export is
        // therefore over when click() comes back, and a test can check the file and the toast on
        // the next line.
        tab->setSaveFileChooser([this](QWidget *, const SaveFileRequest &request,
                                       std::function<void(std::optional<QString>)> done) {
            requests.push_back(request);
            done(answer);
        });
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(tab);
        window.resize(1100, 760);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return *tab;
    }
    QString pdf() const { return QDir(folderOf(lectureId)).filePath("notes.pdf"); }
    std::optional<QString> toast() const { return model->toast() ? std::optional(model->toast()->text) : std::nullopt; }
};

// A transcript, English or notes job that is waiting or running replaces the notes with progress,
// even when sections exist. A reels job leaves the tab alone, because it does not touch the notes.
// A failed job is not progress: with two sections the notes stay, and with none the empty state
// shows.
TEST(RecordedNotesPresenter, ModeFollowsTheJobAndTheSections)
{
    using K = TranscriptionJob::Kind;
    struct Case {
        const char *name;
        std::optional<TranscriptionJob> job;
        int sections;
        Mode mode;
    } cases[] = {
        {"no job, sections", std::nullopt, 2, Mode::notes},
        {"no job, no sections", std::nullopt, 0, Mode::empty},
        {"a reels job running leaves the notes", job(K::reels, JobState::running(Stage::cuttingReels(0.5))), 2,
         Mode::notes},
        {"a reels job waiting leaves the empty state", job(K::reels, JobState::waiting()), 0, Mode::empty},
        {"transcript running", job(K::transcript, JobState::running(Stage::transcribing(0.2))), 2, Mode::progress},
        {"English running", job(K::english, JobState::running(Stage::loadingModel())), 2, Mode::progress},
        {"notes running", job(K::notes, JobState::running(Stage::writingNotes())), 2, Mode::progress},
        {"notes waiting", job(K::notes, JobState::waiting()), 0, Mode::progress},
        {"failed with sections shows the notes", job(K::notes, JobState::failed("Boom")), 2, Mode::notes},
        {"failed without sections", job(K::english, JobState::failed("Boom")), 0, Mode::empty},
    };
    const QUuid id = QUuid::createUuid();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With no job the map stays empty, so the lookup by id is tested for a missing entry too.
        JobMap jobs;
        if (c.job)
            jobs.emplace(id, *c.job);
        EXPECT_EQ(RecordedNotesPresenter::mode(RecordedNotesPresenter::job(jobs, id), c.sections), c.mode);
    }
}

// A stage that carries a fraction passes it on unchanged, and the others give nullopt. The label
// of a waiting job depends on the recording phase: when idle, another class is ahead of it, while
// recording, paused and saving all count as a recording that has not ended.
TEST(RecordedNotesPresenter, ProgressLabelsAndIndicators)
{
    using K = TranscriptionJob::Kind;
    const auto idle = RecordingPhase::idle();
    const auto recording = RecordingPhase::recording();
    struct Case {
        TranscriptionJob job;
        RecordingPhase phase;
        QString label;
        std::optional<double> fraction;
    } cases[] = {
        {job(K::transcript, JobState::running(Stage::downloading(0.25))), idle, "Downloading the speech model", 0.25},
        {job(K::transcript, JobState::running(Stage::transcribing(0.5))), idle, "Listening to your class", 0.5},
        {job(K::notes, JobState::running(Stage::findingBoard(0.75))), idle, "Finding the board moments", 0.75},
        {job(K::transcript, JobState::running(Stage::loadingModel())), idle,
         "Preparing the speech model. The first time can take a couple of minutes.", std::nullopt},
        {job(K::notes, JobState::running(Stage::writingNotes())), idle, "Writing your notes", std::nullopt},
        {job(K::notes, JobState::waiting()), idle, "Waiting for another class to finish", std::nullopt},
        {job(K::notes, JobState::waiting()), recording, "Waiting until you stop recording", std::nullopt},
        {job(K::notes, JobState::waiting()), RecordingPhase::paused(), "Waiting until you stop recording", std::nullopt},
        {job(K::english, JobState::waiting()), RecordingPhase::saving(), "Waiting until you stop recording",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        const auto p = RecordedNotesPresenter::progress(c.job, c.phase);
        EXPECT_EQ(p.label, c.label);
        EXPECT_EQ(p.fraction, c.fraction);
    }
}

TEST(RecordedNotesPresenter, EmptyStates)
{
    const auto failed = job(TranscriptionJob::Kind::english, JobState::failed("The model couldn't load."));
    // The failure wins over the flag: even with true as the second argument, the title and the
    // job's own message tell of the failure, and retries is set for the button.
    const auto f = RecordedNotesPresenter::empty(failed, true);
    EXPECT_EQ(f.title, QStringLiteral("That didn't finish"));
    EXPECT_EQ(f.message, QStringLiteral("The model couldn't load."));
    EXPECT_EQ(f.button, QStringLiteral("Try again"));
    EXPECT_TRUE(f.retries);
    const auto transcribed = RecordedNotesPresenter::empty(std::nullopt, true);
    EXPECT_EQ(transcribed.title, QStringLiteral("No notes yet"));
    EXPECT_EQ(transcribed.message,
              QStringLiteral("Quillstead picks the board pictures and writes sections from your class, on this computer."));
    EXPECT_EQ(transcribed.button, QStringLiteral("Make notes"));
    EXPECT_EQ(transcribed.symbol, Symbol::docText);
    // With false, the message also names the first step, writing down what was said, because there
    // is no transcript to start from yet.
    EXPECT_EQ(RecordedNotesPresenter::empty(std::nullopt, false).message,
              QStringLiteral("Quillstead first writes down what was said, then makes the notes. Both happen on this "
                             "computer."));
}

TEST(RecordedNotesPresenter, CopyTextPageCountAndFileName)
{
    NotesSection recursion = section("Recursion", {"Base case", "Call stack"}, 0, 65);
    NotesSection empty = section("Trees", {}, 65, 3725);
    // The title comes first, then for each section a blank line, the heading with its time range
    // and one bullet for each point. Hours appear only when needed: 65 seconds prints as 1:05 and
    // 3725 as 1:02:05. Without sections only the title line is left.
    EXPECT_EQ(RecordedNotesPresenter::copyText("Trees", {recursion}),
              QStringLiteral("Trees\n\nRecursion (0:00\u20131:05)\n\u2022 Base case\n\u2022 Call stack\n"));
    EXPECT_EQ(RecordedNotesPresenter::copyText("Trees", {}), QStringLiteral("Trees\n"));
    EXPECT_EQ(RecordedNotesPresenter::copyText("Trees", {empty}),
              QStringLiteral("Trees\n\nTrees (1:05\u20131:02:05)\n"));
    EXPECT_EQ(RecordedNotesPresenter::pageCountText(1), QStringLiteral("\u00B7 1 pages \u00B7 A4"));
    // A slash would split the name into folders, and Windows allows no colon in a file name, so
    // each becomes a hyphen: "a/b:c" gives "a-b-c notes.pdf".
    EXPECT_EQ(RecordedNotesPresenter::proposedFileName("Trees: part 2"), QStringLiteral("Trees- part 2 notes.pdf"));
    EXPECT_EQ(RecordedNotesPresenter::proposedFileName("a/b:c"), QStringLiteral("a-b-c notes.pdf"));
}

TEST(RecordedNotesTab, ShowsTheNotesAndDrawsThePdfAtOnce)
{
    TabRig rig;
    RecordedNotesTab &tab = rig.open();
    EXPECT_EQ(tab.mode(), Mode::notes);
    // The revision counts the drawings. It is 1 without any advance of the scheduler, so the first
    // PDF does not wait out the delay that edits have.
    EXPECT_EQ(tab.revision(), 1);
    EXPECT_TRUE(QFile::exists(rig.pdf()));
    // Lets the preview load the file just drawn, before its revision and page count are read.
    NotesRig::settle();
    ASSERT_TRUE(tab.preview());
    EXPECT_EQ(tab.preview()->loadedRevision(), 1);
    EXPECT_GE(tab.preview()->pageCount(), 3);
    // The page count the redraw stored reaches the toolbar.
    EXPECT_EQ(tab.pageCountLabel()->text(),
              RecordedNotesPresenter::pageCountText(rig.lecture(rig.lectureId).notesPageCount));
    EXPECT_EQ(tab.sectionsHeader()->subtitleLabel()->text(), QStringLiteral("2 · click any text to edit"));
    ASSERT_EQ(tab.editors().size(), 2);
    EXPECT_TRUE(tab.basicBanner()->isHidden());
    // The second section starts at 65 seconds, and its chip must hand exactly that to the watch
    // callback.
    tab.editors().at(1)->watchChip()->click();
    EXPECT_EQ(rig.watched, std::vector<double>{65});
    EXPECT_FALSE(tab.isRedrawPending());
}

TEST(RecordedNotesTab, ABurstOfEditsRedrawsOnceASecondAfterTheLast)
{
    TabRig rig;
    RecordedNotesTab &tab = rig.open();
    ASSERT_EQ(tab.revision(), 1);
    GrowingTextField *heading = tab.editors().at(0)->headingField();
    heading->setFocus();
    heading->moveCursor(QTextCursor::End);
    // Each key starts the one second wait again. The loop covers 1500 ms in all, so a wait that
    // was not restarted would have ended inside it. After the loop 300 ms have passed since the
    // last key; 699 more make 999 and still no drawing, and the last 1 makes 1000 and revision 2.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClicks(heading, QStringLiteral("x"));
        // The edit has to reach the tab before the time moves, so that its wait is counted from
        // the key press.
        NotesRig::settle();
        rig.scheduler.advance(300);
    }
    EXPECT_EQ(tab.revision(), 1);
    // The heading keeps its focus through five store updates, which shows that its editor is not
    // rebuilt while the user types.
    EXPECT_TRUE(heading->hasFocus());
    rig.scheduler.advance(699);
    EXPECT_EQ(tab.revision(), 1);
    rig.scheduler.advance(1);
    EXPECT_EQ(tab.revision(), 2);
    NotesRig::settle();
    EXPECT_EQ(tab.preview()->loadedRevision(), 2);
    // A redraw stores the new page count in the lecture. That change must not count as an edit, or
    // each drawing would lead to the next one.
    rig.scheduler.advance(5000);
    EXPECT_EQ(tab.revision(), 2);

    // Renaming the class redraws too.
    rig.store->update(rig.lectureId, [](Lecture &l) { l.title = QStringLiteral("Graphs"); });
    NotesRig::settle();
    rig.scheduler.advance(1000);
    EXPECT_EQ(tab.revision(), 3);
}

// Three ways for the notes layout to go away: a notes job takes its place, the tab is deleted, or
// the last section is removed. Each block has its own rig, so no waiting redraw or job passes from
// one to the next.
TEST(RecordedNotesTab, NoRedrawOnceTheNotesLeave)
{
    {
        TabRig rig;
        RecordedNotesTab &tab = rig.open();
        rig.store->update(rig.lectureId, [](Lecture &l) { l.sections[0].heading = QStringLiteral("Changed"); });
        NotesRig::settle();
        EXPECT_TRUE(tab.isRedrawPending());
        // A notes job replaces the layout with the progress view.
        JobMap jobs;
        jobs.emplace(rig.lectureId, job(TranscriptionJob::Kind::notes, JobState::waiting()));
        rig.model->setJobs(jobs);
        NotesRig::settle();
        EXPECT_EQ(tab.mode(), Mode::progress);
        EXPECT_FALSE(tab.isRedrawPending());
        // Twice the delay passes while the job is there. Revision 1 shows that the redraw was
        // dropped, not merely put off.
        rig.scheduler.advance(2000);
        EXPECT_EQ(tab.revision(), 1);
        EXPECT_EQ(tab.progressLabel()->text(), QStringLiteral("Waiting for another class to finish"));
        EXPECT_FALSE(tab.showsBar());
        // The job ends: the notes come back and draw after the wait.
        rig.model->setJobs({});
        NotesRig::settle();
        EXPECT_EQ(tab.mode(), Mode::notes);
        rig.scheduler.advance(1000);
        EXPECT_EQ(tab.revision(), 2);
    }
    {
        TabRig rig;
        rig.open();
        rig.store->update(rig.lectureId, [](Lecture &l) { l.sections[0].heading = QStringLiteral("Changed"); });
        NotesRig::settle();
        // Deletes the tab while a redraw is waiting. Its scheduled call must go with it, or it
        // would later run on a destroyed object.
        delete rig.tab;
        EXPECT_EQ(rig.scheduler.pending(), 0);
    }
    {
        // Deleting the last section ends the task with the layout.
        TabRig rig({section("Only", {"One"})});
        RecordedNotesTab &tab = rig.open();
        rig.store->update(rig.lectureId, [](Lecture &l) { l.sections.clear(); });
        NotesRig::settle();
        EXPECT_EQ(tab.mode(), Mode::empty);
        EXPECT_FALSE(tab.isRedrawPending());
    }
}

TEST(RecordedNotesTab, EditorsAreKeptBySectionAndFollowTheStore)
{
    TabRig rig({section("A", {"1"}), section("B", {"2"}), section("C", {"3"})});
    RecordedNotesTab &tab = rig.open();
    // A copy of the list, so the old pointers can be compared with the new list after the update.
    const auto before = tab.editors();
    const QUuid removed = rig.lecture(rig.lectureId).sections[1].id;
    QTest::mouseClick(before.at(1)->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.model->pendingDelete());
    EXPECT_EQ(rig.model->pendingDelete()->item, removed);
    // The click above only left a request in the model, so the test removes the section itself. A,
    // B, C becomes A, C, and the swap turns that into C, A.
    rig.store->update(rig.lectureId, [](Lecture &l) {
        l.sections.removeAt(1);
        std::swap(l.sections[0], l.sections[1]);
    });
    NotesRig::settle();
    const auto after = tab.editors();
    ASSERT_EQ(after.size(), 2);
    // The editor of C was third and is now first, and that of A has moved to second. The same
    // pointers in a new order show that editors follow their section and not their position, so
    // text and focus can survive a reorder.
    EXPECT_EQ(after.at(0), before.at(2));
    EXPECT_EQ(after.at(1), before.at(0));
    EXPECT_EQ(after.at(0)->headingField()->text(), QStringLiteral("C"));
    EXPECT_EQ(tab.sectionsHeader()->subtitleLabel()->text(), QStringLiteral("2 · click any text to edit"));
}

TEST(RecordedNotesTab, EmptyStateAsksForNotesAndTryAgainRemovesTheFailedJob)
{
    // The empty list is passed outright, because leaving the argument out would give the two
    // default sections.
    TabRig rig(QList<NotesSection>{});
    RecordedNotesTab &tab = rig.open();
    EXPECT_EQ(tab.mode(), Mode::empty);
    // Without sections there is nothing to draw, so the revision stays at 0.
    EXPECT_EQ(tab.revision(), 0);
    EXPECT_EQ(tab.emptyTitle()->text(), QStringLiteral("No notes yet"));
    JobMap jobs;
    jobs.emplace(rig.lectureId, job(TranscriptionJob::Kind::transcript, JobState::failed("No speech model.")));
    rig.model->setJobs(jobs);
    NotesRig::settle();
    EXPECT_EQ(tab.emptyTitle()->text(), QStringLiteral("That didn't finish"));
    EXPECT_EQ(tab.emptyMessage()->text(), QStringLiteral("No speech model."));
    tab.emptyButton()->click();
    // Without a speech service nothing new is queued; the failure is gone.
    EXPECT_TRUE(rig.model->jobs().empty());
    NotesRig::settle();
    EXPECT_EQ(tab.emptyTitle()->text(), QStringLiteral("No notes yet"));
}

TEST(RecordedNotesTab, CancelRemovesTheJob)
{
    TabRig rig;
    JobMap jobs;
    jobs.emplace(rig.lectureId, job(TranscriptionJob::Kind::notes, JobState::waiting()));
    // The job is set before the tab opens, so the tab starts in progress and draws nothing behind
    // it, as the revision of 0 confirms.
    rig.model->setJobs(jobs);
    RecordedNotesTab &tab = rig.open();
    EXPECT_EQ(tab.mode(), Mode::progress);
    EXPECT_EQ(tab.revision(), 0);
    tab.cancelButton()->click();
    EXPECT_TRUE(rig.model->jobs().empty());
    NotesRig::settle();
    EXPECT_EQ(tab.mode(), Mode::notes);
    // No PDF had been drawn before, so the first one comes as soon as the notes appear, with no
    // advance of the scheduler. Notes that were already drawn once wait out the delay when they
    // come back.
    EXPECT_EQ(tab.revision(), 1);
}

TEST(RecordedNotesTab, CopyTextPutsThePlainNotesOnTheClipboard)
{
    TabRig rig({section("Recursion", {"Base case", "Call stack"}, 0, 65)});
    RecordedNotesTab &tab = rig.open();
    tab.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Trees\n\nRecursion (0:00\u20131:05)\n\u2022 Base case\n\u2022 Call stack\n"));
    EXPECT_EQ(rig.toast(), QStringLiteral("Notes copied as text"));
    EXPECT_EQ(rig.model->toast()->kind, ToastKind::success);
}

TEST(RecordedNotesTab, Export)
{
    TabRig rig({section("Recursion", {"Base case"})}, QStringLiteral("Trees: part 2"));
    RecordedNotesTab &tab = rig.open();
    const QString elsewhere = rig.dir.filePath("exported.pdf");

    // Cancelled: nothing written, nothing said.
    rig.answer = std::nullopt;
    tab.exportButton()->click();
    ASSERT_EQ(rig.requests.size(), 1u);
    EXPECT_EQ(rig.requests[0].proposedName, QStringLiteral("Trees- part 2 notes.pdf"));
    EXPECT_FALSE(rig.toast());
    EXPECT_FALSE(QFile::exists(elsewhere));

    // An existing file is replaced by the PDF.
    qstest::writeFile(elsewhere, "old");
    rig.answer = elsewhere;
    tab.exportButton()->click();
    // Both files are read after the export, because it draws the class's own PDF again before
    // copying it. Bytes read earlier might not match.
    EXPECT_EQ(qstest::readFile(elsewhere), qstest::readFile(rig.pdf()));
    EXPECT_EQ(rig.toast(), QStringLiteral("Saved exported.pdf"));

    // The class's own file: said saved, and still there (the export draws it
    // again first, so its bytes may differ by the drawing's time).
    rig.answer = rig.pdf();
    // Clears the toast of the last export, so the next text can only come from this one.
    rig.model->setToast(std::nullopt);
    tab.exportButton()->click();
    EXPECT_EQ(rig.toast(), QStringLiteral("Saved notes.pdf"));
    EXPECT_TRUE(qstest::readFile(rig.pdf()).startsWith("%PDF"));

    // A folder that isn't there: the error, and an old file elsewhere is kept.
    rig.answer = rig.dir.filePath("missing/notes.pdf");
    tab.exportButton()->click();
    EXPECT_EQ(rig.toast(), QStringLiteral("The PDF couldn't be saved there."));
    EXPECT_EQ(rig.model->toast()->kind, ToastKind::error);

    // A redraw that answers false stops before the dialog.
    JobMap jobs;
    jobs.emplace(rig.lectureId, job(TranscriptionJob::Kind::notes, JobState::running(Stage::writingNotes())));
    rig.model->setJobs(jobs);
    // Called right after the job is set, with no settle() between, so the export has to refuse
    // even before the tab's queued refresh has run.
    tab.exportPDF();
    // The cancelled export, the replaced file, the class's own file and the missing folder each
    // asked once, which makes four. The count must not reach five.
    EXPECT_EQ(rig.requests.size(), 4u);
}

TEST(CopyNotesPDF, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("notes.pdf");
    const QString target = dir.filePath("target.pdf");
    qstest::writeFile(source, "%PDF new");
    qstest::writeFile(target, "%PDF old");
    // The source does not exist, so the copy fails. The old target must still be whole, which
    // rules out removing it before the new content is ready.
    EXPECT_FALSE(copyNotesPDF(dir.filePath("gone.pdf"), target));
    EXPECT_EQ(qstest::readFile(target), QByteArray("%PDF old"));
    EXPECT_TRUE(copyNotesPDF(source, target));
    EXPECT_EQ(qstest::readFile(target), QByteArray("%PDF new"));
}

TEST(RecordedNotesTab, ZoomButtonsReachThePreviewAndStopAtTheLimits)
{
    TabRig rig;
    RecordedNotesTab &tab = rig.open();
    NotesRig::settle();
    ASSERT_TRUE(tab.zoom()->view);
    tab.zoomInButton()->click();
    // The zoom after the first click is taken as the base, whatever scale the preview began with.
    // The second click must then multiply it by exactly one step.
    const double in = tab.zoom()->view->zoomFactor();
    tab.zoomInButton()->click();
    EXPECT_NEAR(tab.zoom()->view->zoomFactor(), in * PDFZoom::kStep, 1e-9);
    // Twenty clicks are more than it takes to reach the minimum, so the later ones test that the
    // zoom stays there and does not go below it.
    for (int i = 0; i < 20; ++i)
        tab.zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(tab.zoom()->view->zoomFactor(), PDFZoom::kMinimum);
    delete rig.tab;
    EXPECT_FALSE(PDFZoom{}.view);
}

} // namespace

namespace {

TEST(RecordedNotesTab, RegenerateAsksFirstAndDeleteNotesAsksTheWindow)
{
    TabRig rig;
    RecordedNotesTab &tab = rig.open();
    int asked = 0;
    // Stands in for the question dialog and answers no. One question and an empty job list show
    // that the click alone starts nothing.
    tab.setRegenerateConfirmer([&asked](QWidget *, std::function<void(bool)> done) {
        ++asked;
        done(false);
    });
    tab.regenerateButton()->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(rig.model->jobs().empty());
    tab.deleteNotesButton()->click();
    ASSERT_TRUE(rig.model->pendingDelete());
    // The request is for the notes alone. One made with ofLecture would ask to delete the whole
    // class.
    EXPECT_EQ(*rig.model->pendingDelete(), DeleteRequest::ofNotes(rig.lectureId));
}

TEST(RecordedNotesTab, ThePreviewStaysOnItsPageWhenTheNotesAreDrawnAgain)
{
    // Four sections give at least five pages here, so the page used below lies away from both the
    // first and the last.
    TabRig rig({section("A", {"1"}), section("B", {"2"}), section("C", {"3"}), section("D", {"4"})});
    RecordedNotesTab &tab = rig.open();
    NotesRig::settle();
    PDFPreview *preview = tab.preview();
    ASSERT_GE(preview->pageCount(), 5);
    // The navigator counts pages from 0, so this is the fourth page. A preview that lost its place
    // on reloading would no longer report 3.
    preview->view()->pageNavigator()->jump(3, QPointF(), 0);
    NotesRig::settle();
    ASSERT_EQ(preview->currentPage(), 3);
    rig.store->update(rig.lectureId, [](Lecture &l) { l.sections[0].heading = QStringLiteral("Changed"); });
    // The first settle takes up the change and starts the wait, the advance draws revision 2, and
    // the second settle lets the preview load it. The page can be checked only after all three.
    NotesRig::settle();
    rig.scheduler.advance(1000);
    NotesRig::settle();
    EXPECT_EQ(preview->loadedRevision(), 2);
    EXPECT_EQ(preview->currentPage(), 3);
}

} // namespace
