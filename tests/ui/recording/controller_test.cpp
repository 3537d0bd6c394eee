/*
 * Checks how the recording overlay controller turns phases into windows: a countdown, then a HUD,
 * plus a webcam bubble opened through a hook on the model. A fake factory hands out fake windows
 * that write to a Journal, so tests can count windows made, alive and raised even after the
 * controller has destroyed them. A test sets phases on the model and reads the journal straight
 * away, with no flush. The last tests use the real WebcamBubble, for cases without a working
 * camera and for its painting.
 */
#include "recording_fixture.h"

#include "design/color_token.h"
#include "ui/recording/recording_overlay_controller.h"
#include "ui/recording/webcam_bubble.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace qs;
using recordingtest::display;
using recordingtest::RecordingFixture;
using recordingtest::window;

namespace {

// What the fake windows did, kept by the test after the windows are gone.
struct Journal {
    // The made and raise counts only go up, while the alive counts follow construction and
    // destruction. Two windows made and one dropped give made 2 and alive 1.
    int countdownsMade = 0;
    int hudsMade = 0;
    int countdownsAlive = 0;
    int hudsAlive = 0;
    int countdownRaises = 0;
    int hudRaises = 0;
    std::vector<ScreenArea> webcamScreens;
    std::vector<quint32> webcamsClosed;
    int webcamsAlive = 0;
};

struct FakeWindow final : OverlayWindow {
    Journal &journal;
    bool countdown;
    // A default QPoint is (0, 0), so a window that has not been moved reports the origin.
    QPoint place;
    FakeWindow(Journal &j, bool isCountdown) : journal(j), countdown(isCountdown)
    {
        ++(countdown ? journal.countdownsAlive : journal.hudsAlive);
    }
    ~FakeWindow() override { --(countdown ? journal.countdownsAlive : journal.hudsAlive); }
    void bringToFront() override { ++(countdown ? journal.countdownRaises : journal.hudRaises); }
    QSize size() const override { return QSize(300, 70); }
    QPoint position() const override { return place; }
    void moveTo(const QPoint &p) override { place = p; }
};

struct FakeWebcam final : WebcamWindow {
    Journal &journal;
    quint32 number;
    bool closed = false;
    FakeWebcam(Journal &j, quint32 n) : journal(j), number(n) { ++journal.webcamsAlive; }
    ~FakeWebcam() override { --journal.webcamsAlive; }
    quint32 windowNumber() const override { return number; }
    // Closing and destroying are recorded apart: close notes the number, the destructor lowers the
    // alive count. A test can thus tell that a bubble was closed explicitly and not merely
    // released.
    void close() override { journal.webcamsClosed.push_back(number); }
};

const ScreenArea mainScreen{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 30, 1920, 1050)};
const ScreenArea sideScreen{"HDMI-1", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1000)};

struct FakeFactory final : OverlayFactory {
    Journal &journal;
    std::optional<ScreenArea> primary = mainScreen;
    std::vector<ScreenArea> all{mainScreen, sideScreen};
    // The ids 11 and 2 do not match list positions, so a lookup by index would not find the right
    // display.
    std::vector<DisplayInfo> catalogue{{11, "DP-1", mainScreen.geometry, true}, {2, "HDMI-1", sideScreen.geometry, false}};
    bool cameraWorks = true;
    quint32 nextNumber = 500;

    explicit FakeFactory(Journal &j) : journal(j) {}
    std::optional<ScreenArea> primaryScreen() const override { return primary; }
    std::vector<ScreenArea> screens() const override { return all; }
    std::vector<DisplayInfo> displays() const override { return catalogue; }
    std::unique_ptr<OverlayWindow> makeCountdown(AppModel &, const ScreenArea &) override
    {
        ++journal.countdownsMade;
        return std::make_unique<FakeWindow>(journal, true);
    }
    std::unique_ptr<OverlayWindow> makeHUD(AppModel &) override
    {
        ++journal.hudsMade;
        return std::make_unique<FakeWindow>(journal, false);
    }
    std::unique_ptr<WebcamWindow> openWebcam(const ScreenArea &screen) override
    {
        // The screen is recorded before the camera check, so the list holds attempts, including
        // those that fail.
        journal.webcamScreens.push_back(screen);
        if (!cameraWorks)
            return nullptr;
        return std::make_unique<FakeWebcam>(journal, nextNumber++);
    }
};

struct ControllerFixture {
    RecordingFixture f;
    std::unique_ptr<AppModel> model = f.make(false);
    // Declared before the controller, so it is destroyed after it: the fake windows write to the
    // journal from their destructors.
    Journal journal;
    FakeFactory *factory = nullptr;
    std::unique_ptr<RecordingOverlayController> controller;

    explicit ControllerFixture(std::function<void(FakeFactory &)> setUp = {})
    {
        auto made = std::make_unique<FakeFactory>(journal);
        factory = made.get();
        // The set-up runs before the controller exists, because the controller already handles the
        // current phase while it is built. After the move the controller owns the factory, and the
        // member is just a borrowed pointer.
        if (setUp)
            setUp(*made);
        controller = std::make_unique<RecordingOverlayController>(*model, std::move(made));
    }

    // Calls the hook stored in the model and blocks until its coroutine ends. The result is the
    // bubble's window number, or empty if there is none.
    std::optional<quint32> openWebcam() { return QCoro::waitFor(model->showWebcam()); }
};

} // namespace

TEST(RecordingOverlayController, CountdownSharesOneWindowThenTheHUDGoesTopRight)
{
    ControllerFixture c;
    EXPECT_EQ(c.controller->updates(), 1) << "the current phase at the start";
    c.model->setPhase(RecordingPhase::starting());
    for (int n : {3, 2, 1})
        c.model->setPhase(RecordingPhase::countdown(n));
    EXPECT_EQ(c.journal.countdownsMade, 1);
    EXPECT_EQ(c.journal.countdownRaises, 3) << "every number comes to the front";
    c.model->setPhase(RecordingPhase::starting());
    EXPECT_EQ(c.journal.countdownsAlive, 0);
    EXPECT_EQ(c.journal.hudsMade, 0);
    c.model->setPhase(RecordingPhase::recording());
    ASSERT_TRUE(c.controller->hud());
    // The HUD sits 24 pixels from the right edge and 16 below the top of the available area: x is
    // 1596 and y is 46.
    EXPECT_EQ(c.controller->hud()->position(), QPoint(1920 - 300 - 24, 30 + 16));
    EXPECT_EQ(c.journal.hudRaises, 1);
}

TEST(RecordingOverlayController, CancelledCountdownDropsEverything)
{
    ControllerFixture c;
    c.model->setPhase(RecordingPhase::countdown(3));
    EXPECT_EQ(c.journal.countdownsAlive, 1);
    c.model->setPhase(RecordingPhase::idle());
    EXPECT_EQ(c.journal.countdownsAlive, 0);
    EXPECT_EQ(c.journal.hudsMade, 0);
    EXPECT_EQ(c.journal.webcamsAlive, 0);
    c.model->setPhase(RecordingPhase::countdown(3));
    EXPECT_EQ(c.journal.countdownsMade, 2) << "each countdown starts from a new window";
}

TEST(RecordingOverlayController, PauseAndResumeKeepTheHUDWhereTheTeacherLeftIt)
{
    ControllerFixture c;
    c.model->setPhase(RecordingPhase::recording());
    OverlayWindow *hud = c.controller->hud();
    // A move away from the default corner; a controller that placed the HUD again on each phase
    // would undo it.
    hud->moveTo(QPoint(40, 700));
    c.model->setPhase(RecordingPhase::paused());
    c.model->setPhase(RecordingPhase::recording());
    EXPECT_EQ(c.controller->hud(), hud);
    EXPECT_EQ(c.journal.hudsMade, 1);
    EXPECT_EQ(hud->position(), QPoint(40, 700));
    EXPECT_EQ(c.journal.hudRaises, 3);
}

TEST(RecordingOverlayController, SavingDropsTheHUDAndClosesTheBubble)
{
    ControllerFixture c;
    c.model->setSources({display(2)});
    c.model->setPhase(RecordingPhase::starting());
    ASSERT_EQ(c.openWebcam(), std::optional<quint32>(500));
    c.model->setPhase(RecordingPhase::recording());
    c.model->setPhase(RecordingPhase::paused());
    EXPECT_EQ(c.journal.webcamsAlive, 1) << "the bubble stays through recording and pausing";
    c.model->setPhase(RecordingPhase::saving());
    EXPECT_EQ(c.journal.hudsAlive, 0);
    EXPECT_EQ(c.journal.webcamsAlive, 0);
    EXPECT_EQ(c.journal.webcamsClosed, (std::vector<quint32>{500}));
}

TEST(RecordingOverlayController, RepeatedPhaseIsOneUpdate)
{
    ControllerFixture c;
    c.model->setPhase(RecordingPhase::recording());
    // Taken after the first recording phase, so the repeats below must add nothing and the two
    // countdown numbers exactly two.
    const int updates = c.controller->updates();
    c.model->setPhase(RecordingPhase::recording());
    c.model->setPhase(RecordingPhase::recording());
    EXPECT_EQ(c.controller->updates(), updates);
    EXPECT_EQ(c.journal.hudRaises, 1);
    c.model->setPhase(RecordingPhase::countdown(3));
    c.model->setPhase(RecordingPhase::countdown(2));
    EXPECT_EQ(c.controller->updates(), updates + 2) << "another number is another phase";
}

TEST(RecordingOverlayController, HUDPlaceFromAnArea)
{
    // In the third row the area begins at x 1920, so the place is 1920 + 1280 - 250 - 24 = 2926.
    // The width is added in full; QRect::right() is one less and would be off by a pixel.
    const struct {
        QRect available;
        QSize size;
        QPoint place;
    } cases[] = {
        {QRect(0, 0, 1920, 1080), QSize(300, 70), QPoint(1596, 16)},
        {QRect(0, 27, 1920, 1053), QSize(300, 70), QPoint(1596, 43)},
        {QRect(1920, 0, 1280, 1024), QSize(250, 70), QPoint(2926, 16)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RecordingOverlayController::hudPlace(c.available, c.size), c.place);
}

TEST(RecordingOverlayController, WithoutAScreenNoCountdownAndTheHUDAtTheOrigin)
{
    // Only the primary screen is missing; both screens are still in the list, and they are not
    // used in its place.
    ControllerFixture c([](FakeFactory &f) { f.primary.reset(); });
    c.model->setPhase(RecordingPhase::countdown(3));
    EXPECT_EQ(c.journal.countdownsMade, 0);
    c.model->setPhase(RecordingPhase::recording());
    ASSERT_TRUE(c.controller->hud());
    EXPECT_EQ(c.controller->hud()->position(), QPoint(0, 0));
    EXPECT_EQ(c.journal.hudRaises, 1);
}

TEST(RecordingOverlayController, WebcamScreenOfTheRecordedDisplay)
{
    // Entry 5 has no name, so it can only be matched to a screen by its geometry.
    const std::vector<DisplayInfo> catalogue{{11, "DP-1", mainScreen.geometry, true},
                                             {2, "HDMI-1", sideScreen.geometry, false},
                                             {5, "", sideScreen.geometry, false}};
    // display:2 goes through the catalogue to HDMI-1 and so to the side screen. An id that is not
    // a number, an id not in the catalogue and no source at all fall back to the primary screen.
    const struct {
        const char *name;
        std::optional<CaptureSourceInfo> source;
        ScreenArea screen;
    } cases[] = {
        {"display:2 by name", display(2), sideScreen},
        {"display:5 by geometry", display(5), sideScreen},
        {"display:x", CaptureSourceInfo{"display:x", "X", "", false, std::nullopt}, mainScreen},
        {"display:99", display(99), mainScreen},
        {"no source", std::nullopt, mainScreen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordingOverlayController::screenFor(c.source, catalogue, {mainScreen, sideScreen}, mainScreen),
                  std::optional<ScreenArea>(c.screen));
    }
    EXPECT_EQ(RecordingOverlayController::screenFor(display(2), catalogue, {}, std::nullopt), std::nullopt);
}

TEST(RecordingOverlayController, WebcamAnswersItsNumberAfterTheWait)
{
    ControllerFixture c;
    c.model->setSources({display(2)});
    EXPECT_EQ(c.openWebcam(), std::optional<quint32>(500));
    EXPECT_EQ(*c.f.sleeps, 1);
    ASSERT_EQ(c.journal.webcamScreens.size(), 1u);
    EXPECT_EQ(c.journal.webcamScreens[0], sideScreen);
    EXPECT_FALSE(c.model->toast());

    // A second call closes the first bubble before opening another.
    c.model->setSources({display(99)});
    EXPECT_EQ(c.openWebcam(), std::optional<quint32>(501));
    EXPECT_EQ(c.journal.webcamsClosed, (std::vector<quint32>{500}));
    EXPECT_EQ(c.journal.webcamsAlive, 1);
    EXPECT_EQ(c.journal.webcamScreens[1], mainScreen);
}

TEST(RecordingOverlayController, FailingCameraShowsAToastAndNoNumber)
{
    ControllerFixture c([](FakeFactory &f) { f.cameraWorks = false; });
    EXPECT_EQ(c.openWebcam(), std::nullopt);
    ASSERT_TRUE(c.model->toast());
    EXPECT_EQ(c.model->toast()->text, "The webcam couldn't be started, so this class has no webcam bubble.");
    EXPECT_EQ(c.model->toast()->kind, ToastKind::info);
    // The failure is answered at once, without the wait that a successful opening has.
    EXPECT_EQ(*c.f.sleeps, 0);
}

TEST(RecordingOverlayController, NoScreenShowsTheToastToo)
{
    ControllerFixture c([](FakeFactory &f) {
        f.primary.reset();
        f.all.clear();
    });
    EXPECT_EQ(c.openWebcam(), std::nullopt);
    // Without a screen the factory is not asked for a webcam at all.
    EXPECT_TRUE(c.journal.webcamScreens.empty());
    ASSERT_TRUE(c.model->toast());
}

TEST(RecordingOverlayController, HookAfterTheControllerIsGoneAnswersNothing)
{
    ControllerFixture c;
    c.controller.reset();
    // The hook stays set in the model after the controller is gone, so it has to notice that
    // itself and answer empty without touching the controller.
    ASSERT_TRUE(c.model->showWebcam);
    EXPECT_EQ(QCoro::waitFor(c.model->showWebcam()), std::nullopt);
    EXPECT_TRUE(c.journal.webcamScreens.empty());
}

// The bubble closed while the hook waited (the start was cancelled): no number.
TEST(RecordingOverlayController, BubbleClosedDuringTheWaitGivesNoNumber)
{
    ControllerFixture c;
    c.model->setPhase(RecordingPhase::starting());
    AppModel *model = c.model.get();
    *c.f.duringSleep = [model] { model->setPhase(RecordingPhase::idle()); };
    // The bubble opens as 500, then the idle phase set during the wait closes it. The hook must
    // look again after waiting, or it would answer the number of a closed window.
    EXPECT_EQ(c.openWebcam(), std::nullopt);
    EXPECT_EQ(c.journal.webcamsAlive, 0);
    EXPECT_EQ(c.journal.webcamsClosed, (std::vector<quint32>{500}));
}

// There is no camera on a test machine: the real bubble does not open.
TEST(WebcamBubble, NoCameraOpensNothing)
{
    EXPECT_EQ(WebcamBubble::open(nullptr, QRect(0, 0, 1920, 1080), [] { return std::unique_ptr<QCamera>(); }),
              nullptr);
    // The bubble sits 24 pixels in from the bottom right of the available area: x 1716 and y 876.
    EXPECT_EQ(WebcamBubble::place(QRect(0, 30, 1920, 1050)), QPoint(1920 - 180 - 24, 30 + 1050 - 180 - 24));
}

TEST(WebcamBubble, FailingCameraOpensNothing)
{
    // A camera on a device that does not exist.
    EXPECT_EQ(WebcamBubble::open(nullptr, QRect(0, 0, 1920, 1080),
                                 [] { return std::make_unique<QCamera>(QCameraDevice()); }),
              nullptr);
}

// The picture is mirrored left to right and fills the circle, cropped.
TEST(WebcamBubble, PaintsTheFrameMirroredInTheCircle)
{
    WebcamBubble bubble(nullptr);
    QImage frame(320, 180, QImage::Format_RGB32); // wider than the circle: the sides are cropped
    frame.fill(Qt::blue);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width() / 2; ++x)
            frame.setPixel(x, y, qRgb(255, 0, 0));
    bubble.present(frame);
    QImage shot(bubble.size(), QImage::Format_ARGB32_Premultiplied);
    // A transparent start and drawing children only, without the window background, leave the
    // corners empty where the bubble paints nothing.
    shot.fill(Qt::transparent);
    bubble.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const int mid = WebcamBubble::kSize / 2;
    EXPECT_EQ(QColor(shot.pixel(mid - 40, mid)), QColor(Qt::blue)) << "the camera's right is on the left";
    EXPECT_EQ(QColor(shot.pixel(mid + 40, mid)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 0) << "outside the circle";
    EXPECT_EQ(QColor(shot.pixel(mid, 1)), Palette::ink()) << "the ring";
    // In a 180-pixel bubble this point is 40 across and 70 up from the middle, about 81 pixels out
    // and still inside the radius of 90. A frame fitted by width would be only about 101 pixels
    // high and would not reach it.
    EXPECT_EQ(QColor(shot.pixel(mid - 40, 20)), QColor(Qt::blue)) << "the frame fills the circle's height";
}
