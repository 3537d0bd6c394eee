/*
 * Runs the whole main window over a fixture model and checks how it follows that model: toasts,
 * the delete dialog, the route and its content widget, and the recording block in the sidebar.
 * Toast time comes from a manual scheduler that the test advances, so no real seconds pass. Route
 * changes are applied by flushing the window's gate, while toasts and the dialog can be read right
 * after the model call. Work that ends in a later turn of the event loop is awaited with settle.
 */
#include "ui/library/main_window_view.h"

#include "app/app_model.h"
#include "ui/kit/lecture_card.h"
#include "ui/kit/toast.h"
#include "ui/library/library_view.h"
#include "ui/lecture/recorded_lecture_view.h"
#include "ui/library/sidebar.h"

#include "../views/views_fixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::AppModel;
using qs::DeleteRequest;
using qs::MainWindowView;
using qs::Route;
using qs::SidebarItem;

// Runs the event loop until the condition holds; false when it never does.
bool settle(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // running any events. The limit is five seconds of real time, independent of the manual
    // scheduler.
    while (!condition()) {
        if (clock.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The initialisers run in the order of declaration: the fixture makes the model, and the view
// needs the model and the scheduler. Moving a member up would use one that is not built yet.
struct Window {
    viewstest::ModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.make(false);
    qs::ManualScheduler scheduler;
    std::unique_ptr<MainWindowView> view =
        std::make_unique<MainWindowView>(*model, *model->store(), scheduler);

    Window()
    {
        view->resize(1280, 820);
        view->show();
    }
    // The view is destroyed before the scheduler and the model it refers to.
    ~Window() { view.reset(); }
    QUuid lectureAt(int position) const { return model->store()->lectures().at(position).id; }
    // Flushes the window's own gate only. The library page and the sidebar have gates of their
    // own.
    void flush() { view->gate()->flush(); }
};

TEST(MainWindowView, ToastStaysItsOwnThreeSeconds)
{
    Window w;
    w.model->show(QStringLiteral("First"), qs::ToastKind::info);
    ASSERT_TRUE(w.view->toast());
    EXPECT_EQ(w.view->toast()->message(), QStringLiteral("First"));
    // QRect::bottom() is the last row inside the toast, so one more gives its lower edge, which
    // sits kToastLift above the bottom of the window.
    EXPECT_EQ(w.view->toast()->geometry().bottom() + 1, w.view->height() - MainWindowView::kToastLift);

    // On the manual clock the first toast would end at 3000. The second starts at 2000 and so ends
    // at 5000: it must survive 3500 and 4999 and be gone one step later.
    w.scheduler.advance(2000);
    w.model->show(QStringLiteral("Second"), qs::ToastKind::success);
    ASSERT_TRUE(w.view->toast());
    EXPECT_EQ(w.view->toast()->message(), QStringLiteral("Second"));
    EXPECT_EQ(w.view->toast()->kind(), qs::Toast::Kind::success);

    // The first one's time runs out without touching the second.
    w.scheduler.advance(1500);
    ASSERT_TRUE(w.model->toast());
    EXPECT_EQ(w.model->toast()->text, QStringLiteral("Second"));
    w.scheduler.advance(1499);
    EXPECT_TRUE(w.model->toast());
    w.scheduler.advance(1);
    EXPECT_FALSE(w.model->toast());
    EXPECT_FALSE(w.view->toast());

    // The same text again is a new toast with its own time.
    w.model->show(QStringLiteral("Second"), qs::ToastKind::success);
    EXPECT_TRUE(w.view->toast());
    w.scheduler.advance(3000);
    EXPECT_FALSE(w.model->toast());
}

TEST(MainWindowView, ConfirmingDeletesTheRequestShown)
{
    Window w;
    const QUuid shown = w.lectureAt(0);
    const QUuid later = w.lectureAt(2);
    // The dialog is up as soon as the request is set; no flush is needed.
    w.model->setPendingDelete(DeleteRequest::ofLecture(shown));
    QMessageBox *dialog = w.view->confirmation();
    ASSERT_TRUE(dialog);
    const qs::DeletePrompt prompt = w.model->prompt(DeleteRequest::ofLecture(shown));
    EXPECT_EQ(dialog->text(), prompt.title);
    EXPECT_EQ(dialog->informativeText(), prompt.message);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);

    // Another request comes in while the dialog is up: the one shown is deleted.
    w.model->setPendingDelete(DeleteRequest::ofLecture(later));
    // The confirm button is found by the label in the prompt, so the test does not depend on the
    // order of the buttons.
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : dialog->buttons())
        if (button->text() == prompt.button)
            confirm = button;
    ASSERT_TRUE(confirm);
    confirm->click();
    // Confirming clears the pending request even though it had been replaced by the later one. The
    // lecture itself leaves the store in its own time, hence the wait below.
    EXPECT_FALSE(w.model->pendingDelete());
    EXPECT_TRUE(settle([&] { return !w.model->store()->lecture(shown); }));
    EXPECT_TRUE(w.model->store()->lecture(later));
}

TEST(MainWindowView, CancelOrCloseDeletesNothing)
{
    Window w;
    const int before = int(w.model->store()->lectures().size());
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "cancelled");
        w.model->setPendingDelete(DeleteRequest::ofNotes(w.lectureAt(0)));
        QMessageBox *dialog = w.view->confirmation();
        ASSERT_TRUE(dialog);
        if (close) {
            dialog->reject();
        } else {
            for (QAbstractButton *button : dialog->buttons())
                if (button->text() == MainWindowView::cancelText)
                    button->click();
        }
        EXPECT_FALSE(w.model->pendingDelete());
        // Gives a deletion queued by mistake the chance to run before the store is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(int(w.model->store()->lectures().size()), before);
        // The request was for the notes alone, so an unchanged number of lectures would not prove
        // enough; the sections must still be there.
        EXPECT_FALSE(w.model->store()->lecture(w.lectureAt(0))->sections.isEmpty());
        // The old dialog has to be gone before the next round, which fetches the dialog again
        // through confirmation().
        EXPECT_TRUE(settle([&] { return !w.view->confirmation(); }));
    }
}

TEST(MainWindowView, ClickOnTheSelectedRowClosesTheClass)
{
    Window w;
    w.model->setOpenLectureID(w.lectureAt(0));
    w.flush();
    EXPECT_EQ(w.view->route().route, Route::lectureDetail);
    qs::SidebarButton *library = w.view->sidebar()->button(SidebarItem::library);
    // An open class leaves its sidebar row selected, so the click below lands on a row that is
    // already current and still has to close the class.
    ASSERT_TRUE(library->isSelected());
    QTest::mouseClick(library, Qt::LeftButton, {}, library->rect().center());
    w.flush();
    EXPECT_FALSE(w.model->openLectureID());
    EXPECT_EQ(w.view->route().route, Route::library);
    EXPECT_TRUE(qobject_cast<qs::LibraryView *>(w.view->content()));
}

TEST(MainWindowView, ContentIsRebuiltOnlyForAnotherRouteOrLecture)
{
    Window w;
    const QUuid first = w.lectureAt(0);
    const QUuid second = w.lectureAt(2);
    // Both lectures get the same status and so the same kind of view. Only the id differs, which
    // makes it the sole reason for the rebuild.
    for (const QUuid &id : {first, second})
        w.model->store()->update(id, [](qs::Lecture &l) { l.status = qs::LectureStatus::recorded(); });
    w.model->setOpenLectureID(first);
    w.flush();
    auto *view = qobject_cast<qs::RecordedLectureView *>(w.view->content());
    ASSERT_TRUE(view);
    EXPECT_EQ(w.view->route().lecture, first);

    // A publish of the store keeps the class view.
    w.model->store()->update(first, [](qs::Lecture &l) { l.title = QStringLiteral("Renamed"); });
    w.flush();
    EXPECT_EQ(w.view->content(), view);

    // A QPointer turns null when its widget is destroyed. Comparing addresses would prove less,
    // since a new widget may be given the old one's memory.
    QPointer<QWidget> old(view);
    w.model->setOpenLectureID(second);
    w.flush();
    auto *next = qobject_cast<qs::RecordedLectureView *>(w.view->content());
    ASSERT_TRUE(next);
    EXPECT_EQ(w.view->route().lecture, second);
    EXPECT_TRUE(settle([&] { return old.isNull(); }));
}

TEST(MainWindowView, ElapsedTickRepaintsOnlyTheRecordingBlock)
{
    Window w;
    w.model->setPhase(qs::RecordingPhase::recording());
    w.flush();
    auto *library = qobject_cast<qs::LibraryView *>(w.view->content());
    ASSERT_TRUE(library);
    // The change of phase causes updates of its own. They are worked off here, so that anything
    // pending later must come from the ticks.
    library->gate()->flush();
    QCoreApplication::processEvents();
    const auto cards = library->findChildren<qs::LectureCard *>();
    ASSERT_FALSE(cards.isEmpty());
    // Guarded pointers reveal a card that was destroyed and replaced, which an equal count of
    // cards would hide.
    const QList<QPointer<qs::LectureCard>> kept(cards.begin(), cards.end());

    for (int second = 1; second <= 5; ++second)
        w.model->setElapsed(second);
    // Checked before events are processed, since an update that had already run would no longer be
    // pending. None of the three gates may be woken by a tick.
    EXPECT_FALSE(w.view->gate()->isPending());
    EXPECT_FALSE(library->gate()->isPending());
    EXPECT_FALSE(w.view->sidebar()->gate()->isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view->content(), library);
    const auto after = library->findChildren<qs::LectureCard *>();
    EXPECT_EQ(after.size(), cards.size());
    for (const auto &card : kept)
        EXPECT_TRUE(card);
    // The last tick was 5, so the time reached the sidebar although its gate was not used.
    EXPECT_EQ(w.view->sidebar()->status()->timeText(), QStringLiteral("0:05"));
    EXPECT_TRUE(w.view->sidebar()->status()->isVisibleTo(w.view.get()));
}

} // namespace
