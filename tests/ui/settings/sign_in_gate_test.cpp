/*
 * Checks when the sign-in gate plays its introduction and when it goes straight to the sign-in
 * screen. The time comes from a manual scheduler, so the stages are tested to the millisecond
 * without waiting. The model's sign-in state and its introShown flag decide what is on view, and a
 * change of either is followed by a flush before the view is checked. The last two tests cover the
 * texts given to screen readers and the layout of the tagline.
 */
#include "account_fixture.h"

#include "ui/kit/scheduler.h"
#include "ui/settings/sign_in_gate.h"
#include "ui/settings/sign_in_screen.h"
#include "ui/settings/sign_in_showcase.h"
#include "ui/views/tagline.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace accounttest;
using qs::SignInGate;
using qs::SignInState;

namespace {

// Builds the gate only in show(), so a test can put the model into a state first. The gate refers
// to the model and the scheduler, which are declared before it and therefore outlive it.
struct GateFixture {
    AccountFixture accounts;
    std::unique_ptr<qs::AppModel> model = accounts.make(true);
    qs::ManualScheduler scheduler;
    std::unique_ptr<SignInGate> gate;
    std::unique_ptr<QSignalSpy> introShown;

    void show()
    {
        // The spy exists before the gate, so a signal sent while the gate is being built or shown
        // is counted too.
        introShown = std::make_unique<QSignalSpy>(model.get(), &qs::AppModel::introShownChanged);
        gate = std::make_unique<SignInGate>(*model, scheduler);
        gate->resize(1100, 720);
        gate->show();
    }
    void flush() { gate->gate()->flush(); }
};

} // namespace

TEST(SignInGateView, TheIntroductionsStagesThenTheScreen)
{
    GateFixture f;
    f.show();
    ASSERT_TRUE(f.gate->showsIntro());
    struct Row {
        int advance; // ms from the row before
        int step;
        bool ended;
    };
    // Each change is checked one millisecond before it is due and again when it is due. The
    // advances add up to 119 and 120, 499 and 500, 799 and 800, 2699 and 2700 ms: steps 1, 2 and 3
    // begin at 120, 500 and 800, and the introduction ends at 2700.
    const Row rows[] = {
        {119, 0, false}, {1, 1, false}, {379, 1, false}, {1, 2, false}, {299, 2, false},
        {1, 3, false},   {1899, 3, false}, {1, 3, true},
    };
    for (const Row &row : rows) {
        f.scheduler.advance(row.advance);
        // Names the moment in the sequence when a row fails.
        SCOPED_TRACE(f.scheduler.now());
        EXPECT_EQ(f.gate->intro()->step(), row.step);
        EXPECT_EQ(f.model->introShown(), row.ended);
    }
    EXPECT_EQ(f.scheduler.now(), 2700);
    EXPECT_DOUBLE_EQ(f.gate->intro()->progress(2), 1) << "motion is frozen in tests";
    f.flush();
    EXPECT_FALSE(f.gate->showsIntro());
    EXPECT_EQ(f.introShown->count(), 1);

    // Shown again later, the gate goes straight to the screen.
    f.gate->hide();
    f.gate->show();
    f.flush();
    EXPECT_FALSE(f.gate->showsIntro());
}

TEST(SignInGateView, EndingEarlyEndsOnceAndLaterTimersDoNothing)
{
    // One way of ending the introduction early; each row runs on a fixture of its own.
    struct Row {
        const char *why;
        std::function<void(qs::LaunchIntro *)> end;
    };
    const Row rows[] = {
        {"a click before the mark shows", [](qs::LaunchIntro *intro) { QTest::mouseClick(intro, Qt::LeftButton); }},
        {"Return", [](qs::LaunchIntro *intro) { QTest::keyClick(intro, Qt::Key_Return); }},
        {"the accessibility action",
         [](qs::LaunchIntro *intro) {
             QAccessibleInterface *a = QAccessible::queryAccessibleInterface(intro);
             // A failed ASSERT leaves only this lambda. The test then goes on and fails at the
             // introShown check.
             ASSERT_TRUE(a && a->actionInterface());
             EXPECT_TRUE(a->actionInterface()->actionNames().contains("Continue"));
             a->actionInterface()->doAction("Continue");
         }},
        {"a click and Return together",
         [](qs::LaunchIntro *intro) {
             // Both events arrive before the flush, while the introduction is still in place, yet
             // introShownChanged may come only once.
             QTest::mouseClick(intro, Qt::LeftButton);
             QTest::keyClick(intro, Qt::Key_Return);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        GateFixture f;
        f.show();
        // 50 ms is before the first stage at 120 ms, so the step is still 0 and ending must not
        // move it on.
        f.scheduler.advance(50);
        qs::LaunchIntro *intro = f.gate->intro();
        row.end(intro);
        EXPECT_TRUE(f.model->introShown());
        EXPECT_EQ(intro->step(), 0) << "nothing had become visible";
        f.flush();
        EXPECT_FALSE(f.gate->showsIntro());
        // Runs the clock well past the 2700 ms of a full sequence: a timer left over from it would
        // fire here and could end the introduction a second time.
        f.scheduler.advance(5000);
        EXPECT_EQ(f.introShown->count(), 1);
        EXPECT_EQ(f.scheduler.pending(), 0);
    }
}

TEST(SignInGateView, ASignInUnderWayGoesStraightToTheScreen)
{
    for (const SignInState &state : {SignInState::working(), SignInState::sent("a@b.c"), SignInState::failed("x")}) {
        SCOPED_TRACE(int(state.kind));
        GateFixture f;
        // Set before show(), so the gate meets this state when it is built.
        f.model->setSignIn(state);
        f.show();
        EXPECT_FALSE(f.gate->showsIntro());
        // Longer than the whole introduction, so the flag would be set by now if the sequence were
        // running unseen.
        f.scheduler.advance(5000);
        EXPECT_FALSE(f.model->introShown());

        // Back to idle before the introduction ever ended: it plays again.
        f.model->setSignIn(SignInState::idle());
        f.flush();
        EXPECT_TRUE(f.gate->showsIntro());
        EXPECT_EQ(f.gate->intro()->step(), 0);
        // The stages count from the return to idle and not from the gate's creation: the clock
        // already stands at 5000, and step 1 still takes another 120 ms.
        f.scheduler.advance(120);
        EXPECT_EQ(f.gate->intro()->step(), 1);
    }
}

TEST(SignInGateView, LeavingTheScreenCancelsTheSequence)
{
    GateFixture f;
    f.show();
    // Stops between step 1 at 120 ms and step 2 at 500 ms, so the sequence is cancelled with
    // stages still to come.
    f.scheduler.advance(200);
    f.model->setSignIn(SignInState::working());
    f.flush();
    EXPECT_FALSE(f.gate->showsIntro());
    f.scheduler.advance(5000);
    EXPECT_FALSE(f.model->introShown()) << "a hidden introduction never ends by itself";
    EXPECT_EQ(f.scheduler.pending(), 0);
}

TEST(SignInGateView, TheIntroductionAndTheShowcaseReadAsOneElementEach)
{
    GateFixture f;
    f.show();
    QAccessibleInterface *intro = QAccessible::queryAccessibleInterface(f.gate->intro());
    ASSERT_TRUE(intro);
    EXPECT_EQ(intro->childCount(), 0);
    const QString spoken = intro->text(QAccessible::Name);
    // Start, middle and end are checked apart, which leaves the text that joins them open.
    EXPECT_TRUE(spoken.startsWith("Quillstead")) << qPrintable(spoken);
    EXPECT_TRUE(spoken.contains(qs::Tagline::spoken()));
    EXPECT_TRUE(spoken.endsWith(
        "Record a class on your computer and turn it into study notes, short reels and captions."));

    // The introduction is still on view here; the screen and its showcase already exist behind it.
    QAccessibleInterface *showcase = QAccessible::queryAccessibleInterface(f.gate->screen()->showcase());
    ASSERT_TRUE(showcase);
    EXPECT_EQ(showcase->childCount(), 0) << "none of the drawn texts is read on its own";
    EXPECT_EQ(showcase->text(QAccessible::Name),
              qs::Tagline::spoken() + " One recording becomes study notes, short reels and captions.");
}

TEST(SignInGateView, TheTaglineStacksItsSentencesWhereTheyDoNotFitSideBySide)
{
    const QSizeF wide = qs::TaglineArt::size(34);
    // One unit less than the single line needs is enough to make it stack.
    const QSizeF narrow = qs::TaglineArt::size(34, wide.width() - 1);
    EXPECT_EQ(qs::TaglineArt::size(34, wide.width()), wide) << "exactly wide enough stays on one line";
    // Stacked, the tagline must be about two lines high; the 1 taken off leaves room for rounding.
    EXPECT_GT(narrow.height(), 2 * wide.height() - 1);
    EXPECT_LT(narrow.width(), wide.width());
}
