/*
 * Checks the recording HUD and the countdown overlay, first as plain presenter values and then as
 * real widgets. The HUD tests drive an AppModel from the fixture; when they change it under an
 * existing HUD, they flush the HUD's gate before reading its new look. The countdown overlay needs
 * no model, only a number and a cancel callback. Frozen motion and reduce motion are settings
 * outside any widget, so two scope guards change them for part of a test.
 */
#include "recording_fixture.h"

#include "design/motion.h"
#include "design/reduce_motion.h"
#include "ui/kit/animator.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_label.h"
#include "ui/recording/countdown_overlay.h"
#include "ui/recording/pen_activity.h"
#include "ui/recording/recording_hud.h"
#include "ui/recording/tabular_label.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace qs;
using recordingtest::RecordingFixture;

namespace {

// Motion runs for real inside one test.
struct MotionOn {
    // The destructor freezes motion whatever the earlier setting was, so the guard has to outlive
    // the widgets whose motion is tested.
    MotionOn() { setMotionFrozen(false); }
    ~MotionOn() { setMotionFrozen(true); }
};

// Ends by turning the override off, not by restoring an earlier value, so an inner guard would
// also end the effect of an outer one.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { setReduceMotionOverride(on); }
    ~ReduceMotion() { setReduceMotionOverride(false); }
};

} // namespace

TEST(RecordingHUDPresenter, DotPenAndLabelsByPhase)
{
    // The second and third rows differ only in reduce motion, which stops the pulse but leaves the
    // pen active. The paused row passes an active pen and still expects an idle one.
    const struct {
        RecordingPhase phase;
        bool pen;
        bool reduceMotion;
        ColorToken dot;
        bool pulses;
        bool penShown;
        Symbol button;
        const char *buttonLabel;
        const char *timeLabel;
    } cases[] = {
        {RecordingPhase::recording(), false, false, ColorToken::danger, true, false, Symbol::pauseFill, "Pause",
         "Recording, 0:00"},
        {RecordingPhase::recording(), true, false, ColorToken::danger, true, true, Symbol::pauseFill, "Pause",
         "Recording, 0:00"},
        {RecordingPhase::recording(), true, true, ColorToken::danger, false, true, Symbol::pauseFill, "Pause",
         "Recording, 0:00"},
        {RecordingPhase::paused(), true, false, ColorToken::muted, false, false, Symbol::playFill, "Resume",
         "Paused at 0:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.phase).toStdString() + (c.pen ? " pen" : "") + (c.reduceMotion ? " reduced" : ""));
        const HUDState s = RecordingHUDPresenter::state(c.phase, 0, c.pen, RecordShortcut::standard(), c.reduceMotion);
        EXPECT_EQ(s.dot, c.dot);
        EXPECT_EQ(s.pulses, c.pulses);
        EXPECT_EQ(s.penActive, c.penShown);
        EXPECT_EQ(s.pauseSymbol, c.button);
        EXPECT_EQ(s.pauseLabel, c.buttonLabel);
        EXPECT_EQ(s.timeLabel, c.timeLabel);
        EXPECT_EQ(s.time, "0:00");
        EXPECT_EQ(s.stopTip, "Stop (Ctrl+Alt+R)");
    }
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Minutes take two digits once there is an
    // hour, unlike in 0:00.
    EXPECT_EQ(RecordingHUDPresenter::state(RecordingPhase::recording(), 3725, false, RecordShortcut::standard(), false).time,
              "1:02:05");
    // The tip follows the shortcut passed in: here controlKey reads as Super and Shift comes
    // before it.
    const RecordShortcut custom(0x70, RecordShortcut::controlKey | RecordShortcut::shiftKey, "P");
    EXPECT_EQ(RecordingHUDPresenter::state(RecordingPhase::recording(), 0, false, custom, false).stopTip,
              "Stop (Shift+Super+P)");
}

TEST(RecordingHUD, ButtonsCallTheModelAndTheTimeWidens)
{
    RecordingFixture f;
    auto model = f.make(true);
    model->setPhase(RecordingPhase::recording());
    RecordingHUD hud(*model);
    hud.adjustSize();
    EXPECT_EQ(hud.timeLabel()->text(), "0:00");
    EXPECT_EQ(hud.stopButton()->toolTip(), "Stop (Ctrl+Alt+R)");
    EXPECT_EQ(hud.stopButton()->accessibleName(), "Stop recording");
    EXPECT_EQ(hud.height(), 54);
    // 46 is the label's minimum width, so short times share it and 1:02:05 has to push the hint
    // past it.
    const int narrow = hud.timeLabel()->sizeHint().width();
    EXPECT_EQ(narrow, 46) << "0:00 fits the minimum";

    model->setElapsed(3725);
    hud.gate()->flush();
    EXPECT_EQ(hud.timeLabel()->text(), "1:02:05");
    EXPECT_GT(hud.timeLabel()->sizeHint().width(), 46);

    recordingtest::click(hud.pauseButton());
    EXPECT_EQ(model->phase(), RecordingPhase::paused());
    hud.gate()->flush();
    EXPECT_EQ(hud.pauseButton()->symbol(), Symbol::playFill);
    EXPECT_EQ(hud.pauseButton()->label(), "Resume");
    EXPECT_EQ(hud.dotOpacity(), 1.0);

    std::vector<RecordingPhase> phases;
    // Stopping can pass through several phases before the click returns, so each signal is
    // recorded and the first one is checked, not the final phase.
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
    recordingtest::click(hud.stopButton());
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), RecordingPhase::saving());
}

TEST(RecordingHUD, PenIsIdleWhilePaused)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setPhase(RecordingPhase::recording());
    // The pen stays active in the model for the whole test, so the flat 5, 5, 5 bars and the idle
    // name come from the pause alone.
    model->setPenActive(true);
    RecordingHUD hud(*model);
    EXPECT_TRUE(hud.pen()->isActive());
    EXPECT_EQ(hud.pen()->barHeights(), (std::array<double, 3>{8, 13, 10}));
    EXPECT_EQ(hud.pen()->accessibleName(), "Pen is writing");
    model->setPhase(RecordingPhase::paused());
    hud.gate()->flush();
    EXPECT_FALSE(hud.pen()->isActive());
    EXPECT_EQ(hud.pen()->barHeights(), (std::array<double, 3>{5, 5, 5}));
    EXPECT_EQ(hud.pen()->accessibleName(), "Pen is idle");
}

TEST(RecordingHUD, PulsesOnlyWithoutReduceMotion)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setPhase(RecordingPhase::recording());
    // Declared before both HUDs, so motion runs when they are built and freezes again only after
    // they are destroyed.
    MotionOn motion;
    {
        RecordingHUD hud(*model);
        EXPECT_TRUE(hud.isPulsing());
    }
    // The next HUD is built with the setting already on, so this checks its starting state and not
    // a switch while it pulses.
    ReduceMotion reduced(true);
    RecordingHUD hud(*model);
    EXPECT_FALSE(hud.isPulsing());
    EXPECT_FALSE(hud.state().pulses);
    EXPECT_EQ(hud.dotOpacity(), 1.0);
}

TEST(CountdownOverlay, TextsForANumber)
{
    int cancels = 0;
    CountdownOverlay overlay(3, [&] { ++cancels; });
    EXPECT_EQ(overlay.captionLabel()->text(), "Recording starts in 3…");
    EXPECT_EQ(overlay.accessibleName(), "Recording starts in 3. Press Escape to cancel.");
    overlay.setNumber(2);
    EXPECT_EQ(overlay.captionLabel()->text(), "Recording starts in 2…");
    EXPECT_EQ(overlay.accessibleName(), "Recording starts in 2. Press Escape to cancel.");
    EXPECT_EQ(cancels, 0);
}

TEST(CountdownOverlay, OneCancelPerEscape)
{
    int cancels = 0;
    CountdownOverlay overlay(3, [&] { ++cancels; });
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    // The last argument marks the event as an auto-repeat, which keyClick does not send. sendEvent
    // delivers it at once and takes no ownership, so it can live on the stack.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&overlay, &repeat);
    EXPECT_EQ(cancels, 1) << "a held key is one press";
    QTest::keyClick(&overlay, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
    QTest::keyClick(&overlay, Qt::Key_Return);
    EXPECT_EQ(cancels, 2);
}

// A new number shrinks in from 1.4 while the old one grows out; under reduce
// motion both only fade.
TEST(CountdownOverlay, ScalesExceptUnderReduceMotion)
{
    MotionOn motion;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "full");
        ReduceMotion setting(reduced);
        CountdownOverlay overlay(3, [] {});
        overlay.setNumber(2);
        // No event loop runs between setNumber and these reads, so they see the start of the
        // transition: the new number is still clear and the old one fully opaque.
        const CountdownOverlay::NumberLook in = overlay.incoming();
        ASSERT_TRUE(overlay.outgoing());
        EXPECT_DOUBLE_EQ(in.opacity, 0);
        EXPECT_DOUBLE_EQ(overlay.outgoing()->opacity, 1);
        EXPECT_DOUBLE_EQ(in.scale, reduced ? 1.0 : 1.4);
        EXPECT_DOUBLE_EQ(overlay.outgoing()->scale, 1.0);
        const Animation &curve = CountdownOverlay::transitionCurve(reduced);
        EXPECT_EQ(curve.kind(), reduced ? Animation::Kind::EaseInOut : Animation::Kind::Spring);
        if (reduced) {
            EXPECT_DOUBLE_EQ(curve.duration(), 0.2);
        } else {
            EXPECT_DOUBLE_EQ(curve.response(), 0.35);
            EXPECT_DOUBLE_EQ(curve.dampingFraction(), 0.6);
        }
    }
}

// Two digits keep the badge's font and are drawn whole, centred on the badge.
TEST(CountdownOverlay, TwoDigitsAreDrawnWhole)
{
    CountdownOverlay overlay(10, [] {});
    overlay.resize(1920, 1080);
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which could match the accent by chance.
    image.fill(Qt::transparent);
    overlay.render(&image);
    const QRectF badge = overlay.badgeRect();
    EXPECT_EQ(badge.size(), QSizeF(260, 260));
    EXPECT_DOUBLE_EQ(badge.center().x(), 960);
    // Only exact matches count, so blended edge pixels are left out and the measured width is
    // slightly less than the drawn one.
    const QRgb accent = Palette::accent().rgb();
    int left = image.width();
    int right = -1;
    // Rows are limited to the badge but columns span the whole image, so a digit that spills out
    // sideways is still measured. Without a match right stays -1, which the check after the loop
    // catches.
    for (int y = int(badge.top()); y < int(badge.bottom()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == accent) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    EXPECT_GT(right - left, 150) << "both digits at 180 points";
    // The digits differ in shape, so their painted middle may lie a little off the centre. Edges
    // at 870 and 1050, for example, give a width of 180 and a middle of 960.
    EXPECT_NEAR((left + right) / 2.0, 960, 8);
}
