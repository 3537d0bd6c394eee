/*
 * Checks the menu bar panel in two layers. The presenter tests pass a phase or a PanelInputs value
 * to static functions and compare the chip, record block, buttons and cards that come back. The
 * widget tests build a MenuBarPanel over the fixture's AppModel, then change the model or click a
 * button and look at the other side. Where the panel redraws from the model, its gate is flushed
 * first; tests that depend on a real window show the panel and let the event loop run.
 */
#include "recording_fixture.h"

#include "ui/kit/chip.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/record_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/recording/menu_bar_panel.h"
#include "ui/recording/panel_presenter.h"
#include "ui/recording/source_picker.h"
#include "ui/recording/tabular_label.h"

#include <gtest/gtest.h>

using namespace qs;
using recordingtest::RecordingFixture;
using Kind = RecordingPhase::Kind;

namespace {

// A new phase has to be added here by hand, or the button test below will not cover it.
const RecordingPhase allPhases[] = {RecordingPhase::idle(),      RecordingPhase::countdown(2), RecordingPhase::starting(),
                                    RecordingPhase::recording(), RecordingPhase::paused(),     RecordingPhase::saving()};

// Fills in only the phase and the standard shortcut; the other fields keep their defaults, so a
// test sets just what it is about.
PanelInputs inputs(RecordingPhase phase)
{
    PanelInputs in;
    in.phase = phase;
    in.shortcutKeys = RecordShortcut::standard().symbols();
    return in;
}

} // namespace

TEST(PanelPresenter, ChipByPhase)
{
    // The countdown's number is part of the chip's text: countdown(2) reads "Starting in 2".
    const struct {
        RecordingPhase phase;
        const char *text;
        ColorToken dot;
    } cases[] = {
        {RecordingPhase::idle(), "Ready", ColorToken::success},
        {RecordingPhase::countdown(2), "Starting in 2", ColorToken::accent},
        {RecordingPhase::starting(), "Starting…", ColorToken::accent},
        {RecordingPhase::recording(), "Recording", ColorToken::danger},
        {RecordingPhase::paused(), "Paused", ColorToken::muted},
        {RecordingPhase::saving(), "Saving…", ColorToken::accent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.phase).toStdString());
        EXPECT_EQ(MenuBarPanelPresenter::chip(c.phase), (PanelChip{QString::fromUtf8(c.text), c.dot}));
    }
}

// The line under the record button in every phase without a running time.
TEST(PanelPresenter, BlockTextByPhaseAndSignIn)
{
    // The account changes the text for idle, countdown and starting, but not for saving: by then
    // the class is already recorded, and the line reports on that.
    const struct {
        RecordingPhase phase;
        bool signIn;
        const char *text;
    } cases[] = {
        {RecordingPhase::idle(), false, "Start recording"},
        {RecordingPhase::idle(), true, "Sign in to record"},
        {RecordingPhase::countdown(3), false, "Start recording"},
        {RecordingPhase::countdown(3), true, "Sign in to record"},
        {RecordingPhase::starting(), false, "Start recording"},
        {RecordingPhase::starting(), true, "Sign in to record"},
        {RecordingPhase::saving(), false, "Saving your class…"},
        {RecordingPhase::saving(), true, "Saving your class…"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(describe(c.phase).toStdString() + (c.signIn ? " signing in" : ""));
        PanelInputs in = inputs(c.phase);
        in.requiresSignIn = c.signIn;
        const PanelRecordBlock block = MenuBarPanelPresenter::recordBlock(in);
        EXPECT_FALSE(block.showsTime);
        // The expected texts contain a non-ASCII ellipsis, so they are decoded explicitly as
        // UTF-8.
        EXPECT_EQ(block.text, QString::fromUtf8(c.text));
        EXPECT_EQ(block.keys, (QStringList{"Ctrl", "Alt", "R"}));
    }
}

TEST(PanelPresenter, RecordButtonEnabledExceptWhileStartingOrSaving)
{
    for (const RecordingPhase &phase : allPhases) {
        SCOPED_TRACE(describe(phase).toStdString());
        const PanelRecordButton button = MenuBarPanelPresenter::recordButton(phase);
        // The button stays enabled during the countdown, while recording and when paused. The
        // fields are stricter and accept input only when idle.
        EXPECT_EQ(button.enabled, !phase.is(Kind::starting) && !phase.is(Kind::saving));
        // A paused recording still counts as recording for the button's look.
        EXPECT_EQ(button.recording, phase.is(Kind::recording) || phase.is(Kind::paused));
        EXPECT_EQ(MenuBarPanelPresenter::fieldsEnabled(phase), phase.is(Kind::idle));
    }
}

TEST(PanelPresenter, RunningTimeWithPauseOrResume)
{
    // 65 seconds read as 1:05. The last row shows that a recording at zero seconds already has a
    // running time, so the phase decides this and not the elapsed value.
    const struct {
        RecordingPhase phase;
        double elapsed;
        const char *time;
        const char *button;
        Symbol symbol;
    } cases[] = {
        {RecordingPhase::recording(), 65, "1:05", "Pause", Symbol::pauseFill},
        {RecordingPhase::paused(), 65, "1:05", "Resume", Symbol::playFill},
        {RecordingPhase::recording(), 0, "0:00", "Pause", Symbol::pauseFill},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.time);
        PanelInputs in = inputs(c.phase);
        in.elapsed = c.elapsed;
        in.requiresSignIn = true; // a running recording shows its time whatever the account
        const PanelRecordBlock block = MenuBarPanelPresenter::recordBlock(in);
        EXPECT_TRUE(block.showsTime);
        EXPECT_EQ(block.time, c.time);
        EXPECT_EQ(block.pause, (PanelPauseButton{c.button, c.symbol}));
    }
}

TEST(PanelPresenter, Cards)
{
    PanelInputs in = inputs(RecordingPhase::idle());
    EXPECT_EQ(MenuBarPanelPresenter::permissionCard(in), std::nullopt);
    EXPECT_EQ(MenuBarPanelPresenter::diskCard(in), std::nullopt);

    // The flag decides whether there is a card at all, and the permission state picks its button:
    // a first request can still be made after notAsked, while notGranted leads to the settings.
    in.needsScreenPermission = true;
    in.screenPermission = PermissionState::notAsked;
    EXPECT_EQ(MenuBarPanelPresenter::permissionCard(in), std::optional<QString>("Allow"));
    in.screenPermission = PermissionState::notGranted;
    EXPECT_EQ(MenuBarPanelPresenter::permissionCard(in), std::optional<QString>("Open Settings"));

    in.diskAlmostFull = true;
    // Sizes are decimal, so 3,200,000,000 bytes read as 3.2 GB. With 76 minutes that is about 42
    // MB a minute; a different assumed rate would change this text.
    in.freeDiskBytes = 3'200'000'000;
    EXPECT_EQ(MenuBarPanelPresenter::diskCard(in), std::optional<QString>("3.2 GB free: about 76 min of recording"));
}

TEST(PanelPresenter, InputsReadTheModel)
{
    RecordingFixture f;
    (*f.states)[CapturePermission::screenRecording] = PermissionState::notAsked;
    // Lower than the fixture's usual 7 GB, so that the model reports a nearly full disk.
    f.freeBytes = 4'000'000'000;
    auto model = f.make(true);
    // The inputs are read from the model, so both values are refreshed in it before the snapshot
    // is taken.
    model->refreshPermissions();
    model->updateFreeSpace();
    const PanelInputs in = PanelInputs::of(*model);
    EXPECT_TRUE(in.needsScreenPermission);
    EXPECT_EQ(in.screenPermission, PermissionState::notAsked);
    EXPECT_TRUE(in.diskAlmostFull);
    EXPECT_EQ(in.freeDiskBytes, 4'000'000'000);
    EXPECT_EQ(in.shortcutKeys, (QStringList{"Ctrl", "Alt", "R"}));
}

// The widgets follow the model's signals.
TEST(MenuBarPanel, FollowsThePhase)
{
    RecordingFixture f;
    auto model = f.make(false);
    MenuBarPanel panel(*model, {}, {});
    EXPECT_EQ(panel.chip()->content().text, "Ready");
    EXPECT_TRUE(panel.recordButton()->isEnabled());
    EXPECT_TRUE(panel.fields()->isEnabled());
    // The panel is not shown in this test, so isVisible would be false for all its children.
    // isHidden tells whether a child itself was hidden.
    EXPECT_TRUE(panel.timeLabel()->isHidden());
    EXPECT_FALSE(panel.blockText()->isHidden());
    EXPECT_TRUE(panel.permissionCard()->isHidden());
    EXPECT_TRUE(panel.diskCard()->isHidden());

    model->setPhase(RecordingPhase::recording());
    model->setElapsed(65);
    // One flush is enough for both changes, the phase and the elapsed time.
    panel.gate()->flush();
    EXPECT_EQ(panel.chip()->content().text, "Recording");
    EXPECT_EQ(panel.chip()->content().dot, Palette::danger());
    EXPECT_TRUE(panel.recordButton()->isRecording());
    EXPECT_FALSE(panel.fields()->isEnabled());
    EXPECT_FALSE(panel.timeLabel()->isHidden());
    EXPECT_TRUE(panel.blockText()->isHidden());
    EXPECT_TRUE(panel.shortcutHint()->isHidden());
    EXPECT_EQ(panel.timeLabel()->text(), "1:05");
    EXPECT_EQ(panel.pauseButton()->title(), "Pause");

    model->setPhase(RecordingPhase::paused());
    panel.gate()->flush();
    EXPECT_EQ(panel.pauseButton()->title(), "Resume");
    EXPECT_EQ(panel.pauseButton()->symbol(), Symbol::playFill);

    model->setPhase(RecordingPhase::saving());
    panel.gate()->flush();
    EXPECT_FALSE(panel.recordButton()->isEnabled());
    EXPECT_EQ(panel.blockText()->text(), "Saving your class…");
}

TEST(MenuBarPanel, ButtonsCallTheModel)
{
    RecordingFixture f;
    auto model = f.make(false);
    int library = 0;
    int settings = 0;
    MenuBarPanel panel(*model, [&] { ++library; }, [&] { ++settings; });
    // The panel is not shown either, so it gets its size by hand before the buttons inside it are
    // clicked.
    panel.resize(panel.sizeHint());

    std::vector<RecordingPhase> phases;
    // The fixture's waits return at once, so the countdown is over before the click returns. Only
    // the recorded signals still show that it began at 3.
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
    recordingtest::click(panel.recordButton());
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), RecordingPhase::countdown(3)) << "the sample model counts down first";
    EXPECT_EQ(model->phase(), RecordingPhase::recording()) << "the waits end at once here";
    recordingtest::click(panel.libraryLink());
    recordingtest::click(panel.settingsLink());
    EXPECT_EQ(library, 1);
    EXPECT_EQ(settings, 1);

    // Brings the panel up to the recording phase before its pause button is used.
    panel.gate()->flush();
    recordingtest::click(panel.pauseButton());
    EXPECT_EQ(model->phase(), RecordingPhase::paused());
}

TEST(MenuBarPanel, PermissionCardAsksOnceThenOpensSettings)
{
    RecordingFixture f;
    (*f.states)[CapturePermission::screenRecording] = PermissionState::notAsked;
    auto model = f.make(true);
    model->refreshPermissions();
    MenuBarPanel panel(*model, {}, {});
    panel.gate()->flush();
    ASSERT_FALSE(panel.permissionCard()->isHidden());
    EXPECT_EQ(panel.permissionButton()->title(), "Allow");

    recordingtest::click(panel.permissionButton());
    // The request is a coroutine, so the event loop gets two turns to finish it before the results
    // are read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // The fixture answers a request by storing notGranted, which is why the same button then
    // offers the settings.
    EXPECT_EQ(*f.requests, (std::vector<CapturePermission>{CapturePermission::screenRecording}));
    panel.gate()->flush();
    EXPECT_EQ(panel.permissionButton()->title(), "Open Settings");
}

TEST(MenuBarPanel, TitleFieldIsBoundBothWays)
{
    RecordingFixture f;
    auto model = f.make(false);
    MenuBarPanel panel(*model, {}, {});
    QTest::keyClicks(panel.titleField(), "Trees");
    EXPECT_EQ(model->lectureTitle(), "Trees");
    // The way back from the model is checked without a flush: the field has to show the new title
    // as soon as the setter returns.
    model->setLectureTitle("Graphs");
    EXPECT_EQ(panel.titleField()->text(), "Graphs");
    EXPECT_EQ(panel.titleField()->placeholderText(), "e.g. Recursion: notes for tomorrow");
}

// The panel's window becoming active opens the level meter; hiding it closes it.
TEST(MenuBarPanel, OpeningAndClosingTellTheModel)
{
    RecordingFixture f;
    auto model = f.make(true);
    MenuBarPanel panel(*model, {}, {});
    panel.show();
    panel.activateWindow();
    // The rest of the test depends on real activation, so it stops here if the platform does not
    // activate the window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::qWait(10);
    EXPECT_TRUE(model->panelTimer());
    EXPECT_FALSE(f.meter->starts.empty());
    panel.hide();
    QTest::qWait(10);
    EXPECT_FALSE(model->panelTimer());
    // Closing may stop the meter more than once, so only a lower bound is checked.
    EXPECT_GE(f.meter->stops, 1);
}

// As its own window (the tray's popup) the panel follows its content's height.
TEST(MenuBarPanel, WindowFollowsTheSourceList)
{
    RecordingFixture f;
    auto model = f.make(false);
    MenuBarPanel panel(*model, {}, {});
    panel.show();
    QTest::qWait(10);
    // The folded height is measured, not written down, so the later checks depend only on what the
    // list adds.
    const int folded = panel.height();
    EXPECT_EQ(panel.width(), 320);
    EXPECT_EQ(folded, panel.contentHeight());
    panel.sourcePicker()->setUnfolded(true);
    // The wait ends at the first height that differs from the folded one, so the exact check after
    // it also requires the window to reach its full height in one step.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() != folded; }, 1000));
    // The list takes 158 for three rows, 50 each plus 8, and the spacing adds another 8, so the
    // window grows by 166.
    EXPECT_EQ(panel.height(), folded + 158 + 8) << "three sample sources and the picker's spacing";
    panel.sourcePicker()->setUnfolded(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() == folded; }, 1000));
    EXPECT_EQ(panel.height(), folded);
}
