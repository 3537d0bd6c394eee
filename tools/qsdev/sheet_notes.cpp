/*
 * Builds the sheets for the notes views: the recorded and sample notes tabs, the section editor
 * cards and the A4 page previews. NotesPage supplies the models; for a recorded class it first
 * writes a class folder to disk and then opens a model over it, so the views show notes that were
 * read back from files. Each sheet function puts the model into a state before it creates the view
 * for it, then adds the view to the page. The A4 previews skip the models and draw layouts made
 * from plain Lecture values. The registrations at the end pair each sheet function with its name
 * and summary.
 */
#include "sheet.h"
#include "sheet_models.h"

#include "app/app_model.h"
#include "app/still_app_model.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "ui/kit/board_art.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/a4_page.h"
#include "ui/lecture/pdf_preview.h"
#include "ui/lecture/recorded_notes_tab.h"
#include "ui/lecture/sample_notes_tab.h"
#include "ui/lecture/section_editor.h"
#include "ui/views/thumbnails.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

namespace qsdev {
namespace {

using namespace qs;

const QString kDevanagariHeading = QStringLiteral("रिकर्शन और बेस केस: एक फ़ंक्शन जो ख़ुद को बुलाता है");
// Long enough to test wrapping; sampleSections gives it to the second section, so sheets with two
// or more sections include it.
const QString kLongHeading =
    QStringLiteral("Recursion, the call stack and why every recursive function needs a base case to stop");

// Every call makes a new id, so sections with the same text still count as different ones.
// Snapshots are paths relative to the class folder.
NotesSection makeSection(const QString &heading, QStringList points, double start, double end, BoardTopic topic,
                         QStringList snapshots = {})
{
    NotesSection s;
    s.id = QUuid::createUuid();
    s.heading = heading;
    s.keyPoints = std::move(points);
    s.start = start;
    s.end = end;
    s.topic = topic;
    s.snapshots = std::move(snapshots);
    return s;
}

// Makes sections that follow each other without gaps: the third, at i = 2, runs from 190 to 285.
// With a count of 3 the headings are "Section heading 1", the long one and "Section heading 3".
// Each has three points, the middle one long and the last in Devanagari; callers rely on those
// positions when they edit the list.
QList<NotesSection> sampleSections(int count)
{
    // The modulo in the loop must match the number of entries. The seventh section gets the empty
    // board and the eighth starts again at recursion, so a list of 12 ends on complexity.
    static const BoardTopic topics[] = {BoardTopic::recursion, BoardTopic::sql, BoardTopic::physics,
                                        BoardTopic::trigonometry, BoardTopic::complexity, BoardTopic::chemistry,
                                        BoardTopic::empty};
    QList<NotesSection> list;
    for (int i = 0; i < count; ++i)
        list << makeSection(i == 1 ? kLongHeading : QStringLiteral("Section heading %1").arg(i + 1),
                            {QStringLiteral("A base case stops the calls."),
                             QStringLiteral("Each call waits on the stack until the one it made returns, so a deep "
                                            "recursion needs as many frames as calls."),
                             QStringLiteral("बेस केस के बिना रिकर्शन कभी नहीं रुकता।")},
                            95.0 * i, 95.0 * (i + 1), topics[i % 7]);
    return list;
}

// A sheet page owning the library folder, stores and models its views read;
// the views go first.
class NotesPage : public SheetPage {
public:
    using SheetPage::SheetPage;
    ~NotesPage() override
    {
        // The body runs before the members are destroyed, so the views go while their models and
        // stores still exist. Deleting a child removes it from the list, which ends the loop.
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // A live model over its own library folder with one recorded class.
    struct Recorded {
        // Both pointers are borrowed: models_ and stores_ own the objects, so a Recorded is good
        // only as long as its page.
        AppModel *model;
        LectureStore *store;
        QUuid id;
    };
    // Writes the class folder first and opens the model afterwards, with a store that starts out
    // empty, so the class can reach the store only through the library folder. Each call makes a
    // separate model, which lets a caller change jobs or phase for one tab without touching the
    // others.
    Recorded recorded(const QString &title, const QList<NotesSection> &sections, NotesMode mode = NotesMode::ai,
                      bool noWriting = false)
    {
        // The count of models numbers both this folder and the settings file below. It grows only
        // when the model is added, so the first call gets library0 and settings0.ini. sample()
        // uses the same count, so settings files never share a name.
        const QString library = dir_.filePath(QStringLiteral("library%1").arg(models_.size()));
        const QUuid id = QUuid::createUuid();
        const QString folder = QDir(library).filePath(QStringLiteral("class"));
        // mkpath creates the missing parents too, so this one call also makes the library and
        // class folders that the writes below need.
        QDir().mkpath(QDir(folder).filePath(QStringLiteral("snapshots")));
        // The date is fixed rather than taken from the clock, so the one on show doesn't change
        // from run to run.
        LectureFolders::write(LectureMeta(id, title, QDateTime(QDate(2026, 3, 4), QTime(9, 30), QTimeZone::utc()),
                                          2840, LectureMeta::State::recorded, CaptionScript::hinglish,
                                          QStringLiteral("Display"), false, std::nullopt),
                              folder);
        QFile movie(QDir(folder).filePath(LectureFolders::movieName));
        // Opening for writing creates the file, and nothing is written to it: the class has a
        // movie by name, but one of zero bytes.
        movie.open(QIODevice::WriteOnly);
        // A board picture for every section that names one.
        QImage board(640, 400, QImage::Format_RGB32);
        {
            // The inner block ends the painter, so the drawing is finished before the image is
            // saved.
            QPainter p(&board);
            BoardArt::paintBoard(p, QRectF(0, 0, 640, 400), BoardSketch::graphCurve, true, 0.5);
        }
        // This one file serves all sections that list snapshots/board.jpg. Any other name, such as
        // snapshots/missing.jpg, has no picture behind it.
        board.save(QDir(folder).filePath(QStringLiteral("snapshots/board.jpg")), "JPEG");
        // With no sections and the default mode nothing is written, which leaves a class without
        // notes for the progress and empty states. In that case noWriting has no effect, as it is
        // stored only in this document.
        if (!sections.isEmpty() || mode == NotesMode::basic)
            NotesDocument(mode, CaptionScript::hinglish, sections, noWriting, 0).write(folder);

        auto store = std::make_shared<LectureStore>(QList<Lecture>());
        models_.push_back(
            makeStillAppModel(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())), library, store));
        // The page keeps its own share of the store, so the raw pointer returned below doesn't
        // depend on how the model holds it.
        stores_.push_back(store);
        return {models_.back().get(), store.get(), id};
    }

    // A sample-mode model over the sample library.
    AppModel &sample()
    {
        // Only the settings are supplied here; callers take the store from the model itself.
        auto settings = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings%1.ini").arg(models_.size())),
                                                    QSettings::IniFormat);
        AppModel::Collaborators c;
        c.onboardingComplete = true;
        c.defaults = settings;
        models_.push_back(std::make_unique<AppModel>(std::move(c)));
        return *models_.back();
    }

    // One scheduler serves all the views on the page.
    ManualScheduler &scheduler() { return scheduler_; }

private:
    // Members are destroyed from the bottom up, so the models go before the stores, and the folder
    // with their files goes last.
    QTemporaryDir dir_;
    std::vector<std::shared_ptr<LectureStore>> stores_;
    std::vector<std::unique_ptr<AppModel>> models_;
    ManualScheduler scheduler_;
};

// Qt's PDF view draws its pages on worker threads: wait until they are in.
void settlePreviews(QWidget *page)
{
    // Must be set before show(): the page is then laid out and treated as visible without
    // appearing on the desktop.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->adjustSize();
    QElapsedTimer timer;
    timer.start();
    // Nothing reports that the pages are done, so the loop always spends the full 2.5 seconds.
    // Processing events lets results from the workers reach the widgets, and the 20 ms sleep
    // leaves the workers time to run, for at most about 125 turns.
    while (timer.elapsed() < 2500) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// Hands back the widget it was given, so that sizing fits inside the call that adds it to the
// page.
QWidget *framed(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

// Each state gets a recorded class of its own. The job or phase is set before the tab is made, so
// the tab is created in the state it should show.
std::unique_ptr<QWidget> recordedNotesSheet()
{
    auto page = std::make_unique<NotesPage>(QStringLiteral("Recorded notes tab"), 1400);
    // Replaces the model's whole job map with a single job, filed under the id of the class so
    // that it belongs to the lecture the tab shows.
    const auto job = [](const NotesPage::Recorded &r, TranscriptionJob::Kind kind, TranscriptionJob::State state) {
        JobMap jobs;
        jobs.emplace(r.id, TranscriptionJob{kind, std::move(state)});
        r.model->setJobs(jobs);
    };
    // The page is captured by reference, which is fine while the lambda is used only inside this
    // function. The last argument of the tab is a callback that does nothing here.
    const auto tab = [&page](const NotesPage::Recorded &r, int height = 420) {
        return framed(new RecordedNotesTab(*r.model, *r.store, page->scheduler(), r.id.toString(), [](double) {}),
                      1120, height);
    };

    page->addSection(QStringLiteral("Progress"));
    const auto listening = page->recorded(QStringLiteral("Trees"), {});
    job(listening, TranscriptionJob::Kind::transcript,
        TranscriptionJob::State::running(TranscriptionStage::transcribing(0.42)));
    page->addWide(QStringLiteral("listening, 42 %"), tab(listening, 260), 1120);
    const auto loading = page->recorded(QStringLiteral("Trees"), {});
    job(loading, TranscriptionJob::Kind::transcript,
        TranscriptionJob::State::running(TranscriptionStage::loadingModel()));
    page->addWide(QStringLiteral("preparing the model"), tab(loading, 260), 1120);
    const auto waiting = page->recorded(QStringLiteral("Trees"), {});
    job(waiting, TranscriptionJob::Kind::notes, TranscriptionJob::State::waiting());
    // The label describes two conditions at once, so the model needs the recording phase as well
    // as the waiting job.
    waiting.model->setPhase(RecordingPhase::recording());
    page->addWide(QStringLiteral("waiting while recording"), tab(waiting, 260), 1120);

    page->addSection(QStringLiteral("Empty states"));
    // Neither a job nor a notes document, which is what sets this tab apart from the failed one
    // below.
    const auto none = page->recorded(QStringLiteral("Trees"), {});
    page->addWide(QStringLiteral("no notes, not transcribed"), tab(none, 300), 1120);
    const auto failed = page->recorded(QStringLiteral("Trees"), {});
    job(failed, TranscriptionJob::Kind::english,
        TranscriptionJob::State::failed(QStringLiteral("The English translation stopped: the speech model couldn't "
                                                       "be read. Download it again in Settings.")));
    page->addWide(QStringLiteral("failed"), tab(failed, 300), 1120);

    page->addSection(QStringLiteral("Notes"));
    QList<NotesSection> sections = sampleSections(3);
    // Each section covers a different case: a stored board picture, a Devanagari heading in place
    // of the long one, and no points at all.
    sections[0].snapshots = {QStringLiteral("snapshots/board.jpg")};
    sections[1].heading = kDevanagariHeading;
    sections[2].keyPoints.clear();
    // Basic mode and the missing writing are both saved in the notes document, and each accounts
    // for one of the two banners.
    const auto notes = page->recorded(QStringLiteral("Trees: recursion and the call stack"), sections,
                                      NotesMode::basic, true);
    page->addWide(QStringLiteral("basic notes, no writing found, both banners"), tab(notes, 900), 1120);
    const auto plain = page->recorded(QStringLiteral("Trees"), sampleSections(2));
    page->addWide(QStringLiteral("AI notes"), tab(plain, 700), 1120);

    page->addSection(QStringLiteral("The confirmation"));
    QMessageBox *box = makeRegenerateBox(nullptr);
    // Drops the dialog window type, so the message box can sit in the row as an ordinary child
    // instead of opening as a window.
    box->setWindowFlags(Qt::Widget);
    page->addRow(QStringLiteral("Regenerate"), {box});
    // Comes after everything is added, because it shows and sizes the page as a whole.
    settlePreviews(page.get());
    return page;
}

std::unique_ptr<QWidget> sampleNotesSheet()
{
    auto page = std::make_unique<NotesPage>(QStringLiteral("Sample notes tab"), 1500);
    for (const double zoom : {0.5, 0.8, 1.6}) {
        // A new model for each zoom keeps the simulated state set at 0.5 away from the other two
        // tabs.
        AppModel &model = page->sample();
        LectureStore &store = *model.store();
        QUuid id;
        // Picks the first lecture with at least two sections; if there is none, the id stays null.
        for (const Lecture &l : store.lectures())
            if (l.sections.size() >= 2) {
                id = l.id;
                break;
            }
        // Comparing doubles exactly works here because zoom is a copy of the same literal. The
        // changes are made before the tab is created.
        if (zoom == 0.5) {
            store.update(id, [](Lecture &l) { l.notesMode = NotesMode::basic; });
            model.setSimulated({SimulatedState::noWritingDetected});
        }
        auto *tab = new NotesTab(model, store, page->scheduler(), id.toString());
        tab->setZoom(zoom);
        page->addWide(zoom == 0.5 ? QStringLiteral("zoom 0.5, basic notes, no writing found")
                                  : QStringLiteral("zoom %1").arg(zoom),
                      framed(tab, 1220, 760), 1220);
    }
    return page;
}

std::unique_ptr<QWidget> sectionEditorSheet()
{
    auto page = std::make_unique<NotesPage>(QStringLiteral("Notes section editor"), 1000);
    // One section for each case the card has to handle. The labels further down are matched by
    // position, so the two lists must be changed together.
    QList<NotesSection> sections = {
        makeSection(QStringLiteral("Recursion"), {QStringLiteral("A base case stops the calls."),
                                                   QStringLiteral("Each call waits on the stack.")},
                    0, 65, BoardTopic::recursion, {QStringLiteral("snapshots/board.jpg")}),
        makeSection(kLongHeading, {QStringLiteral("A point that runs on and on so that it has to wrap onto a second "
                                                  "and then a third line inside the narrow card."),
                                   QString(), QStringLiteral("बेस केस के बिना रिकर्शन कभी नहीं रुकता।")},
                    65, 3725, BoardTopic::sql),
        makeSection(QString(), {}, 3725, 3800, BoardTopic::empty, {QStringLiteral("snapshots/missing.jpg")}),
        makeSection(kDevanagariHeading, {QStringLiteral("पहला बिंदु")}, 10, 20, BoardTopic::physics),
    };
    const auto r = page->recorded(QStringLiteral("Trees"), sections);
    // Dereferenced without a test, so the class must already be loaded when recorded() returns.
    // The cards below use the sections read back from disk, not the list above.
    const Lecture lecture = *r.store->lecture(r.id);
    page->addSection(QStringLiteral("A recorded class, 372 wide"));
    const QStringList labels{QStringLiteral("snapshot"), QStringLiteral("long heading, wrapping and empty points"),
                             QStringLiteral("empty heading, no points, missing snapshot"),
                             QStringLiteral("Devanagari")};
    // labels.at(i) needs a label for every section; there are four of each.
    for (int i = 0; i < lecture.sections.size(); ++i)
        page->addWide(labels.at(i),
                      new NotesSectionEditor(*r.model, *r.store, page->scheduler(), r.id.toString(),
                                             lecture.sections.at(i), true),
                      372);

    page->addSection(QStringLiteral("A sample class, 392 wide"));
    AppModel &sample = page->sample();
    // first() needs a sample store that isn't empty.
    const Lecture first = sample.store()->lectures().first();
    // value(0) gives a default section when the lecture has none, where at(0) would fail. This
    // card and the next differ only in the last argument, which turns the pictures on or off.
    page->addWide(QStringLiteral("drawn board"),
                  new NotesSectionEditor(sample, *sample.store(), page->scheduler(), first.id.toString(),
                                         first.sections.value(0), true),
                  392);
    page->addWide(QStringLiteral("pictures off"),
                  new NotesSectionEditor(sample, *sample.store(), page->scheduler(), first.id.toString(),
                                         first.sections.value(0), false),
                  392);
    return page;
}

// Makes a lecture that belongs to no store, which is all the page layouts need.
Lecture pagesLecture(int sections, const QString &title)
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = title;
    // Noon in the system's time zone, so the local date is 4 March 2026 wherever the sheet is
    // drawn.
    l.recordedAt = QDateTime(QDate(2026, 3, 4), QTime(12, 0), QTimeZone::systemTimeZone());
    l.duration = 2840;
    l.sections = sampleSections(sections);
    return l;
}

std::unique_ptr<QWidget> a4PagesSheet()
{
    auto page = std::make_unique<NotesPage>(QStringLiteral("A4 page previews"), 1640);
    const auto pdfPage = [](A4Page::Layout layout, double zoom) {
        auto *p = new PDFPage(std::move(layout));
        p->setZoom(zoom);
        return p;
    };
    page->addSection(QStringLiteral("Title pages at 0.5"));
    const Lecture three = pagesLecture(3, QStringLiteral("Trees"));
    page->addRow(QStringLiteral("0, 3, 12 sections, long title"),
                 {pdfPage(A4Page::titlePage(pagesLecture(0, QStringLiteral("Trees"))), 0.5),
                  pdfPage(A4Page::titlePage(three), 0.5),
                  pdfPage(A4Page::titlePage(pagesLecture(12, QStringLiteral("Graphs"))), 0.5),
                  pdfPage(A4Page::titlePage(pagesLecture(
                              4, QStringLiteral("Recursion, trees and the call stack, with every worked example "
                                                "from today's class and a few more"))),
                          0.5)});
    page->addSection(QStringLiteral("Section pages at 0.5"));
    // A copy, so emptying its last section leaves three as it was for the other previews.
    Lecture odd = three;
    odd.sections[2].keyPoints.clear();
    odd.sections[2].topic = BoardTopic::empty;
    Lecture crowded = pagesLecture(1, QStringLiteral("Trees"));
    // Repeats the long middle point 12 times on top of the three already there. That makes 15
    // points, 13 of them long, to push the text past the end of the page.
    for (int i = 0; i < 12; ++i)
        crowded.sections[0].keyPoints << crowded.sections[0].keyPoints.at(1);
    // The last argument counts sections from 1, so sections[2] is passed with 3.
    page->addRow(QStringLiteral("points, long heading, no points and blank board, taller than the page"),
                 {pdfPage(A4Page::sectionPage(three, three.sections[0], 1), 0.5),
                  pdfPage(A4Page::sectionPage(three, three.sections[1], 2), 0.5),
                  pdfPage(A4Page::sectionPage(odd, odd.sections[2], 3), 0.5),
                  pdfPage(A4Page::sectionPage(crowded, crowded.sections[0], 1), 0.5)});
    page->addSection(QStringLiteral("Sizes"));
    auto *thumbnail = new PDFPage(A4Page::titlePage(three));
    // The page itself is 84 by 119, close to A4's shape (84 × 297 / 210 is 118.8); the widget
    // needs kShadow more in each direction. The size is set directly here instead of through a
    // zoom.
    thumbnail->setFixedSize(84 + PDFPage::kShadow, 119 + PDFPage::kShadow);
    Lecture hindi = pagesLecture(2, kDevanagariHeading);
    // Only the first section is drawn below, so the second keeps its long English heading.
    hindi.sections[0].heading = kDevanagariHeading;
    page->addRow(QStringLiteral("84 × 119, 1.0, Devanagari at 0.5"),
                 {thumbnail, pdfPage(A4Page::sectionPage(three, three.sections[0], 1), 1.0),
                  pdfPage(A4Page::titlePage(hindi), 0.5), pdfPage(A4Page::sectionPage(hindi, hindi.sections[0], 1), 0.5)});
    return page;
}

// The sheet functions are passed here, not called, so registering a sheet builds no page or model.
SheetRegistration recordedNotes{{QStringLiteral("recorded-notes"),
                                 QStringLiteral("the recorded notes tab: progress, empty states, notes, confirmation"),
                                 recordedNotesSheet}};
SheetRegistration sampleNotes{{QStringLiteral("sample-notes"),
                               QStringLiteral("the sample notes tab at zoom 0.5, 0.8 and 1.6"), sampleNotesSheet}};
SheetRegistration sectionEditor{{QStringLiteral("section-editor"), QStringLiteral("notes section cards"),
                                 sectionEditorSheet}};
SheetRegistration a4Pages{{QStringLiteral("a4-pages"), QStringLiteral("title and section pages of the notes"),
                           a4PagesSheet}};

} // namespace
} // namespace qsdev
