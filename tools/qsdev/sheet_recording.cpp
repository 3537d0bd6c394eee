/*
 * Builds the sheets that show the recording interface in fixed states: the menu-bar panel, the HUD
 * with the webcam bubble, and the countdown. The panel and HUD sheets ask their page for a fresh
 * AppModel per widget, put it into a phase or setup, then build the widget over it by reference.
 * Because of those references, both owners of models tear down widgets first and models last. The
 * countdown needs no model. The registrations at the end pair a key with the function that builds
 * the sheet; the panel's also offers a running view on sample or live collaborators.
 */
#include "sheet.h"

#include "app/still_app_model.h"

#include "accounts/secret_store.h"
#include "app/app_model.h"
#include "app/live_services.h"
#include "ui/kit/board_art.h"
#include "ui/recording/countdown_overlay.h"
#include "ui/recording/menu_bar_panel.h"
#include "ui/recording/overlay_windows.h"
#include "ui/recording/recording_hud.h"
#include "ui/recording/recording_overlay_controller.h"
#include "ui/recording/source_picker.h"
#include "ui/recording/webcam_bubble.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

namespace qsdev {
namespace {

using namespace qs;

// How one model of the recording sheets differs from a plain sample model.
struct ModelSetup {
    // Adds a StillEngine, and makes model() refresh permissions and free space and hand over the
    // sample sources and microphones.
    bool live = false;
    PermissionState screen = PermissionState::granted;
    qint64 freeBytes = 7'000'000'000;
    bool signIn = false; // a server is configured and nobody signed in
};

// A page that owns the models its panels read; the panels go first.
class RecordingPage : public SheetPage {
public:
    using SheetPage::SheetPage;
    ~RecordingPage() override
    {
        // The base class would delete the children only after models_ is gone, leaving panels with
        // dangling references while they are destroyed. Searching again after each delete also
        // copes with a child that takes a sibling with it.
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

    // The reference stays good while more models are added: the vector may move its unique_ptrs,
    // but not the models they point to.
    AppModel &model(const ModelSetup &setup)
    {
        // The number is the count before this model is added, so the first gets model0.ini and the
        // next model1.ini, and no two models share settings.
        auto settings = std::make_shared<QSettings>(
            dir_.filePath(QStringLiteral("model%1.ini").arg(models_.size())), QSettings::IniFormat);
        // Written before the model is built, so the output folder lies in the temporary directory
        // from the start.
        settings->setValue(AppModel::Keys::outputFolder, dir_.filePath(QStringLiteral("library")));
        PermissionMap states = CaptureEnvironment::samplePermissions();
        states[CapturePermission::screenRecording] = setup.screen;
        AppModel::Collaborators c;
        c.onboardingComplete = true;
        c.defaults = settings;
        if (setup.live)
            c.engine = std::make_shared<StillEngine>();
        // The store in memory is new for each model, so it holds no earlier sign-in.
        if (setup.signIn)
            c.accounts = AccountClient([] { return std::optional<QUrl>(QUrl(QStringLiteral("https://notes.example"))); },
                                       std::make_shared<MemoryStore>(), QStringLiteral("Sheet computer"));
        // Fixed answers in place of the system's. The permission callback keeps its own copy of
        // the map, since it outlives this function.
        c.environment = CaptureEnvironment{
            .permission = [states](CapturePermission p) { return states.at(p); },
            .request = [](CapturePermission) -> QCoro::Task<bool> { co_return false; },
            .sources = []() -> QCoro::Task<QList<CaptureSourceInfo>> { co_return CaptureEnvironment::sampleSources(); },
            .microphones = [] { return CaptureEnvironment::sampleMicrophones(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        AppModel::Seams seams;
        // Copied out because setup often refers to a temporary that is gone once the caller's
        // statement ends, while the callback lives on with the model.
        const qint64 free = setup.freeBytes;
        seams.freeBytes = [free](const QString &) { return std::optional<qint64>(free); };
        seams.openSettings = [](CapturePermission) { return true; };
        seams.levelMonitor = std::make_shared<StillMeter>(0.6);
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        models_.push_back(std::make_unique<AppModel>(std::move(c), std::move(seams)));
        AppModel &model = *models_.back();
        // Sources and microphones are handed over directly, without waiting for the environment's
        // coroutine, so they are in place before a caller builds a panel.
        if (setup.live) {
            model.refreshPermissions();
            model.updateFreeSpace();
            model.setSources(CaptureEnvironment::sampleSources());
            model.setMicrophones(CaptureEnvironment::sampleMicrophones());
        }
        return model;
    }

private:
    // Declared before models_ and so destroyed after it: the folder must still exist while models
    // let go of their settings files.
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<AppModel>> models_;
};

// Set the model's state before calling this, as the gate is flushed just once, right after
// construction. The panel has no parent until a page takes it.
MenuBarPanel *panelOf(AppModel &model)
{
    auto *panel = new MenuBarPanel(model, [] {}, [] {});
    panel->gate()->flush();
    return panel;
}

// Hands back the model it was given, so calls nest: panelOf(inPhase(page->model({}), phase, 65)).
// Elapsed time is in seconds: 65 reads 1:05, and 3725 is 3600 + 2 × 60 + 5, or 1:02:05.
AppModel &inPhase(AppModel &model, const RecordingPhase &phase, double elapsed = 0)
{
    model.setPhase(phase);
    model.setElapsed(elapsed);
    return model;
}

std::unique_ptr<QWidget> panelSheet()
{
    auto page = std::make_unique<RecordingPage>(QStringLiteral("Menu-bar panel"), 1320);
    page->addSection(QStringLiteral("Phases"));
    page->addRow(QStringLiteral("idle, countdown 2, starting"),
                 {panelOf(page->model({})), panelOf(inPhase(page->model({}), RecordingPhase::countdown(2))),
                  panelOf(inPhase(page->model({}), RecordingPhase::starting()))});
    page->addRow(QStringLiteral("recording 1:05, paused, saving"),
                 {panelOf(inPhase(page->model({}), RecordingPhase::recording(), 65)),
                  panelOf(inPhase(page->model({}), RecordingPhase::paused(), 3725)),
                  panelOf(inPhase(page->model({}), RecordingPhase::saving(), 65))});

    page->addSection(QStringLiteral("Cards and sign-in"));
    // These need live setups, because model() refreshes permissions and free space only for those.
    page->addRow(QStringLiteral("screen never asked, refused; disk almost full"),
                 {panelOf(page->model({.live = true, .screen = PermissionState::notAsked})),
                  panelOf(page->model({.live = true, .screen = PermissionState::notGranted})),
                  panelOf(page->model({.live = true, .freeBytes = 3'200'000'000}))});

    AppModel &unfolded = page->model({});
    unfolded.setSelectedSourceID(QStringLiteral("sample:1"));
    auto *open = panelOf(unfolded);
    // Folding belongs to the panel's picker and not to the model, so it can be set only once the
    // panel exists.
    open->sourcePicker()->setUnfolded(true);
    AppModel &many = page->model({.live = true});
    QList<CaptureSourceInfo> sources = CaptureEnvironment::sampleSources();
    // Four more on top of the three samples make the seven in the row's label. The titles try
    // Devanagari and text too long for a row.
    sources << CaptureSourceInfo{QStringLiteral("window:7"), QStringLiteral("बोर्ड — त्रिकोणमिति का अभ्यास"),
                                 QStringLiteral("Drawing app window"), true, std::nullopt}
            << CaptureSourceInfo{QStringLiteral("window:8"),
                                 QStringLiteral("A very long window title that cannot fit in the row at all"),
                                 QStringLiteral("Web browser window with a long detail line"), true, std::nullopt}
            << CaptureSourceInfo{QStringLiteral("display:3"), QStringLiteral("Projector"), QStringLiteral("1280 × 720"),
                                 false, std::nullopt}
            << CaptureSourceInfo{QStringLiteral("display:4"), QStringLiteral("Tablet"), QStringLiteral("2560 × 1600"),
                                 false, std::nullopt};
    many.setSources(sources);
    // No source in the list has this id, which gives the vanished choice.
    many.setSelectedSourceID(QStringLiteral("display:gone"));
    many.setLectureTitle(QStringLiteral("पुनरावर्तन: कल के लिए नोट्स"));
    auto *scrolling = panelOf(many);
    scrolling->sourcePicker()->setUnfolded(true);
    page->addRow(QStringLiteral("sign in; sources unfolded: 3, 7 with a vanished choice"),
                 {panelOf(page->model({.live = true, .signIn = true})), open, scrolling});

    // A live setup has already filled both lists with samples, so they are emptied here, before
    // the panel is built.
    AppModel &empty = page->model({.live = true});
    empty.setSources({});
    empty.setMicrophones({});
    auto *nothing = panelOf(empty);
    nothing->sourcePicker()->setUnfolded(true);
    page->addRow(QStringLiteral("no sources, no microphone"), {nothing});
    return page;
}

RecordingHUD *hudOf(AppModel &model)
{
    auto *hud = new RecordingHUD(model);
    hud->gate()->flush();
    return hud;
}

// The webcam bubble fed one picture, drawn as a view (the real one is its own window).
class BubblePreview : public QWidget {
public:
    // The bubble gets no parent and is never shown; paintEvent only renders it. It is fed its one
    // frame here.
    BubblePreview() : bubble_(nullptr)
    {
        QImage frame(640, 360, QImage::Format_ARGB32_Premultiplied);
        {
            // The inner block ends this painter before the frame is handed on, so nothing is still
            // painting on the image by then.
            QPainter painter(&frame);
            BoardArt::paintBoard(painter, QRectF(0, 0, 640, 360), BoardSketch::triangle, true, 0.5);
        }
        bubble_.present(frame);
        setFixedSize(WebcamBubble::kSize, WebcamBubble::kSize);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double ratio = painter.device()->devicePixelRatioF();
        // Sized in device pixels: at a ratio of 2 the image has twice kSize pixels a side, yet
        // draws at kSize because the ratio is set on it.
        QImage shot(QSize(WebcamBubble::kSize, WebcamBubble::kSize) * ratio, QImage::Format_ARGB32_Premultiplied);
        shot.setDevicePixelRatio(ratio);
        // A new QImage holds undefined pixels, so whatever the bubble leaves unpainted would show
        // as noise.
        shot.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // transparent area around the bubble.
        bubble_.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.drawImage(QPointF(0, 0), shot);
    }

private:
    WebcamBubble bubble_;
};

std::unique_ptr<QWidget> hudSheet()
{
    auto page = std::make_unique<RecordingPage>(QStringLiteral("Recording HUD"), 900);
    page->addSection(QStringLiteral("States"));
    page->addRow(QStringLiteral("recording 0:00"), {hudOf(inPhase(page->model({}), RecordingPhase::recording()))});
    AppModel &pen = inPhase(page->model({}), RecordingPhase::recording(), 65);
    pen.setPenActive(true);
    page->addRow(QStringLiteral("pen writing, 1:05"), {hudOf(pen)});
    // Same time and same active pen as the row above, so the phase is the only difference between
    // the two.
    AppModel &paused = inPhase(page->model({}), RecordingPhase::paused(), 65);
    paused.setPenActive(true);
    page->addRow(QStringLiteral("paused (pen ignored)"), {hudOf(paused)});
    page->addRow(QStringLiteral("1:02:05"), {hudOf(inPhase(page->model({}), RecordingPhase::recording(), 3725))});
    page->addSection(QStringLiteral("Webcam bubble"));
    page->addRow(QStringLiteral("a board picture as the camera's frame, mirrored"), {new BubblePreview});
    return page;
}

// A full-screen countdown drawn at half size, so a 2x sheet shows it at full resolution.
class ScreenPreview : public QWidget {
public:
    explicit ScreenPreview(int number) : overlay_(number, [] {})
    {
        // The overlay is never shown, so no window system gives it a size; it must be set by hand
        // to match the backdrop.
        overlay_.resize(1920, 1080);
        QPixmap board(1920, 1080);
        {
            QPainter painter(&board);
            BoardArt::paintBoard(painter, QRectF(0, 0, 1920, 1080), BoardSketch::triangle, true, 0.5);
        }
        overlay_.setBackdrop(board);
        setFixedSize(960, 540);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // 1920 × 0.5 = 960 and 1080 × 0.5 = 540, the fixed size set in the constructor. Change the
        // scale and that size together.
        painter.scale(0.5, 0.5);
        overlay_.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }

private:
    CountdownOverlay overlay_;
};

std::unique_ptr<QWidget> countdownSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Countdown, 1920 × 1080 at half size"), 1240);
    for (int n : {3, 2, 1, 10})
        page->addRow(n == 10 ? QStringLiteral("two digits") : QString::number(n), {new ScreenPreview(n)});
    return page;
}

// The panel in a window with the overlay controller running, as the tray host will show it.
class PanelView : public QWidget {
public:
    // Panel and controller both work on *model_, so the model has to be moved in before either is
    // made.
    explicit PanelView(std::unique_ptr<AppModel> model) : model_(std::move(model))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new MenuBarPanel(*model_, [] {}, [] {}));
        controller_ = std::make_unique<RecordingOverlayController>(*model_, std::make_unique<LiveOverlayFactory>());
    }
    ~PanelView() override
    {
        // The controller goes while the panel and model are still alive. The layout is not a
        // widget, so the loop below would not find it. The model is destroyed last, with the
        // members.
        controller_.reset();
        delete layout();
        while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
    }

private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<RecordingOverlayController> controller_;
};

std::unique_ptr<QWidget> samplePanel()
{
    // No engine or environment is given, so the model runs on the defaults of Collaborators.
    AppModel::Collaborators c;
    c.onboardingComplete = true;
    return std::make_unique<PanelView>(std::make_unique<AppModel>(std::move(c)));
}

std::unique_ptr<QWidget> livePanel()
{
    // Unlike the sheet's models, this one gets the real engine and capture environment, so the
    // view works with the machine's own devices.
    AppModel::Collaborators c;
    c.onboardingComplete = true;
    c.engine = std::make_shared<LiveRecordingEngine>();
    c.environment = CaptureEnvironment::live();
    auto model = std::make_unique<AppModel>(std::move(c));
    return std::make_unique<PanelView>(std::move(model));
}

// Built during static initialisation, when widgets cannot be made yet, so the entry holds
// functions to call later. The last one picks the view by the live flag; the two entries below
// have none.
SheetRegistration panel{{QStringLiteral("panel"),
                         QStringLiteral("the menu-bar panel in every phase, its cards and pickers; view runs the overlays"),
                         panelSheet, [](bool live) { return live ? livePanel() : samplePanel(); }}};
SheetRegistration hud{{QStringLiteral("hud"), QStringLiteral("the recording HUD while recording, writing and paused; the webcam bubble"),
                       hudSheet}};
SheetRegistration countdown{{QStringLiteral("countdown"), QStringLiteral("the countdown overlay at 3, 2, 1 and two digits"),
                             countdownSheet}};

} // namespace
} // namespace qsdev
