// A teacher's first class through the application's real windows: onboarding,
// the tray panel, the recording HUD, the library's class view while the jobs
// run, the notes editor, the reels and the export, then Quit. The harness class
// is taught on a board while the application records.
#include "classroom/model_hub.h"
#include "classroom/scene.h"
#include "classroom/teacher.h"

#include "app/app_model.h"
#include "capture/recording_engine.h"
#include "library/lecture_store.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "shell/app_delegate.h"
#include "shell/menu_bar_item.h"
#include "shell/quillstead_app.h"
#include "shell/window_manager.h"
#include "ui/kit/record_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/recorded_lecture_view.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/keep_discard_buttons.h"
#include "ui/lecture/recorded_reels_tab.h"
#include "ui/lecture/section_editor.h"
#include "ui/library/library_view.h"
#include "ui/recording/menu_bar_panel.h"
#include "ui/recording/overlay_windows.h"
#include "ui/recording/recording_hud.h"
#include "ui/recording/source_picker.h"
#include "ui/recording/source_row.h"
#include "ui/settings/onboarding_view.h"
#include "ui/views/underline_tabs.h"

#include "movie_probe.h"
#include "support/test_support.h"
#include "support/tray_host.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

using namespace qstest;
using qs::AppModel;

// Set in the private session the test runs itself in.
constexpr const char *kPrivateSession = "QS_E2E_APP_SESSION";
// The speech length, the moment of Stop and the least duration of the saved class derive from this
// value, so a change shifts them together.
constexpr double kTeachSeconds = 75; // reels need a class of a minute
const QString kMicrophoneFeed = QStringLiteral("qs_mic_in");
// Must not occur in the notes made from the class: step 4 first asserts that the PDF lacks it,
// then types it and waits for it to appear.
const QString kHeading = QStringLiteral("Forces in balance");

// Returns the first visible descendant of type W, or null if root is null or none is visible. A
// widget inside a hidden parent does not count as visible, so the page of a background tab is not
// found. The widget tree keeps ownership.
template <typename W>
W *shownChild(QWidget *root)
{
    if (!root)
        return nullptr;
    for (W *widget : root->findChildren<W *>())
        if (widget->isVisible())
            return widget;
    return nullptr;
}

// The same search among the top-level windows, for windows that are no child of a known widget,
// such as the HUD and the folder dialog.
template <typename W>
W *shownWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<W *>(window); found && found->isVisible())
            return found;
    return nullptr;
}

// Waits up to five seconds until the widget can take a click, then clicks its centre. A failed
// ASSERT leaves just this function: the failure is recorded, but the calling test goes on to its
// next line.
void click(QWidget *widget)
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget->isVisible() && widget->isEnabled(); }, 5000))
        << widget->metaObject()->className();
    // The event goes straight to the widget and the real pointer stays where it is. A
    // QSystemTrayIcon is not a widget, which is why step 2 uses xdotool for it.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The texts of the labels that show under root.
QStringList shownTexts(QWidget *root)
{
    QStringList texts;
    for (qs::TextLabel *label : root->findChildren<qs::TextLabel *>())
        if (label->isVisible())
            texts << label->text();
    return texts;
}

// The "-" makes pdftotext write to standard output. A failed run, for instance while the file is
// being replaced, gives an empty string, so the polling in step 4 simply tries again.
QString pdfText(const QString &pdf)
{
    const ProcessResult r = runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    return r.exitCode == 0 ? QString::fromUtf8(r.out) : QString();
}

// Selects the tab of the class view with this title.
void selectTab(qs::RecordedLectureView *view, const QString &title)
{
    qs::UnderlineTabs *tabs = view->tabs();
    ASSERT_NE(tabs, nullptr);
    // The position of a title in items() is also the index of its button, so the distance from
    // begin() picks the button to click.
    const auto &items = tabs->items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const auto &item) { return item.title == title; });
    ASSERT_NE(found, items.end()) << title.toStdString();
    click(tabs->tabButton(int(found - items.begin())));
}

// Everything the road needs: the tray host, the model hub with its model on
// disk, the board and speech of the class, and the application over settings
// and a library of its own.
struct Road {
    // Members are built from top to bottom and destroyed in reverse. The folder comes first
    // because the settings and the speech are given paths inside it, and so it is removed after
    // them.
    QTemporaryDir dir;
    TrayHost tray;
    std::unique_ptr<classroom::LocalModelHub> hub = classroom::LocalModelHub::start();
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    classroom::BoardWindow board;
    // Two seconds longer than the lesson, so the speech does not run out before the teaching ends.
    classroom::Speech speech = classroom::makeSpeech(dir.path(), kTeachSeconds + 2);
    std::unique_ptr<qs::QuillsteadApp> app;
    std::unique_ptr<classroom::Teacher> teacher;
    // The model gives just the current toast. Collecting them all keeps an early error from being
    // hidden by a later message.
    std::vector<qs::ToastMessage> toasts;

    Road()
    {
        // The model, the library folder and the board are prepared before the application is
        // built, so that it can find them from the start.
        hub->installModel();
        // Points the library into the temporary folder, which keeps the recording out of the
        // user's own.
        settings->setValue(AppModel::Keys::outputFolder, library());
        settings->sync();
        board.setGeometry(classroom::boardArea(QGuiApplication::primaryScreen()->geometry()));
        board.show();
        qs::AppServices services = qs::AppServices::live(QUrl(hub->address()), settings);
        // Has to be set here, because services is moved into the application on the next line.
        services.notificationService = QStringLiteral("test.Notifications.none");
        app = std::make_unique<qs::QuillsteadApp>(std::move(services));
        // model() goes through app, so it can be used just from this point on; the teacher and the
        // toast connection below depend on it too.
        model().setWhisperModel(qs::WhisperModel::small);
        teacher = std::make_unique<classroom::Teacher>(model(), board, speech.path, kTeachSeconds, kMicrophoneFeed);
        QObject::connect(&model(), &AppModel::toastChanged, [this] {
            // The signal can also arrive when there is no toast, so the optional is checked before
            // it is copied.
            if (model().toast())
                toasts.push_back(*model().toast());
        });
    }
    ~Road()
    {
        // The teacher was built on the application's model, so it goes first. Both are gone before
        // the board, the hub and the tray are destroyed as members.
        teacher.reset();
        app.reset();
        // Runs the event loop briefly, so that deletions and events still queued are handled while
        // the remaining members exist.
        QTest::qWait(20);
    }

    QString library() const { return dir.filePath("Library"); }
    QString exports() const { return dir.filePath("Exports"); }
    AppModel &model() const { return app->model(); }
    qs::WindowManager &windows() const { return app->windows(); }
    QStringList errorToasts() const
    {
        QStringList texts;
        for (const qs::ToastMessage &toast : toasts)
            if (toast.kind == qs::ToastKind::error)
                texts << toast.text;
        return texts;
    }
};

} // namespace

// Six steps share one Road, and each builds on the last: the class recorded in step 2 is the one
// edited in step 4 and exported in step 5. ASSERT is used where the following steps could not go
// on, EXPECT where they can.
TEST(AppRoad, FirstClassFromTheTrayToTheExport)
{
    if (!insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    // The test runs in two processes. The outer one finds the variable unset, starts this same
    // binary in a private session with the variable set, and returns; the inner one skips this
    // block and walks the road. The filter has to match the name of this test, or the inner
    // process would run nothing.
    if (!qEnvironmentVariableIsSet(kPrivateSession)) {
        // Its own display, tray and microphone: the board, the clicks and the
        // speech reach no other test.
        const ProcessResult run = runProgram(
            QStringLiteral("bash"),
            {QStringLiteral(QS_SOURCE_DIR "/scripts/test-env"), QStringLiteral("env"),
             QStringLiteral("%1=1").arg(kPrivateSession), QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=AppRoad.FirstClassFromTheTrayToTheExport")},
            570000);
        EXPECT_TRUE(run.finished) << "the private session ran out of time";
        // Failures in the inner process reach this one through the exit code, so its output is
        // added to tell what went wrong.
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        return;
    }
    Road road;
    ASSERT_TRUE(road.tray.running()) << "trayer did not start";
    AppModel &model = road.model();

    // 1. Onboarding: Continue, Continue, Start teaching, then the library's empty state.
    road.app->start();
    // The list has to match exactly, so a second window opening alongside would fail the step too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.windows().openIds() == QStringList{"onboarding"}; }, 5000));
    auto *onboarding = road.windows().window("onboarding")->findChild<qs::OnboardingView *>();
    ASSERT_NE(onboarding, nullptr);
    // The same accessor gives Continue, Continue and Start teaching in turn. The pause lets the
    // next page appear before it is asked again.
    for (int step = 0; step < 3; ++step) {
        click(onboarding->primaryButton());
        QTest::qWait(150);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.windows().openIds() == QStringList{"library"}; }, 5000));
    // Kept for the rest of the test: step 3 looks for the class view in this window and step 6
    // uses its menu bar.
    QWidget *library = road.windows().window("library");
    auto *libraryPage = shownChild<qs::LibraryView>(library);
    ASSERT_NE(libraryPage, nullptr);
    EXPECT_EQ(libraryPage->state(), qs::LibraryState::empty);

    // 2. A click on the tray icon opens the panel: the display, Record; the
    // countdown, the class on the board; Stop in the HUD.
    QSystemTrayIcon *icon = road.app->menuBarItem().icon();
    // The tray host places the icon some time after it was created. Until then its geometry is
    // empty or sits at the origin, and a click aimed from it would miss.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->geometry().isValid() && icon->geometry().topLeft() != QPoint(0, 0); },
                                8000));
    const QPoint iconCentre = icon->geometry().center();
    const ProcessResult trayClick = runProgram(
        "xdotool", {"mousemove", QString::number(iconCentre.x()), QString::number(iconCentre.y()), "click", "1"}, 5000);
    ASSERT_EQ(trayClick.exitCode, 0) << trayClick.err.toStdString();
    // The panel can be null before it is first opened, so the test waits for it to exist and then
    // for it to be visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.app->menuBarItem().panel() != nullptr; }, 5000));
    qs::MenuBarPanel *panel = road.app->menuBarItem().panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 2000));
    click(panel->sourcePicker()->header());
    QTest::qWait(300);
    // Before the first recording asks for screen access no display is listed;
    // then the recording takes the first one.
    for (qs::SourceRow *row : panel->sourcePicker()->rows())
        if (row->state().source && !row->state().source->isWindow) {
            // One click is enough; without the break the row of a second display would be chosen
            // in its place.
            click(row);
            break;
        }
    // Choosing a source has to leave the panel open, because the Record button sits in it.
    ASSERT_TRUE(panel->isVisible()) << "the panel closed";
    click(panel->recordButton());
    using Phase = qs::RecordingPhase::Kind;
    // Describes the state for a failure message. What is streamed into an assertion is evaluated
    // when the assertion fails, so the phase and the toasts are those of that moment.
    const auto why = [&] {
        QStringList toasts;
        for (const qs::ToastMessage &toast : road.toasts)
            toasts << toast.text;
        return (qs::describe(model.phase()) + QStringLiteral("; panel %1; failure: %2 %3; toasts: %4")
                                                  .arg(panel->isVisible() ? "shown" : "hidden", model.failureTitle(),
                                                       model.failureMessage(), toasts.join(" | ")))
            .toStdString();
    };
    // Two waits tell two problems apart: no reaction to Record within 5 seconds, or a countdown
    // that does not lead to a recording within 30.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.phase().is(Phase::idle); }, 5000)) << why();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase().is(Phase::recording); }, 30000)) << why();
    EXPECT_TRUE(road.teacher->teaching());
    ASSERT_TRUE(model.currentSource().has_value());
    EXPECT_FALSE(model.currentSource()->isWindow);
    // Follows the engine's own clock and ends early if the recording stops; the next assertion
    // tells which of the two happened. The extra half second keeps the saved duration from falling
    // below 75. The limit is 75 × 1000 + 60000 = 135000 ms.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !model.isRecordingActive() || model.engine()->elapsed() >= kTeachSeconds + 0.5; },
        int(kTeachSeconds * 1000) + 60000));
    ASSERT_TRUE(model.isRecordingActive()) << "the recording stopped by itself";
    auto *hud = shownWindow<qs::HUDWindow>();
    ASSERT_NE(hud, nullptr) << "no recording HUD on screen";
    click(hud->hud()->stopButton());
    // The phase can return to idle after a failure as well, so the outcome is checked separately
    // on the next line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.phase().is(Phase::idle); }, 120000));
    ASSERT_FALSE(model.lastRecordingFailed()) << model.failureMessage().toStdString();
    EXPECT_FALSE(road.teacher->teaching());
    EXPECT_TRUE(road.teacher->problem().isEmpty()) << road.teacher->problem().toStdString();

    // 3. The library with the new class open; its view shows the jobs as they
    // run, until the transcript, the notes and the reels exist.
    ASSERT_TRUE(model.openLectureID().has_value());
    const QUuid id = *model.openLectureID();
    // A copy of the record as it stands now; step 5 fetches it again after the export.
    const std::optional<qs::Lecture> saved = model.store()->lecture(id);
    ASSERT_TRUE(saved && saved->folder);
    const QDir folder(*saved->folder);
    EXPECT_GE(saved->duration, kTeachSeconds);
    ASSERT_TRUE(QTest::qWaitFor([&] { return road.windows().isOpen("library") && library->isVisible(); }, 5000));
    // Filled in by the waiting lambda itself, so it is set once the wait succeeds. The tabs, the
    // editor, the reel column and the folder dialog are fetched in the same way below.
    qs::RecordedLectureView *view = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownChild<qs::RecordedLectureView>(library)) != nullptr; }, 5000));
    selectTab(view, qs::RecordedLectureTexts::notes);
    const QStringList progressTexts{qs::RecordedNotesTexts::transcribing, qs::RecordedNotesTexts::findingBoard,
                                    qs::RecordedNotesTexts::writingNotes, qs::RecordedNotesTexts::loadingModel};
    std::set<qs::TranscriptionJob::Kind> jobsRun;
    QStringList progressShown;
    const auto jobRunning = [&] { return model.jobs().find(id) != model.jobs().end(); };
    QElapsedTimer processing;
    processing.start();
    // The jobs follow one another, and for a moment between two of them none may be listed. The
    // work therefore counts as done after 20 empty looks in a row, 50 ms apart, which is about one
    // second; a job that turns up sets the count back to 0. The limit of 420000 ms is the seven
    // minutes named in the message below.
    int idleTicks = 0;
    while (idleTicks < 20 && processing.elapsed() < 420000) {
        QTest::qWait(50);
        const auto job = model.jobs().find(id);
        if (job == model.jobs().end()) {
            ++idleTicks;
            continue;
        }
        idleTicks = 0;
        // Stops at once with the job's own message instead of waiting for the time limit.
        ASSERT_NE(job->second.state.which, qs::TranscriptionJob::State::Case::failed) << job->second.state.message.toStdString();
        jobsRun.insert(job->second.kind);
        // The reels job shows on the reels tab.
        if (job->second.kind == qs::TranscriptionJob::Kind::reels && !shownChild<qs::RecordedReelsTab>(view))
            selectTab(view, qs::RecordedLectureTexts::reels);
        // Collects each progress text once, from visible labels. A text shown for less than 50 ms
        // can slip through, so the list is no complete record. The reels text is matched by its
        // beginning because more may follow it.
        for (const QString &text : shownTexts(view))
            if ((progressTexts.contains(text) || text.startsWith(qs::RecordedReelsTexts::cuttingReels)) &&
                !progressShown.contains(text))
                progressShown << text;
    }
    // The loop also ends at its time limit, so this tells a finished run from one that ran out of
    // time.
    ASSERT_FALSE(jobRunning()) << "the jobs didn't finish in seven minutes";
    // A set ignores order and repeats: each kind has to be seen at least once, and no other kind
    // may appear.
    EXPECT_EQ(jobsRun, (std::set{qs::TranscriptionJob::Kind::transcript, qs::TranscriptionJob::Kind::notes,
                                 qs::TranscriptionJob::Kind::reels}));
    EXPECT_TRUE(progressShown.contains(qs::RecordedNotesTexts::writingNotes)) << progressShown.join(", ").toStdString();
    // The results are read back from the class folder, which proves that they were written and are
    // not just held by the model.
    EXPECT_TRUE(qs::Transcript::read(folder.path()).has_value());
    const auto notes = qs::NotesDocument::read(folder.path());
    ASSERT_TRUE(notes && !notes->sections.isEmpty());
    const auto reels = qs::ReelsDocument::read(folder.path());
    ASSERT_TRUE(reels && !reels->clips.isEmpty());
    EXPECT_TRUE(road.errorToasts().isEmpty()) << road.errorToasts().join(" | ").toStdString();

    // 4. A section heading changed in the editor is in the redrawn notes.pdf.
    selectTab(view, qs::RecordedLectureTexts::notes);
    qs::RecordedNotesTab *notesTab = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (notesTab = shownChild<qs::RecordedNotesTab>(view)) != nullptr; }, 5000));
    qs::NotesSectionEditor *editor = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (editor = shownChild<qs::NotesSectionEditor>(notesTab)) != nullptr; }, 5000));
    const QString before = pdfText(folder.filePath("notes.pdf"));
    // If the heading were there already, the wait for the redrawn PDF would succeed without any
    // redraw.
    ASSERT_FALSE(before.contains(kHeading));
    qs::GrowingTextField *heading = editor->headingField();
    click(heading);
    // Selects the old heading, so that the typed text replaces it instead of being added to it.
    QTest::keyClick(heading, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(heading, kHeading);
    // The saved document and the redrawn PDF are awaited separately, with 10 and 60 seconds, so a
    // failure shows which of the two is late. A document that cannot be read yet counts as not
    // written.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto written = qs::NotesDocument::read(folder.path());
            return written && !written->sections.isEmpty() && written->sections.first().heading == kHeading;
        },
        10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pdfText(folder.filePath("notes.pdf")).contains(kHeading); }, 60000))
        << "notes.pdf was not redrawn with the new heading";

    // 5. Keep on the first reel is in reels.json; Export all into a folder
    // chosen in the folder dialog: the notes, the kept reel, the full class
    // with its subtitles, and the toast.
    selectTab(view, qs::RecordedLectureTexts::reels);
    qs::RecordedReelsTab *reelsTab = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (reelsTab = shownChild<qs::RecordedReelsTab>(view)) != nullptr; }, 5000));
    // The id read from disk in step 3 leads to the matching column on the screen.
    const QUuid firstReel = reels->clips.first().id;
    qs::RecordedReelColumn *column = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (column = reelsTab->column(firstReel)) != nullptr; }, 5000));
    click(column->keepButton());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto written = qs::ReelsDocument::read(folder.path());
            return written && !written->clips.isEmpty() && written->clips.first().decision == qs::KeepDecision::kept;
        },
        5000))
        << "Keep is not in reels.json";
    const QString reelsJson = QString::fromUtf8(readFile(folder.filePath("reels/reels.json")));
    // Counting in the raw text shows that exactly one clip is kept, so the click left the other
    // reels undecided.
    EXPECT_EQ(reelsJson.count(QStringLiteral("\"kept\"")), 1) << reelsJson.toStdString();
    ASSERT_TRUE(QDir().mkpath(road.exports()));
    // The dialog must open without blocking: if the click ran a nested exec(), the test would not
    // get to the next line while the dialog is up.
    click(view->exportAllButton());
    QFileDialog *chooser = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (chooser = shownWindow<QFileDialog>()) != nullptr; }, 5000))
        << "no folder dialog";
    chooser->setDirectory(road.exports());
    // accept() is protected in QFileDialog but public in QDialog, hence the cast; as it is
    // virtual, the file dialog's own version still runs.
    static_cast<QDialog *>(chooser)->accept(); // the dialog's own accept, as its button does
    // Waiting for the job to appear first keeps the next wait from succeeding before the export
    // has begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.exportJob().has_value(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.exportJob().has_value(); }, 300000)) << "the export didn't end";
    // back() on an empty vector is undefined, so the test stops here if there was no toast at all.
    ASSERT_FALSE(road.toasts.empty());
    EXPECT_EQ(road.toasts.back().text, "Saved everything from this class.");
    EXPECT_EQ(road.toasts.back().kind, qs::ToastKind::success);
    // Fetched again because the export folder is named after the title, which may have changed
    // since saved was read.
    const std::optional<qs::Lecture> exported = model.store()->lecture(id);
    ASSERT_TRUE(exported);
    const QDir out(QDir(road.exports()).filePath(AppModel::fileName(exported->title)));
    // Compares the contents byte for byte, so the exported notes have to be the redrawn PDF that
    // includes the new heading.
    EXPECT_EQ(readFile(out.filePath("Notes.pdf")), readFile(folder.filePath("notes.pdf")));
    const QStringList files = out.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 4) << "notes, the kept reel, the class and its subtitles: " << files.join(", ").toStdString();
    struct Movie {
        QString prefix;
        QString picture;
    };
    // The full class is in landscape format, the reel upright. The reel is looked up by its number
    // alone, since the rest of its name is not fixed here.
    for (const Movie &m : {Movie{"Full class.mp4", "video h264 1920x1080"}, Movie{"01 ", "video h264 1080x1920"}}) {
        SCOPED_TRACE(m.prefix.toStdString());
        const auto found = std::find_if(files.begin(), files.end(), [&](const QString &f) {
            return f.startsWith(m.prefix) && f.endsWith(".mp4");
        });
        ASSERT_NE(found, files.end()) << files.join(", ").toStdString();
        const e2e::Probe p = e2e::probe(out.filePath(*found));
        EXPECT_EQ(p.streams, (QStringList{m.picture, "audio aac"}));
        EXPECT_GT(p.seconds, 1.0);
        // Files to share: the movies are as readable as the notes.
        EXPECT_EQ(QFileInfo(out.filePath(*found)).permissions(), QFileInfo(out.filePath("Notes.pdf")).permissions());
    }
    // A SubRip file begins with the number of its first cue.
    const QString srt = QString::fromUtf8(readFile(out.filePath("Full class.srt")));
    EXPECT_TRUE(srt.startsWith("1\n")) << srt.left(200).toStdString();

    // 6. File → Quit ends at once: nothing is unfinished; no error on the way.
    auto *window = qobject_cast<QMainWindow *>(library);
    ASSERT_NE(window, nullptr);
    QAction *quit = nullptr;
    // Finds File and Quit by their visible text. The '&' marks the keyboard mnemonic and is
    // removed, so the comparison holds wherever it stands.
    for (QAction *menu : window->menuBar()->actions())
        if (menu->menu() && menu->text().remove('&') == "File")
            for (QAction *action : menu->menu()->actions())
                if (action->text().remove('&') == "Quit")
                    quit = action;
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    // The flag has to be set as soon as trigger() returns, without a question in between; the
    // windows then have five seconds to close. Road still owns the application, so it can be asked
    // after Quit.
    EXPECT_TRUE(road.app->delegate().isQuitting());
    EXPECT_TRUE(QTest::qWaitFor([&] { return road.windows().openIds().isEmpty(); }, 5000))
        << road.windows().openIds().join(",").toStdString();
    EXPECT_TRUE(road.errorToasts().isEmpty()) << road.errorToasts().join(" | ").toStdString();
}

// Without a display the session says where it runs and starts nothing.
TEST(AppRoad, SessionWithoutADisplaySaysWhereItRuns)
{
    e2e::expectNoDisplayRefusal(QStringLiteral("app-session"), QStringLiteral("--library"), QStringLiteral("bash scripts/test-env qsdev app-session"));
}
