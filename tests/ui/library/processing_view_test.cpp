/*
 * Drives a real processing view over a sample store and checks what its buttons do to the model
 * and what its labels then show. Each test builds a Screen, which gives one sample lecture the
 * wanted status and opens the view on it. Clicks change the model and store at once, while the
 * view's reaction is read after its gate has been flushed.
 */
#include "ui/lecture/processing_view.h"

#include "app/app_model.h"
#include "ui/kit/banner.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/back_button.h"

#include "ui/kit/scheduler.h"

#include "../views/views_fixture.h"

#include <gtest/gtest.h>

namespace {

using qs::LectureStatus;
using qs::ProcessingView;

// A processing view of the sample lecture at a position, given a status.
struct Screen {
    viewstest::ModelFixture fixture;
    std::unique_ptr<qs::AppModel> model = fixture.make(false);
    qs::ManualScheduler scheduler;
    QUuid id;
    std::unique_ptr<ProcessingView> view;

    Screen(int position, LectureStatus status)
    {
        id = model->store()->lectures().at(position).id;
        // The status has to be in the store before the view is made, because the tests read the
        // labels and banner right after construction without a flush.
        model->store()->update(id, [status](qs::Lecture &l) { l.status = status; });
        view = std::make_unique<ProcessingView>(*model, *model->store(), scheduler, id.toString());
        view->resize(1100, 800);
        view->show();
    }
    // The view is released before the model, store and scheduler it was built on.
    ~Screen() { view.reset(); }
};

TEST(ProcessingView, CancelRemovesTheClassAndCloses)
{
    Screen s(1, LectureStatus::processing(qs::ProcessingStep::findingBoard, 0.5, 1));
    const QUuid id = s.id;
    s.model->setOpenLectureID(id);
    EXPECT_EQ(s.view->minutesLabel()->text(), QStringLiteral("About 1 minute left"));
    EXPECT_EQ(s.view->percentLabel()->text(), QStringLiteral("· 50%"));
    s.view->cancelButton()->click();
    EXPECT_FALSE(s.model->store()->lecture(id));
    EXPECT_FALSE(s.model->openLectureID());
    s.view->gate()->flush();
    EXPECT_FALSE(s.view->body()->isVisibleTo(s.view.get())); // no lecture: nothing shows
}

TEST(ProcessingView, FailedOffersBasicNotesAndRetry)
{
    Screen s(4, LectureStatus::failed(qs::ProcessingStep::cuttingReels, qs::FailureReason::renderFailed));
    const QUuid id = s.id;
    ASSERT_TRUE(s.view->failureBanner());
    EXPECT_EQ(s.view->failureBanner()->titleLabel()->text(), QStringLiteral("Cutting your reels didn't finish"));
    EXPECT_EQ(s.view->titleLabel()->text(), QStringLiteral("One step didn't finish"));
    // Asking for basic notes raises a toast and leaves the lecture failed after either click, so
    // the retry below starts from the failed status.
    for (int i = 0; i < 2; ++i) {
        s.view->basicNotesButton()->click();
        ASSERT_TRUE(s.model->toast());
        EXPECT_EQ(s.model->toast()->text, QStringLiteral("Making basic notes on your computer…"));
        EXPECT_EQ(s.model->store()->lecture(id)->status.kind, LectureStatus::Kind::failed);
    }
    s.view->retryButton()->click();
    // The store already says processing here; the title and banner are compared after the flush.
    EXPECT_TRUE(s.model->store()->lecture(id)->status.isProcessing());
    s.view->gate()->flush();
    EXPECT_EQ(s.view->titleLabel()->text(), QStringLiteral("Turning your class into notes and reels"));
    EXPECT_FALSE(s.view->failureBanner()->isVisibleTo(s.view.get()));

    s.model->setOpenLectureID(id);
    s.view->backButton()->click();
    EXPECT_FALSE(s.model->openLectureID());
    EXPECT_TRUE(s.model->store()->lecture(id)); // the processing goes on
}

TEST(ProcessingView, OfflineBannerFollowsTheSimulatedState)
{
    // The banner has to follow the simulated state, not this lecture's status, which is set to
    // ready.
    Screen s(0, LectureStatus::ready());
    EXPECT_FALSE(s.view->offlineBanner()->isVisibleTo(s.view.get()));
    s.model->setSimulated({qs::SimulatedState::offline});
    s.view->gate()->flush();
    EXPECT_TRUE(s.view->offlineBanner()->isVisibleTo(s.view.get()));
}

} // namespace
