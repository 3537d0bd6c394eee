/*
 * Tests onboarding at two levels: the presenter's step and dot rules as tables, then the whole
 * view driven by keys and clicks. The Onboarding helper opens the view on a model at a chosen
 * step, with a scheduler whose time moves when the test advances it. The model holds the step
 * number; the view follows it by putting in a new step widget, so tests ask for step() again after
 * moving. Motion settings are global, and the one test that changes them sets them back at its
 * end.
 */
#include "design/reduce_motion.h"
#include "ui/kit/animator.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/reel_card.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/onboarding_permissions_step.h"
#include "ui/settings/onboarding_presenter.h"
#include "ui/settings/onboarding_setup_step.h"
#include "ui/settings/onboarding_step_dots.h"
#include "ui/settings/onboarding_view.h"
#include "ui/settings/onboarding_welcome_step.h"
#include "ui/views/shortcut_field.h"
#include "ui/views/views_fixture.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;
using viewstest::ModelFixture;
namespace P = OnboardingPresenter;

namespace {

// Two passes, so that events posted while the first one runs are handled as well.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The onboarding in an active window over a sample model, counting finishes
// and noting whether onboarding was complete when the callback ran.
struct Onboarding {
    // The order of the members matters. The model is made from the fixture, and the view refers to
    // the model and the scheduler, so it comes after them and is destroyed before them.
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    ManualScheduler scheduler;
    int finishes = 0;
    bool completeAtFinish = false;
    std::unique_ptr<OnboardingView> view;
    bool active = false;

    explicit Onboarding(bool live = false, int step = 0) : model(fixture.make(live))
    {
        // Set before the view exists, so it opens on that step without a transition.
        model->setOnboardingStep(step);
        view = std::make_unique<OnboardingView>(*model, scheduler, [this] {
            ++finishes;
            // Read inside the callback: this is the one moment that shows whether the model was
            // marked complete before the callback or after it.
            completeAtFinish = model->onboardingComplete();
        });
        view->show();
        view->activateWindow();
        // Kept as a flag because gtest's ASSERT macros cannot be used in a constructor. Tests can
        // assert on it before they send keys, which need an active window.
        active = QTest::qWaitForWindowActive(view.get());
        settle();
    }

    void key(Qt::Key key)
    {
        QTest::keyClick(view.get(), key);
        settle();
    }
};

} // namespace

TEST(OnboardingPresenter, Steps)
{
    struct Case {
        int value;
        P::StepKind kind;
        const char *primary;
        bool back;
        bool finishes;
    };
    // Numbers outside 0 to 2 fall back to the setup step but do not finish. Back depends on the
    // number being above 0, so 7 has it and -1 does not. "Start teaching" goes with the step that
    // finishes.
    const Case cases[] = {
        {0, P::StepKind::welcome, "Continue", false, false},
        {1, P::StepKind::permissions, "Continue", true, false},
        {2, P::StepKind::setup, "Start teaching", true, true},
        {3, P::StepKind::setup, "Continue", true, false},
        {7, P::StepKind::setup, "Continue", true, false},
        {-1, P::StepKind::setup, "Continue", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const P::Step step = P::step(c.value);
        EXPECT_EQ(step.kind, c.kind);
        EXPECT_EQ(step.primaryTitle, QString::fromUtf8(c.primary));
        EXPECT_EQ(step.showsBack, c.back);
        EXPECT_EQ(step.finishes, c.finishes);
    }
}

TEST(OnboardingPresenter, StepDots)
{
    struct Case {
        int current;
        const char *label;
        P::Dot dots[3];
    };
    // The current dot is 24 wide in the accent colour. Dots before it are 8 wide in ink and dots
    // after it 8 wide in the line colour. The label counts from 1, so index 0 reads "Step 1 of 3".
    const Case cases[] = {
        {0, "Step 1 of 3", {{24, ColorToken::accent}, {8, ColorToken::line}, {8, ColorToken::line}}},
        {1, "Step 2 of 3", {{8, ColorToken::ink}, {24, ColorToken::accent}, {8, ColorToken::line}}},
        {2, "Step 3 of 3", {{8, ColorToken::ink}, {8, ColorToken::ink}, {24, ColorToken::accent}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(P::dotsLabel(c.current, 3), QString::fromUtf8(c.label));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(P::dot(i, c.current), c.dots[i]);
        StepDots dots(c.current, 3);
        dots.resize(dots.sizeHint());
        // One wide dot, two small ones and two gaps of 6 make 52. The total is the same at each
        // step, so the row keeps its width while the wide dot moves.
        EXPECT_EQ(dots.sizeHint().width(), 24 + 8 + 8 + 2 * 6);
        EXPECT_EQ(dots.dotRect(c.current).width(), 24);
        // The dots contain no text, so the label must reach screen readers as the accessible name.
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&dots);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8(c.label));
    }
}

TEST(Onboarding, ReturnAndEscapeWalkTheSteps)
{
    Onboarding o;
    ASSERT_TRUE(o.active);
    EXPECT_NE(qobject_cast<WelcomeStep *>(o.view->step()), nullptr);
    EXPECT_TRUE(o.view->backButton()->isHidden());
    EXPECT_EQ(o.view->primaryButton()->title(), "Continue");
    o.key(Qt::Key_Escape); // no Back on the first step
    EXPECT_EQ(o.model->onboardingStep(), 0);

    o.key(Qt::Key_Return);
    EXPECT_EQ(o.model->onboardingStep(), 1);
    EXPECT_NE(qobject_cast<PermissionsStep *>(o.view->step()), nullptr);
    EXPECT_FALSE(o.view->backButton()->isHidden());
    EXPECT_EQ(o.view->dots()->current(), 1);

    // The keypad's Enter is a separate key in Qt and has to move on just like Return.
    o.key(Qt::Key_Enter);
    EXPECT_EQ(o.model->onboardingStep(), 2);
    EXPECT_NE(qobject_cast<SetupStep *>(o.view->step()), nullptr);
    EXPECT_EQ(o.view->primaryButton()->title(), "Start teaching");

    o.key(Qt::Key_Escape);
    EXPECT_EQ(o.model->onboardingStep(), 1);
    EXPECT_NE(qobject_cast<PermissionsStep *>(o.view->step()), nullptr);
    // Escape made the step from 2 to 1; the button makes the one from 1 to 0, so both ways back
    // are covered.
    o.view->backButton()->click();
    settle();
    EXPECT_EQ(o.model->onboardingStep(), 0);
    EXPECT_EQ(o.finishes, 0);
    EXPECT_FALSE(o.model->onboardingComplete());
}

TEST(Onboarding, FinishingCompletesOnboardingBeforeTheCallbackOnce)
{
    Onboarding o(false, 2);
    ASSERT_TRUE(o.active);
    o.key(Qt::Key_Return);
    EXPECT_EQ(o.finishes, 1);
    EXPECT_TRUE(o.completeAtFinish);
    EXPECT_TRUE(o.model->onboardingComplete());
    // Finishing leaves the step number alone, so the view still shows setup with its button. The
    // second Return and the click must therefore be ignored by the view, or the callback would run
    // again.
    EXPECT_EQ(o.model->onboardingStep(), 2);
    o.key(Qt::Key_Return);
    o.view->primaryButton()->click();
    EXPECT_EQ(o.finishes, 1);
}

TEST(Onboarding, ReturnWhileTheShortcutFieldListensStaysWithTheField)
{
    Onboarding o(false, 2);
    ASSERT_TRUE(o.active);
    auto *setup = qobject_cast<SetupStep *>(o.view->step());
    ASSERT_NE(setup, nullptr);
    // While the field listens it gets the keys first. Otherwise Return would finish onboarding and
    // Escape would go back a step.
    setup->shortcutField()->listen();
    ASSERT_TRUE(setup->shortcutField()->isListening());
    o.key(Qt::Key_Return); // a key without Ctrl, Alt or Super: refused, still listening
    EXPECT_EQ(o.finishes, 0);
    EXPECT_FALSE(o.model->onboardingComplete());
    EXPECT_TRUE(setup->shortcutField()->isListening());
    o.key(Qt::Key_Escape); // ends the listening, does not step back
    EXPECT_FALSE(setup->shortcutField()->isListening());
    EXPECT_EQ(o.model->onboardingStep(), 2);
    // With the listening over, Return belongs to the view again and finishes.
    o.key(Qt::Key_Return);
    EXPECT_EQ(o.finishes, 1);
}

TEST(Onboarding, WelcomeTickerStartsOnRecursionAndAgainOnReturn)
{
    Onboarding o;
    auto *welcome = qobject_cast<WelcomeStep *>(o.view->step());
    ASSERT_NE(welcome, nullptr);
    EXPECT_EQ(welcome->word(), 4);
    EXPECT_EQ(welcome->reel()->content().captionWords.at(welcome->word()), "recursion");
    // 449 ms and then 1 ms pin the tick at exactly 450 ms.
    o.scheduler.advance(449);
    EXPECT_EQ(welcome->word(), 4);
    o.scheduler.advance(1);
    EXPECT_EQ(welcome->word(), 5);
    EXPECT_EQ(welcome->reel()->content().currentWord, 5);
    // The caption has eight words, so seven more ticks lead from 5 to 12, and 12 modulo 8 is 4.
    // Three further ticks reach 7, the last word.
    o.scheduler.advance(7 * 450);
    EXPECT_EQ(welcome->word(), 4); // eight ticks, 3.6 s: round again
    o.scheduler.advance(3 * 450);
    EXPECT_EQ(welcome->word(), 7);
    o.scheduler.advance(450);
    EXPECT_EQ(welcome->word(), 0); // "nahi" wraps to "Base"

    o.key(Qt::Key_Return);
    settle();
    EXPECT_EQ(o.scheduler.pending(), 1); // the permission list's second; the ticker is gone
    o.key(Qt::Key_Escape);
    // Coming back creates a new step, so the earlier pointer must not be used any more. The new
    // ticker starts at word 4 and not where the old one stopped.
    auto *again = qobject_cast<WelcomeStep *>(o.view->step());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->word(), 4);
    o.scheduler.advance(450);
    EXPECT_EQ(again->word(), 5);
}

TEST(Onboarding, StepsSlideInUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        // Motion has to be released before the view is built, or there would be no transition to
        // watch.
        setMotionFrozen(false);
        setReduceMotionOverride(reduce);
        Onboarding o;
        // The first step is there at once.
        EXPECT_EQ(o.view->step()->x(), 0);
        EXPECT_EQ(o.view->step()->graphicsEffect(), nullptr);
        // Sent directly and followed by a single pass of the event loop, because key() runs two
        // and the transition should be caught near its start.
        QTest::keyClick(o.view.get(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QWidget *step = o.view->step();
        ASSERT_NE(step, nullptr);
        // The old step stays alive during the transition, and leavingStep() turning null is the
        // sign used below that it has ended.
        ASSERT_NE(o.view->leavingStep(), nullptr);
        // On its way in: fading, and sliding only without reduce motion.
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(step->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        // The fade is there in both runs. The position tells them apart: with reduced motion the
        // step is in place from the start, otherwise it comes in from the right.
        EXPECT_LT(effect->opacity(), 1.0);
        if (reduce)
            EXPECT_EQ(step->x(), 0);
        else
            EXPECT_GT(step->x(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !o.view->leavingStep(); }, 2000));
        EXPECT_EQ(step->x(), 0);
        // The opacity effect has to be gone at rest, as it was for the first step.
        EXPECT_EQ(step->graphicsEffect(), nullptr);
    }
    // Puts back the settings for the tests that run later in the same process.
    setMotionFrozen(true);
    setReduceMotionOverride(false);
}

TEST(Onboarding, PermissionsNoteOnlyWithARecordingEngine)
{
    Onboarding sample(false, 1);
    auto *step = qobject_cast<PermissionsStep *>(sample.view->step());
    ASSERT_NE(step, nullptr);
    // Without an engine the note is not created at all, so callers get null rather than a hidden
    // label.
    EXPECT_EQ(step->relaunchNote(), nullptr);
    Onboarding live(true, 1);
    auto *liveStep = qobject_cast<PermissionsStep *>(live.view->step());
    ASSERT_NE(liveStep, nullptr);
    ASSERT_NE(liveStep->relaunchNote(), nullptr);
    EXPECT_TRUE(liveStep->relaunchNote()->text().contains("quit and reopen Quillstead"));
}

TEST(Onboarding, AStepPastTheLastShowsSetup)
{
    Onboarding o(false, 3);
    EXPECT_NE(qobject_cast<SetupStep *>(o.view->step()), nullptr);
    EXPECT_FALSE(o.view->backButton()->isHidden());
    EXPECT_EQ(o.view->primaryButton()->title(), "Continue");
    // Steps 3 and 2 both show setup, so the kind of step does not change here. The button's title
    // still has to follow the number.
    o.model->setOnboardingStep(2);
    settle();
    EXPECT_NE(qobject_cast<SetupStep *>(o.view->step()), nullptr);
    EXPECT_EQ(o.view->primaryButton()->title(), "Start teaching");
}
