/*
 * Builds four picture sheets and one live viewer for the recorded-lecture screen, over real files
 * rather than mocks. The first screen that needs it creates a temporary library holding two short
 * encoded movies with transcripts, and later screens read the same one. A Screen pairs its own
 * settings and app model with a view, normally on a clock moved by hand. PlayerPage delays seeking
 * until the page is shown, then runs the event loop until its checks pass or a time limit ends the
 * wait. The registrations at the end tie the builder functions to their command names.
 */
#include "sheet.h"

#include "app/still_app_model.h"

#include "app/app_model.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "reels/movie_player.h"
#include "reels/video_export.h"
#include "ui/kit/scheduler.h"
#include "ui/lecture/back_button.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/movie_player_view.h"
#include "ui/lecture/recorded_lecture_view.h"
#include "ui/lecture/renderer_item_builder.h"
#include "ui/lecture/video_pane.h"
#include "ui/views/scrubber.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace qsdev {
namespace {

using namespace qs;

Scrubber *scrubber(double duration, double position, QList<double> chapters)
{
    auto *s = new Scrubber;
    s->setDuration(duration);
    s->setPosition(position);
    s->setChapters(std::move(chapters));
    return s;
}

std::unique_ptr<QWidget> scrubberSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Scrubber"), 900);
    page->addSection(QStringLiteral("Positions"));
    const QList<double> chapters{0, 540, 1300, 2100, 3000};
    page->addWide(QStringLiteral("at the start"), scrubber(3600, 0, chapters), 480);
    // 1012 s is 16 × 60 + 52, so the caption's 16:52 is worked out by hand; change both together.
    page->addWide(QStringLiteral("16:52 of 1:00:00"), scrubber(3600, 1012, chapters), 480);
    page->addWide(QStringLiteral("at the end"), scrubber(3600, 3600, chapters), 480);
    // The position lies 300 s beyond a 600 s duration, to show what the slider draws when the two
    // disagree.
    page->addWide(QStringLiteral("past the end"), scrubber(600, 900, {}), 480);
    page->addSection(QStringLiteral("Edges"));
    page->addWide(QStringLiteral("no chapters"), scrubber(3600, 1800, {}), 480);
    // A zero duration leaves no length to divide a position or a chapter mark by, yet both are
    // given.
    page->addWide(QStringLiteral("duration 0"), scrubber(0, 30, {0, 10}), 480);
    page->addWide(QStringLiteral("narrow"), scrubber(3600, 1800, chapters), 60);
    return page;
}

std::unique_ptr<QWidget> backButtonSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Back button"), 900);
    // Made ahead of its row because press needs the pointer before the button joins the others.
    auto *pressed = new BackButton(QStringLiteral("Library"), [] {});
    press(pressed);
    page->addRow(QStringLiteral("titles"),
                 {new BackButton(QStringLiteral("Library"), [] {}),
                  new BackButton(QStringLiteral("कक्षाएँ"), [] {}),
                  new BackButton(QStringLiteral("Recursion and the call stack, a long title"), [] {})});
    page->addRow(QStringLiteral("pressed, disabled"),
                 {pressed, disabled(new BackButton(QStringLiteral("Library"), [] {}))});
    return page;
}

// A board being written on, with the second in a corner, and a tone.
void writeMovie(const QString &path, double seconds, QSize size)
{
    ExportEncoder encoder(path, size, true);
    const auto frames = int(std::lround(seconds * 30));
    // One video frame's worth of sound, so each pass of the loop writes equal lengths of picture
    // and tone.
    std::vector<float> tone(ExportEncoder::sampleRate / 30);
    int64_t sample = 0;
    QImage board(size, QImage::Format_RGB32);
    board.fill(QColor(0xFA, 0xF7, 0xEF));
    QPainter pen(&board);
    pen.setRenderHint(QPainter::Antialiasing);
    pen.setPen(QPen(QColor(0x22, 0x22, 0x22), size.height() / 120.0, Qt::SolidLine, Qt::RoundCap));
    // The stroke starts here, at (192, 162) on a 960 × 540 board, and its first segment runs to
    // (480, 297), the curve's place at t = 0.
    QPointF last(size.width() * 0.2, size.height() * 0.3);
    for (int n = 0; n < frames; ++n) {
        const double t = n / 30.0;
        // The sines keep x within 0.15 to 0.85 of the width and y within 0.25 to 0.85 of the
        // height. The clock box ends at 0.14 of the height, so the stroke passes below it.
        const QPointF next(size.width() * (0.5 + 0.35 * std::sin(t * 0.9) * std::cos(t * 0.23)),
                           size.height() * (0.55 + 0.3 * std::sin(t * 1.3)));
        pen.drawLine(last, next);
        last = next;
        // The stroke gathers on board from frame to frame, while the clock goes on a copy. Drawn
        // on board itself, each number would stay under the next strokes for good.
        QImage frame = board;
        QPainter clock(&frame);
        clock.fillRect(QRectF(size.width() * 0.03, size.height() * 0.04, size.width() * 0.16, size.height() * 0.1),
                       QColor(0x1D, 0x3A, 0x6E));
        clock.setPen(Qt::white);
        QFont font = clock.font();
        font.setPixelSize(size.height() / 16);
        clock.setFont(font);
        clock.drawText(QRectF(size.width() * 0.03, size.height() * 0.04, size.width() * 0.16, size.height() * 0.1),
                       Qt::AlignCenter, QStringLiteral("%1 s").arg(n / 30));
        // Ends painting on the frame before the encoder reads it.
        clock.end();
        encoder.writeVideo(frame);
        // sample keeps counting across frames, so the sine goes on where the last buffer stopped.
        // Starting from 0 in each frame would break the wave at frame borders and could be heard
        // as clicks.
        for (float &value : tone)
            value = float(0.2 * std::sin(2 * std::numbers::pi * 330 * double(sample++) / ExportEncoder::sampleRate));
        encoder.writeAudio(tone.data(), tone.data(), int(tone.size()));
    }
    encoder.finish();
}

// Speech of the sample classes: a sentence every 3 s, a filler and a long pause now and then.
Transcript sampleTranscript(double seconds)
{
    const QStringList sentence{QStringLiteral("toh"),    QStringLiteral("yeh"),     QStringLiteral("function"),
                               QStringLiteral("khud"),   QStringLiteral("ko"),      QStringLiteral("call"),
                               QStringLiteral("karta"),  QStringLiteral("hai")};
    QList<TranscriptWord> words;
    QList<TranscriptPause> pauses;
    // Slots start at 0.5, 3.5, 6.5 and so on, and one is used only if its full 3 s fit. For 40 s
    // the last starts at 36.5, since 39.5 + 3 is past the end.
    for (double start = 0.5; start + 3 <= seconds; start += 3) {
        // Whole seconds go 0, 3, 6, 9, 12, so the remainder is 6 in every fourth slot: 6.5, 18.5
        // and 30.5 in a 40 s class. There a 1.2 s filler and a 1.8 s pause fill the slot exactly.
        if (int(start) % 12 == 6) {
            words.append({QStringLiteral("umm"), start, start + 1.2, true});
            pauses.append({start + 1.2, 1.8});
            continue;
        }
        // Eight words 0.3 s apart, each 0.25 s long, end 2.35 s into the slot and leave a short
        // gap before the next one.
        for (int i = 0; i < sentence.size(); ++i)
            words.append({sentence[i], start + i * 0.3, start + i * 0.3 + 0.25, false});
    }
    return Transcript(QStringLiteral("sample"), {{CaptionScript::hinglish, words}}, pauses);
}

// What makeLibrary writes for one class: notes decides whether a notes document is saved, and
// reels is how many clips to save, with 0 leaving that document out.
struct SampleClass {
    QString title;
    double seconds;
    bool inputLogged;
    bool notes;
    int reels;
};

// Writes both classes to disk and returns the path it was given, so the result can initialise a
// static. The sheets find the classes by the start of their titles, "Recursion and" or "Recursion,
// the", so these beginnings must stay distinct.
QString makeLibrary(const QString &library)
{
    const SampleClass classes[] = {
        {QStringLiteral("Recursion and the call stack"), 40, true, false, 0},
        {QStringLiteral("Recursion, the call stack and why every base case matters: a long walk through "
                        "पुनरावृत्ति"),
         40, false, true, 3},
    };
    QDateTime when(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    for (const SampleClass &c : classes) {
        const QString folder = LectureFolders::create(library, when);
        LectureMeta meta(QUuid::createUuid(), c.title, when, c.seconds, LectureMeta::State::recorded,
                         CaptionScript::hinglish, QStringLiteral("Built-in display"), c.inputLogged, std::nullopt);
        LectureFolders::write(meta, folder);
        writeMovie(QDir(folder).filePath(LectureFolders::movieName), c.seconds, QSize(960, 540));
        sampleTranscript(c.seconds).write(folder);
        if (c.notes) {
            NotesDocument notes(NotesMode::basic, CaptionScript::hinglish,
                                {NotesSection{QUuid::createUuid(), QStringLiteral("Base case"),
                                              {QStringLiteral("Stops the calls")}, 0, 20, BoardTopic::recursion, {}},
                                 NotesSection{QUuid::createUuid(), QStringLiteral("Call stack"),
                                              {QStringLiteral("One frame per call")}, 20, 40, BoardTopic::recursion,
                                              {}}},
                                false, 2);
            notes.write(folder);
        }
        if (c.reels > 0) {
            QList<ReelClip> clips;
            // Clips are 10 s long and back to back: three cover 0–10, 10–20 and 20–30 s, inside
            // the 40 s movie. Raising the count past four would run beyond its end.
            for (int i = 0; i < c.reels; ++i)
                clips.append(ReelClip{QUuid::createUuid(), QStringLiteral("Reel %1").arg(i + 1), i * 10.0,
                                      i * 10.0 + 10, 10, KeepDecision::undecided, std::nullopt});
            ReelsDocument(clips).write(folder);
        }
        // Gives the second class a recording time of its own, 10:30 after 9:30.
        when = when.addSecs(3600);
    }
    return library;
}

// The library the sheets' classes live in, made once per run.
const QString &sampleLibrary()
{
    // Declared before library, which needs its path. Being static, the folder lasts until the
    // program exits, so screens can go on reading the movies.
    static QTemporaryDir dir;
    static const QString library = makeLibrary(dir.filePath(QStringLiteral("library")));
    return library;
}

// One screen over its own app model, so each can have its own settings.
class Screen : public QWidget {
public:
    enum class Kind { live, sample };
    enum class Clock { manual, timers };

    // The default library is evaluated only when the argument is left out. A caller that names its
    // own library, as the viewer does, therefore doesn't pay for encoding the sample movies.
    explicit Screen(Kind kind, const QList<Lecture> &sampleLectures = {}, const QString &library = sampleLibrary(),
                    Clock clock = Clock::manual)
        : scheduler_(clock == Clock::manual ? static_cast<Scheduler *>(&manual_) : &TimerScheduler::shared())
    {
        settings_ = std::make_shared<QSettings>(dir_.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        // The output folder has to be in the settings before the model is built, because the model
        // receives them in its constructor.
        settings_->setValue(AppModel::Keys::outputFolder, library);
        settings_->sync();
        AppModel::Collaborators c;
        c.defaults = settings_;
        PermissionMap granted;
        for (const CapturePermission permission : allCapturePermissions)
            granted[permission] = PermissionState::granted;
        c.environment = stillEnvironment(granted);
        // A live screen gets an engine and no store; a sample screen gets a store already filled
        // with the given lectures.
        if (kind == Kind::live)
            c.engine = std::make_shared<StillEngine>();
        else
            c.store = std::make_shared<LectureStore>(sampleLectures);
        AppModel::Seams seams;
        seams.levelMonitor = std::make_shared<StillMeter>();
        // On the sheets, revealing a file does nothing, so drawing one can't open a file manager.
        // With real timers the seam is left as it was.
        if (clock == Clock::manual)
            seams.revealFiles = [](const QStringList &) {};
        model_ = std::make_unique<AppModel>(std::move(c), std::move(seams));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The view holds references to the model, its store and the scheduler. QWidget would delete
    // its children only after this class's members were gone, so the view has to go first.
    ~Screen() override { delete view_; }

    AppModel &model() { return *model_; }
    // The class whose title starts with prefix.
    QString lecture(const QString &prefix) const
    {
        // The first match wins, and a null string comes back when no title fits.
        for (const Lecture &l : model_->store()->lectures())
            if (l.title.startsWith(prefix))
                return l.id.toString(QUuid::WithoutBraces);
        return {};
    }
    // Call it once per screen, since view_ remembers a single view. Without a size the view stays
    // free to follow its window.
    RecordedLectureView *open(const QString &id, std::optional<QSize> size)
    {
        view_ = new RecordedLectureView(*model_, *model_->store(), *scheduler_, id);
        if (size)
            view_->setFixedSize(*size);
        layout()->addWidget(view_);
        return view_;
    }
    RecordedLectureView *view() const { return view_; }
    // Always the manual clock, even on a screen built with timers, where advancing it wouldn't
    // move the view.
    ManualScheduler &scheduler() { return manual_; }

private:
    QTemporaryDir dir_;
    std::shared_ptr<QSettings> settings_;
    std::unique_ptr<AppModel> model_;
    ManualScheduler manual_;
    Scheduler *scheduler_;
    RecordedLectureView *view_ = nullptr;
};

// A sheet page that, once shown, sets its screens up and waits for their
// pictures, so the page is drawn with real frames.
class PlayerPage : public SheetPage {
public:
    using SheetPage::SheetPage;
    // Steps run once, in the order they were added, before the wait begins. They hold bare
    // pointers to the screens, which must still exist when the page is shown.
    std::vector<std::function<void()>> onShow;
    std::vector<std::function<bool()>> ready;

protected:
    void showEvent(QShowEvent *event) override
    {
        SheetPage::showEvent(event);
        // Show events can come again, also while events are processed below; the flag keeps the
        // steps from running twice.
        if (started_)
            return;
        started_ = true;
        for (auto &step : onShow)
            step();
        QElapsedTimer clock;
        clock.start();
        // Waits at most 20 s. After that the page is drawn with whatever has arrived, so a movie
        // that can't be decoded doesn't hang the tool.
        while (clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            bool all = true;
            for (auto &check : ready)
                all = all && check();
            if (all)
                break;
        }
    }

private:
    bool started_ = false;
};

// Whether the screen's player has a picture; with edited, of the edited video.
bool hasFrame(RecordedLectureView *view, bool edited)
{
    VideoPane *pane = view->videoPane();
    // With no pane there is no picture to wait for, and answering false would hold the page for
    // the whole limit.
    if (!pane)
        return true;
    PlayerItem *item = pane->player()->picture()->item();
    // A frame alone doesn't tell which video it came from, so the edited case also asks for a
    // timeline.
    const bool built = !edited || view->playback().timeline().has_value();
    return built && item && !item->currentFrame().isNull();
}

// Moves the screen's player to a moment and lets its clocks follow.
void standAt(Screen *screen, double seconds)
{
    screen->view()->playback().player().seek(seconds);
    // The manual clock stands still until it is advanced; one tick lets the playback take in the
    // new position.
    screen->scheduler().advance(Playback::tickInterval);
}

std::unique_ptr<QWidget> recordedClassSheet()
{
    auto page = std::make_unique<PlayerPage>(QStringLiteral("Recorded class"), 1500);
    const QSize size(1200, 760);

    auto *video = new Screen(Screen::Kind::live);
    video->model().setDetailTab(DetailTab::video);
    video->open(video->lecture(QStringLiteral("Recursion and the call stack")), size);
    page->addRow(QStringLiteral("full video, Before"), {video});
    // 12 s is well inside the 40 s movie, with some strokes already on the board. The other rows
    // add no check, so the page doesn't wait for them.
    page->onShow.push_back([video] { standAt(video, 12); });
    page->ready.push_back([video] { return hasFrame(video->view(), false); });

    auto *notes = new Screen(Screen::Kind::live);
    notes->model().store()->setAccount(Account(QStringLiteral("asha@example.com")));
    notes->model().setDetailTab(DetailTab::notes);
    notes->model().setSidebar(SidebarItem::notes);
    notes->open(notes->lecture(QStringLiteral("Recursion, the call stack")), size);
    page->addRow(QStringLiteral("notes, long title, \u201CAdd my name\u201D"), {notes});

    auto *reels = new Screen(Screen::Kind::live);
    reels->model().setDetailTab(DetailTab::reels);
    reels->model().setSidebar(SidebarItem::reels);
    const QString reelsID = reels->lecture(QStringLiteral("Recursion, the call stack"));
    reels->model().setExportJob(ExportJob{QUuid::fromString(reelsID), QStringLiteral("Saving the class video"), 0.427});
    reels->open(reelsID, size);
    page->addRow(QStringLiteral("reels, export running"), {reels});

    auto *other = new Screen(Screen::Kind::live);
    other->model().setDetailTab(DetailTab::reels);
    // A fresh id matches no class in the library, which makes this an export of some other class.
    other->model().setExportJob(ExportJob{QUuid::createUuid(), QStringLiteral("Saving the class video"), 0.3});
    other->open(other->lecture(QStringLiteral("Recursion and the call stack")), QSize(1200, 260));
    page->addRow(QStringLiteral("another class exporting"), {other});
    return page;
}

std::unique_ptr<QWidget> videoPaneSheet()
{
    auto page = std::make_unique<PlayerPage>(QStringLiteral("Video pane"), 1500);
    const QSize size(1200, 1120);
    struct State {
        QString label;
        QString title;
        bool after;
        double speed;
        bool captions;
    };
    const State states[] = {
        {QStringLiteral("Before, 2x, input log"), QStringLiteral("Recursion and the call stack"), false, 2.0, true},
        {QStringLiteral("After, 2x, input log, captions"), QStringLiteral("Recursion and the call stack"), true, 2.0,
         true},
        {QStringLiteral("After, 1.5x, no input log, no captions"), QStringLiteral("Recursion, the call stack"), true,
         1.5, false},
    };
    for (const State &s : states) {
        auto *screen = new Screen(Screen::Kind::live);
        screen->model().setDetailTab(DetailTab::video);
        screen->model().setSpeedUpFactor(s.speed);
        screen->model().setBurnInCaptions(s.captions);
        screen->open(screen->lecture(s.title), size);
        page->addRow(s.label, {screen});
        // Copied because s refers to an array that is gone by the time the lambdas run, when the
        // page is shown.
        const bool after = s.after;
        page->onShow.push_back([screen, after] {
            standAt(screen, 12);
            if (after && screen->view()->videoPane())
                screen->view()->videoPane()->setEdited(true);
        });
        page->ready.push_back([screen, after] { return hasFrame(screen->view(), after); });
    }

    // This lecture exists in memory alone and has no folder, so it goes into a sample screen's
    // store and needs neither a step nor a check.
    Lecture folderless;
    folderless.id = QUuid::createUuid();
    folderless.title = QStringLiteral("A class without its folder");
    folderless.recordedAt = QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC);
    folderless.duration = 1830;
    auto *none = new Screen(Screen::Kind::sample, {folderless});
    none->model().setDetailTab(DetailTab::video);
    none->open(folderless.id.toString(QUuid::WithoutBraces), size);
    page->addRow(QStringLiteral("no folder"), {none});
    return page;
}

// The screen of the recorded class in FOLDER, over its library folder.
std::unique_ptr<QWidget> lectureViewer(const QStringList &args, QString &error)
{
    if (args.size() != 1) {
        error = QStringLiteral("give one lecture folder");
        return nullptr;
    }
    // canonicalPath resolves links and is empty for a path that doesn't exist, so one test covers
    // a missing folder. The resolved form also makes the comparison below reliable.
    const QString folder = QDir(args[0]).canonicalPath();
    if (folder.isEmpty() || !LectureFolders::meta(folder)) {
        error = QStringLiteral("“%1” is not a lecture folder").arg(args[0]);
        return nullptr;
    }
    // The folder's parent serves as the library: for /a/Lib/Class it is /a/Lib. Real timers let
    // the movie play in the window.
    auto screen = std::make_unique<Screen>(Screen::Kind::live, QList<Lecture>{}, QFileInfo(folder).absolutePath(),
                                           Screen::Clock::timers);
    for (const Lecture &l : screen->model().store()->lectures())
        if (l.folder && QDir(*l.folder).canonicalPath() == folder) {
            screen->open(l.id.toString(QUuid::WithoutBraces), std::nullopt);
            screen->resize(1280, 860);
            return screen;
        }
    // Reached when the folder has a readable record but the store didn't list it as a class.
    error = QStringLiteral("the library has no class in “%1” (is its movie there?)").arg(args[0]);
    return nullptr;
}

// These objects are constructed at program start and take the functions as pointers, so no sheet
// is built and no movie encoded until one is asked for.
ViewerRegistration lectureRegistration{{QStringLiteral("lecture"), QStringLiteral("FOLDER"), lectureViewer}};

SheetRegistration scrubberRegistration{
    {QStringLiteral("scrubber"), QStringLiteral("the position slider with chapter marks"), scrubberSheet}};
SheetRegistration backButtonRegistration{
    {QStringLiteral("back-button"), QStringLiteral("the capsule back link"), backButtonSheet}};
SheetRegistration recordedClassRegistration{
    {QStringLiteral("recorded-class"), QStringLiteral("the screen of a recorded class: each tab, export, long title"),
     recordedClassSheet}};
SheetRegistration videoPaneRegistration{
    {QStringLiteral("video-pane"), QStringLiteral("the full-video tab: Before and After with real frames"),
     videoPaneSheet}};

} // namespace
} // namespace qsdev
