/*
 * Checks the meters, steps, pills, switches, text field and record button for their looks, their
 * reaction to clicks and what assistive technology reads. Rules that are static functions are
 * tested as tables, including values out of range and not finite. The widgets are then driven with
 * simulated clicks or setters, and their state is read back. Animations are frozen unless a
 * LiveMotion object is in scope, so elsewhere an end value can be read right after a change. Both
 * motion settings are shared by the whole process, which is why scoped objects change them.
 */
#include "design/color_token.h"
#include "design/reduce_motion.h"
#include "design/type_style.h"
#include "ui/kit/animator.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/ink_toggle.h"
#include "ui/kit/level_meter_view.h"
#include "ui/kit/progress_steps.h"
#include "ui/kit/record_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/thin_progress_bar.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qs;

namespace {

// Animations run for real inside the scope (tests read whether they run and
// their end values, never frames).
struct LiveMotion {
    // Create this before the widget under test, since a widget may start its animation while it is
    // being constructed. Leaving the scope freezes motion again, whatever the setting was before.
    LiveMotion() { setMotionFrozen(false); }
    ~LiveMotion() { setMotionFrozen(true); }
};

// Leaving the scope turns the override off and does not restore an earlier value, so these objects
// should not be nested.
struct ReduceMotion {
    explicit ReduceMotion(bool on) { setReduceMotionOverride(on); }
    ~ReduceMotion() { setReduceMotionOverride(false); }
};

QString accessibleValue(QWidget *w)
{
    // Without an accessible object the result is an empty string, so the calling test fails on the
    // comparison and does not crash.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Value) : QString();
}

} // namespace

TEST(LevelMeterView, BarColours)
{
    using C = ColorToken;
    const C s = C::success, l = C::line, d = C::danger;
    struct Case {
        double level;
        std::vector<C> bars;
    };
    // A bar is lit when the level passes the point where the bar begins. With ten bars, 0.5 lights
    // bars 0 to 4, and 0.95 also lights bar 9, which begins at 0.9. That last bar uses the danger
    // colour when lit. Levels above 1 look full and levels below 0 look empty. NaN lights nothing,
    // and neither does infinity, although it is larger than 1.
    const Case cases[] = {
        {0, {l, l, l, l, l, l, l, l, l, l}},
        {0.1, {s, l, l, l, l, l, l, l, l, l}},
        {0.5, {s, s, s, s, s, l, l, l, l, l}},
        {0.95, {s, s, s, s, s, s, s, s, s, d}},
        {1, {s, s, s, s, s, s, s, s, s, d}},
        {1.2, {s, s, s, s, s, s, s, s, s, d}},
        {-0.1, {l, l, l, l, l, l, l, l, l, l}},
        {std::numeric_limits<double>::quiet_NaN(), {l, l, l, l, l, l, l, l, l, l}},
        {std::numeric_limits<double>::infinity(), {l, l, l, l, l, l, l, l, l, l}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(LevelMeterView::barColor(i, 10, c.level), c.bars[size_t(i)]) << "bar " << i;
    }
}

TEST(LevelMeterView, SpokenValueAndZeroBars)
{
    // The meter cuts the fraction off: 45.6 becomes 45, and 99.9 stays at 99, so a level just
    // under full is not read as 100.
    EXPECT_EQ(LevelMeterView::spokenValue(0.456), QStringLiteral("45 percent"));
    EXPECT_EQ(LevelMeterView::spokenValue(0.999), QStringLiteral("99 percent"));
    EXPECT_EQ(LevelMeterView::spokenValue(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("0 percent"));
    // With no bars the widget has no width, and the count of gaps must not turn negative. It keeps
    // its height and is still announced with its level.
    LevelMeterView empty(0.456, 0);
    EXPECT_EQ(empty.sizeHint(), QSize(0, 12));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&empty);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Microphone level"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("45 percent"));
    EXPECT_EQ(a->childCount(), 0);
    LevelMeterView ten(0.2, 10);
    // Ten bars of 5 with nine gaps of 2 between them make 50 + 18 = 68.
    EXPECT_EQ(ten.sizeHint(), QSize(10 * 5 + 9 * 2, 12));
}

TEST(ThinProgressBar, FillWidthAndSpokenValue)
{
    struct Case {
        double width;
        double height;
        double value;
        double fill;
    };
    // The fill is the clamped value times the width, but never narrower than the bar is high. A
    // value of 0 therefore still shows 4, 1.2 stops at 200, and NaN counts as 0. In the last row 3
    // * 0.5 = 1.5 is raised to 5, which is even wider than the bar itself.
    const Case cases[] = {
        {200, 4, 0, 4},
        {200, 4, 0.5, 100},
        {200, 4, 1.2, 200},
        {200, 4, -0.3, 4},
        {200, 4, std::numeric_limits<double>::quiet_NaN(), 4},
        // Narrower than high: the fill stays as wide as the bar is high.
        {3, 5, 0.5, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(ThinProgressBar::fillWidth(c.width, c.height, c.value), c.fill);
    }
    // Unlike the level meter, this rounds to the nearest whole percent: 12.5 becomes 13 and 12.4
    // becomes 12.
    EXPECT_EQ(ThinProgressBar::spokenValue(0.125), QStringLiteral("13 percent"));
    EXPECT_EQ(ThinProgressBar::spokenValue(0.124), QStringLiteral("12 percent"));
    // Infinity is treated as no value and read as 0, not as a full bar.
    EXPECT_EQ(ThinProgressBar::spokenValue(std::numeric_limits<double>::infinity()), QStringLiteral("0 percent"));
    ThinProgressBar bar(0.42, Palette::accent(), 5);
    // The height comes from the constructor and holds without a layout or a resize.
    EXPECT_EQ(bar.height(), 5);
    EXPECT_EQ(accessibleValue(&bar), QStringLiteral("42 percent"));
}

TEST(ProgressSteps, RowAndMarkerLooks)
{
    using S = ProgressSteps::StepState;
    using G = ProgressSteps::Glyph;
    // Expected look of one state. The first four looks belong to the row, the next three to the
    // marker, and the word ends the spoken label.
    struct Case {
        S state;
        TypeStyle title;
        ColorToken titleColor;
        ColorToken detailColor;
        ColorToken connector;
        ColorToken fill;
        ColorToken outline;
        G glyph;
        const char *word;
    };
    // Done is the one state with a filled success marker and an ink connector. Active stands out
    // by its heavier title. A failure keeps its title in ink and puts the danger colour on the
    // detail and the marker outline.
    const Case cases[] = {
        {S::done, TypeStyle::bodyMedium, ColorToken::ink, ColorToken::muted, ColorToken::ink, ColorToken::success,
         ColorToken::ink, G::checkmark, "done"},
        {S::active, TypeStyle::bodySemibold, ColorToken::ink, ColorToken::muted, ColorToken::line, ColorToken::surface,
         ColorToken::ink, G::arc, "in progress"},
        {S::pending, TypeStyle::bodyMedium, ColorToken::muted, ColorToken::muted, ColorToken::line, ColorToken::surface,
         ColorToken::line, G::number, "waiting"},
        {S::failed, TypeStyle::bodyMedium, ColorToken::ink, ColorToken::danger, ColorToken::line, ColorToken::surface,
         ColorToken::danger, G::exclamationmark, "failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        const ProgressSteps::RowLook row = ProgressSteps::rowLook(c.state);
        EXPECT_EQ(row.titleStyle, c.title);
        EXPECT_EQ(row.titleColor, c.titleColor);
        EXPECT_EQ(row.detailColor, c.detailColor);
        EXPECT_EQ(row.connector, c.connector);
        const ProgressSteps::MarkerLook marker = ProgressSteps::markerLook(c.state);
        EXPECT_EQ(marker.fill, c.fill);
        EXPECT_EQ(marker.outline, c.outline);
        EXPECT_EQ(marker.glyph, c.glyph);
        // The state is spoken as a word at the end, because the marker's colour and glyph are not
        // available to someone listening.
        EXPECT_EQ(ProgressSteps::spokenLabel(2, QStringLiteral("Writing notes"), c.state),
                  QStringLiteral("Step 2: Writing notes, ") + QString::fromLatin1(c.word));
    }
}

TEST(ProgressSteps, RowsAreReadWithoutTheDetail)
{
    using S = ProgressSteps::StepState;
    ProgressSteps steps({{1, QStringLiteral("Transcribing"), QStringLiteral("Half way"), S::active},
                         {2, QStringLiteral("Notes"), std::nullopt, S::pending}});
    // The height depends on the width, so it is asked for at 400 before the rows are read.
    steps.resize(400, steps.heightForWidth(400));
    QAccessibleInterface *row = QAccessible::queryAccessibleInterface(steps.row(0));
    ASSERT_NE(row, nullptr);
    // "Half way" is part of the step but left out of the name, and the row has no children through
    // which it could be read.
    EXPECT_EQ(row->text(QAccessible::Name), QStringLiteral("Step 1: Transcribing, in progress"));
    EXPECT_EQ(row->childCount(), 0);
    // The last row has no connector, so it is no taller than its marker and text.
    EXPECT_GE(steps.row(0)->height(), 28 + 22);
    // The steps are at 0 and 1, so 2 is one past the end and gives null instead of the nearest
    // row.
    EXPECT_EQ(steps.row(2), nullptr);
}

TEST(ProgressSteps, SpinnerRunsOnlyWhileActiveWithMotion)
{
    using S = ProgressSteps::StepState;
    // In scope before the steps are created, so the spinner of the active step can start in the
    // constructor.
    LiveMotion live;
    ProgressSteps steps({{1, QStringLiteral("One"), std::nullopt, S::active}, {2, QStringLiteral("Two"), std::nullopt, S::pending}});
    EXPECT_TRUE(steps.isSpinning(0));
    EXPECT_FALSE(steps.isSpinning(1));
    // Replacing the steps moves the activity from the first to the second, so one spinner has to
    // stop as the other starts.
    steps.setSteps({{1, QStringLiteral("One"), std::nullopt, S::done}, {2, QStringLiteral("Two"), std::nullopt, S::active}});
    EXPECT_FALSE(steps.isSpinning(0));
    EXPECT_TRUE(steps.isSpinning(1));
    {
        // The inner block limits the override, while LiveMotion stays in force around it. Reduced
        // motion has to stop the spinner by itself, not because animations are frozen.
        ReduceMotion reduced(true);
        // The same steps are set again so that the widget looks at the setting anew.
        steps.setSteps({{1, QStringLiteral("One"), std::nullopt, S::done}, {2, QStringLiteral("Two"), std::nullopt, S::active}});
        EXPECT_FALSE(steps.isSpinning(1));
        // A widget built under reduced motion must not start spinning either, which tests the
        // constructor and not just setSteps.
        ProgressSteps fresh({{1, QStringLiteral("One"), std::nullopt, S::active}});
        EXPECT_FALSE(fresh.isSpinning(0));
    }
}

TEST(SegmentedPills, SelectionAndClicks)
{
    const std::vector<SegmentedPills::Option> options{{QStringLiteral("1×")}, {QStringLiteral("2×")}, {QStringLiteral("3×")}};
    // The getter and setter below refer to these two variables. They are declared before the pills
    // and so outlive the binding, which has the pills as its parent.
    int value = 7; // matches no option
    std::vector<int> writes;
    SegmentedPills pills(options, std::nullopt);
    // Connects option positions to values: position 0 stands for 1, position 1 for 2 and position
    // 2 for 3. The list of values therefore needs the same order and length as the options.
    auto *binding = new SegmentedPillsOf<int>(&pills, {1, 2, 3}, [&] { return value; },
                                              [&](const int &v) {
                                                  value = v;
                                                  writes.push_back(v);
                                              });
    // The pills need their size and layout before option rectangles and click points mean
    // anything.
    pills.resize(pills.sizeHint());
    pills.show();
    EXPECT_EQ(pills.selectedIndex(), std::nullopt);
    // A value outside the list selects nothing, so there is no pill to draw and no option is
    // checked.
    EXPECT_TRUE(pills.pillRect().isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(pills.optionButton(i)->isChecked());

    QTest::mouseClick(pills.optionButton(1), Qt::LeftButton, {}, pills.optionButton(1)->rect().center());
    // The setter has run by the time the click returns, and it received the value 2, not the
    // position 1.
    EXPECT_EQ(writes, std::vector<int>{2});
    EXPECT_EQ(pills.selectedIndex(), 1);
    // Motion is still frozen at this point, so the pill is already in place.
    EXPECT_EQ(pills.pillRect(), pills.optionRect(1));
    // Clicking the selected option writes the same value once more.
    QTest::mouseClick(pills.optionButton(1), Qt::LeftButton, {}, pills.optionButton(1)->rect().center());
    EXPECT_EQ(writes, (std::vector<int>{2, 2}));
    EXPECT_TRUE(pills.optionButton(1)->isChecked());

    // An outside change jumps, even with motion running.
    LiveMotion live;
    value = 3;
    // Changing the variable does not notify anyone, so the binding has to be told to read the
    // value again.
    binding->refresh();
    EXPECT_EQ(pills.pillRect(), pills.optionRect(2));
    // A click slides.
    QTest::mouseClick(pills.optionButton(0), Qt::LeftButton, {}, pills.optionButton(0)->rect().center());
    // Straight after the click the pill is still on its way. The next line runs the event loop
    // until it arrives.
    EXPECT_NE(pills.pillRect(), pills.optionRect(0));
    QTRY_COMPARE_WITH_TIMEOUT(pills.pillRect(), pills.optionRect(0), 2000);

    QAccessibleInterface *option = QAccessible::queryAccessibleInterface(pills.optionButton(0));
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->role(), QAccessible::Button);
    // The choice is exposed as a selected state on a button, so the states of two options are
    // compared to show that just the current one has it.
    EXPECT_TRUE(option->state().selected);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(pills.optionButton(2))->state().selected);
    EXPECT_EQ(option->text(QAccessible::Name), QStringLiteral("1×"));
    // Assistive technology presses an option like a click.
    option->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(writes.back(), 1);
}

TEST(SegmentedPills, CompactMetricsAndDevanagari)
{
    EXPECT_EQ(SegmentedPills::metricsFor(false).optionHeight, 30);
    EXPECT_EQ(SegmentedPills::metricsFor(false).sidePadding, 16);
    // The tray is 6 higher than an option, 3 above and 3 below: 30 + 6 = 36, and 26 + 6 = 32 for
    // the compact one.
    EXPECT_EQ(SegmentedPills::metricsFor(false).trayHeight, 36);
    EXPECT_EQ(SegmentedPills::metricsFor(true).optionHeight, 26);
    EXPECT_EQ(SegmentedPills::metricsFor(true).sidePadding, 12);
    EXPECT_EQ(SegmentedPills::metricsFor(true).trayHeight, 32);
    EXPECT_EQ(SegmentedPills::kDevanagariDrop, 1.5);

    // The second option carries its own spoken name and is flagged as Devanagari, which selects a
    // different face for its title.
    const std::vector<SegmentedPills::Option> options{{QStringLiteral("Hinglish")},
                                                      {QStringLiteral("हिंदी"), QStringLiteral("Captions in Hindi"), true}};
    SegmentedPills regular(options, 0, false);
    SegmentedPills compact(options, 0, true);
    EXPECT_EQ(regular.sizeHint().height(), 36);
    EXPECT_EQ(compact.sizeHint().height(), 32);
    // Only the side space differs: 4 points per option narrower.
    EXPECT_EQ(regular.sizeHint().width() - compact.sizeHint().width(), 2 * 2 * 4);
    // The two scripts have different font metrics, but the options must still be equally high to
    // form an even row.
    EXPECT_EQ(regular.optionRect(0).height(), regular.optionRect(1).height());
    EXPECT_EQ(regular.optionRect(1).top(), 3);
    // The Devanagari title is measured in the Devanagari face.
    const double hindiWidth = QFontMetricsF(textStyle(TypeStyle::devanagari)).horizontalAdvance(QStringLiteral("हिंदी"));
    // The padding is 16 on both sides, 32 together, and the sum is rounded up to a whole pixel so
    // that the text is not cut.
    EXPECT_EQ(regular.optionRect(1).width(), std::ceil(hindiWidth + 32));
    QAccessibleInterface *hindi = QAccessible::queryAccessibleInterface(regular.optionButton(1));
    ASSERT_NE(hindi, nullptr);
    // The spoken name replaces the visible title when an option has one.
    EXPECT_EQ(hindi->text(QAccessible::Name), QStringLiteral("Captions in Hindi"));
}

TEST(InkSwitch, CapsuleOnlyAndTwiceRestores)
{
    InkSwitch bare(false, QStringLiteral("Webcam"));
    bare.resize(bare.sizeHint());
    // The hint is the bare capsule, since the label is used for assistive technology and not drawn
    // beside it.
    EXPECT_EQ(bare.sizeHint(), QSize(44, 26));
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(1, 1)); // the capsule's corner
    EXPECT_FALSE(bare.isChecked());
    // The centre of the 44 by 26 capsule.
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(22, 13));
    EXPECT_TRUE(bare.isChecked());
    // The knob's position is 22 when on and 4 when off. It can be read right after the click
    // because motion is frozen.
    EXPECT_EQ(bare.knobPosition(), 22);
    QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(22, 13));
    EXPECT_FALSE(bare.isChecked());
    EXPECT_EQ(bare.knobPosition(), 4);

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&bare);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Webcam"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Off"));
    // A change made from code must reach the accessible object too, and the one fetched earlier
    // has to report it.
    bare.setChecked(true);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("On"));
    EXPECT_TRUE(a->state().checked);
}

TEST(InkToggle, LabelAndGapToggleTheRow)
{
    InkToggle row(QStringLiteral("Burn in captions"), false);
    // Much wider than the hint, so that there is empty space between the label and the switch.
    row.resize(400, row.sizeHint().height());
    QSignalSpy toggles(&row, &QAbstractButton::toggled);
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(5, row.height() / 2));   // on the label
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(300, row.height() / 2)); // in the gap
    // Two clicks give two signals and end where the row began. Checking the state alone would also
    // pass if neither click had counted.
    EXPECT_EQ(toggles.count(), 2);
    EXPECT_FALSE(row.isChecked());
    EXPECT_EQ(row.knobPosition(), 4);
    // The third click is near the right edge. Being the odd one, it leaves the row on.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(390, row.height() / 2));
    EXPECT_TRUE(row.isChecked());
    EXPECT_EQ(accessibleValue(&row), QStringLiteral("On"));
}

TEST(InkTextField, ThirtySixHighAtAnyTypeScale)
{
    for (double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        QWidget parent;
        // The scale is set on the parent before the field joins it, so the field has to pick it up
        // from there.
        setTypeScale(&parent, scale);
        auto *layout = new QVBoxLayout(&parent);
        auto *field = new InkTextField(QStringLiteral("Trigonometry"));
        // Adding the field gives it the parent as owner, so it is deleted at the end of each pass.
        layout->addWidget(field);
        parent.show();
        // The height stays at 36 while the font follows the scale, so at 1.5 larger text has to
        // fit in the same box.
        EXPECT_EQ(field->height(), 36);
        EXPECT_EQ(field->font().pixelSize(), scaledSize(TypeStyle::body, scale));
        EXPECT_EQ(field->textMargins().left(), 12);
        EXPECT_EQ(field->textMargins().right(), 12);
    }
}

TEST(RecordButton, OneActionPerClickAndTheMarkStays)
{
    RecordButton button(false, 72);
    button.resize(button.sizeHint());
    // The frame is larger than the 72 asked for, so the widget has room around the disc. The
    // centre is therefore near (50, 50).
    EXPECT_EQ(button.sizeHint(), QSize(101, 101));
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(clicks.count(), 1);
    // A click just emits the signal. The button does not switch itself to recording: that is done
    // by whoever handles the click, through setRecording().
    EXPECT_FALSE(button.isRecording());
    // Corners of the square frame are outside the circle.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    // (98, 98) is still inside the 101 by 101 widget, so it is the circular hit area that rejects
    // it. The count stays at 1 from the click before.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(98, 98));
    EXPECT_EQ(clicks.count(), 1);

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&button);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Start recording"));
    button.setRecording(true);
    // The name says what the next click will do, so it changes together with the state.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Stop recording"));
}

TEST(RecordButton, PulseFollowsRecording)
{
    LiveMotion live;
    RecordButton recording(true, 56);
    // A button created while recording has to pulse from the start, without a call to
    // setRecording().
    EXPECT_TRUE(recording.isPulsing());
    EXPECT_TRUE(recording.ring().shown);
    // The ring starts small and grows, so the event loop is run until the scale has clearly left
    // 1.0.
    QTRY_VERIFY_WITH_TIMEOUT(recording.ring().scale > 1.05, 2000);

    // Off in the middle of a cycle: no ring and nothing running.
    recording.setRecording(false);
    EXPECT_FALSE(recording.isPulsing());
    EXPECT_FALSE(recording.ring().shown);

    RecordButton idle(false, 56);
    EXPECT_FALSE(idle.isPulsing());
    EXPECT_FALSE(idle.ring().shown);
    idle.setRecording(true);
    // The pulse can also begin later, on a button that was created idle.
    EXPECT_TRUE(idle.isPulsing());

    // Stays in force to the end of the test, with LiveMotion still active, so a still ring is due
    // to reduced motion.
    ReduceMotion reduced(true);
    RecordButton calm(true, 56);
    // Reduced motion does not switch the pulse off, it just keeps the ring from growing.
    EXPECT_TRUE(calm.isPulsing());
    // Gives an animation time to run, so that an unchanged scale means something.
    QTest::qWait(120);
    EXPECT_EQ(calm.ring().scale, 1.0);
}

TEST(RecordButton, DisabledDimsAndStaysPut)
{
    RecordButton button(false, 72);
    button.setEnabled(false);
    // One event is used for both sends, so the enabled state is the single difference between the
    // two results.
    QEnterEvent enter(QPointF(50, 50), QPointF(50, 50), QPointF(50, 50));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.discOffset(), QPointF(0, 0));
    button.setEnabled(true);
    QCoreApplication::sendEvent(&button, &enter);
    // There is no LiveMotion here, so the lift is at its end value as soon as the event has been
    // handled.
    EXPECT_EQ(button.discOffset(), QPointF(-2, -2));
}
