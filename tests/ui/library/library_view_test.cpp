/*
 * Drives a real LibraryView over a model and store from the shared fixture and checks what the
 * user would see. A test changes the model, the store or a control, flushes the view's gate so
 * that the pending update is applied, and then reads the widgets. Clicks and menu actions go the
 * other way: they are triggered on a card and checked in the model. Every test builds its own
 * page, so no state carries over.
 */
#include "ui/library/library_view.h"

#include "app/app_model.h"
#include "ui/kit/lecture_card.h"
#include "ui/views/permission_list.h"

#include "../views/views_fixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qs::LibraryState;
using qs::LibraryView;

// The order of the members matters: the model is made by the fixture, and the view takes
// references to the model, its store and the scheduler.
struct Page {
    viewstest::ModelFixture fixture;
    std::unique_ptr<qs::AppModel> model;
    qs::ManualScheduler scheduler;
    std::unique_ptr<LibraryView> view;

    explicit Page(bool live = false) : model(fixture.make(live))
    {
        view = std::make_unique<LibraryView>(*model, *model->store(), scheduler);
        view->resize(1100, 800);
        view->show();
    }
    // The view goes first, while the objects it refers to still exist.
    ~Page() { view.reset(); }
    // Grid keys are lecture ids in text form. Each is looked up in the store and dereferenced, so
    // this may be called only while the grid holds no key of a deleted lecture, that is, after a
    // flush.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const QString &key : view->grid()->keys())
            titles << model->store()->lecture(QUuid::fromString(key))->title;
        return titles;
    }
};

TEST(LibraryView, SearchFiltersTheGridAndKeepsTheSummary)
{
    Page p;
    ASSERT_EQ(p.view->state(), LibraryState::grid);
    // Taken before the search and compared after it: the summary describes the whole library, not
    // the matches.
    const QString summary = p.view->summaryLabel()->text();
    const int all = int(p.view->grid()->keys().size());
    p.view->searchField()->edit()->setText(QStringLiteral("sql"));
    p.view->gate()->flush();
    EXPECT_EQ(p.shownTitles(), QStringList{QStringLiteral("SQL joins in 20 minutes")});
    EXPECT_FALSE(p.view->noMatchLabel()->isVisibleTo(p.view.get()));

    p.view->searchField()->edit()->setText(QStringLiteral("nothing like it"));
    p.view->gate()->flush();
    EXPECT_EQ(p.view->state(), LibraryState::grid); // never the empty state
    EXPECT_TRUE(p.view->grid()->keys().isEmpty());
    EXPECT_TRUE(p.view->noMatchLabel()->isVisibleTo(p.view.get()));
    EXPECT_EQ(p.view->noMatchLabel()->text(), QStringLiteral("No classes match “nothing like it”."));
    EXPECT_EQ(p.view->summaryLabel()->text(), summary);

    // The search and the sort order change together and a single flush applies both. The full
    // count shows that sorting drops nothing.
    p.view->searchField()->edit()->clear();
    p.view->setSort(qs::LectureSort::longest);
    p.view->gate()->flush();
    EXPECT_EQ(int(p.view->grid()->keys().size()), all);
    EXPECT_EQ(p.view->sortMenu()->accessibleName(), QStringLiteral("Sort by Longest"));
}

TEST(LibraryView, StatesFollowTheModel)
{
    Page p;
    p.model->setShowsEmptyLibrary(true);
    p.view->gate()->flush();
    EXPECT_EQ(p.view->state(), LibraryState::empty);
    // The library is still set to look empty here, so this also shows that a missing permission
    // outranks the empty state.
    p.model->setSimulated({qs::SimulatedState::permissionMissing});
    p.view->gate()->flush();
    EXPECT_EQ(p.view->state(), LibraryState::permissionMissing);
    EXPECT_TRUE(qobject_cast<qs::PermissionMissingView *>(p.view->content()));
    p.model->setSimulated({});
    p.model->setShowsEmptyLibrary(false);
    p.view->gate()->flush();
    EXPECT_EQ(p.view->state(), LibraryState::grid);
}

TEST(LibraryView, RecordOnlyWhileIdle)
{
    Page p;
    EXPECT_TRUE(p.view->recordButton()->isEnabled());
    // The countdown already disables the button, before any recording has begun.
    p.model->setPhase(qs::RecordingPhase::countdown(3));
    p.view->gate()->flush();
    EXPECT_FALSE(p.view->recordButton()->isEnabled());
    p.model->setPhase(qs::RecordingPhase::idle());
    p.view->gate()->flush();
    EXPECT_TRUE(p.view->recordButton()->isEnabled());
}

TEST(LibraryView, CardMenusOpenRevealAndAskToDelete)
{
    Page p;
    const qs::Lecture first = p.model->store()->lectures().at(0);
    // The sample lecture gets a folder, which is what brings "Show in Files" into its menu.
    p.model->store()->update(first.id, [](qs::Lecture &l) { l.folder = QStringLiteral("/classes/2026-03-02 10-00"); });
    p.view->gate()->flush();
    qs::LibraryCell *cell = p.view->cell(first.id);
    ASSERT_TRUE(cell);
    // Tells the menu that it is about to open without putting a popup on screen; its actions are
    // read only after this.
    emit cell->menu()->aboutToShow();
    QStringList titles;
    for (QAction *action : cell->menu()->actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, (QStringList{"Open", "Show in Files", "-", "Delete class…"}));

    // Position 1 is "Show in Files". Position 2 is the separator, so the delete entry used below
    // is at 3.
    cell->menu()->actions().at(1)->trigger();
    ASSERT_EQ(p.fixture.revealed.size(), 1u);
    EXPECT_EQ(p.fixture.revealed.front(), QStringList{QStringLiteral("/classes/2026-03-02 10-00/original.mov")});
    cell->menu()->actions().at(3)->trigger();
    // Choosing delete only records a request in the model. The lecture stays in the store until
    // that request is confirmed.
    EXPECT_EQ(p.model->pendingDelete(), qs::DeleteRequest::ofLecture(first.id));
    EXPECT_TRUE(p.model->store()->lecture(first.id));

    // Moves the sidebar away first, so that its return to the library can only be the work of the
    // click.
    p.model->setSidebar(qs::SidebarItem::reels);
    cell->click();
    EXPECT_EQ(p.model->openLectureID(), first.id);
    EXPECT_EQ(p.model->sidebar(), qs::SidebarItem::library);
    EXPECT_EQ(p.model->detailTab(), qs::DetailTab::notes);

    // A sample lecture without a folder has no "Show in Files".
    qs::LibraryCell *sample = p.view->cell(p.model->store()->lectures().at(1).id);
    ASSERT_TRUE(sample);
    emit sample->menu()->aboutToShow();
    // Open, the separator and delete.
    EXPECT_EQ(sample->menu()->actions().size(), 3);
}

// Chips never shrink: columns widen (and fewer fit) rather than cut a card's chips.
TEST(LibraryView, ColumnsAreNeverNarrowerThanTheWidestChipRow)
{
    Page p;
    const QUuid id = p.model->store()->lectures().at(0).id;
    p.model->store()->update(id, [](qs::Lecture &l) {
        l.status = qs::LectureStatus::ready();
        l.notesMode = qs::NotesMode::basic;
        l.reels.clear(); // "Basic notes" and "Video ready": wider than the least column
    });
    p.view->gate()->flush();
    qs::LibraryCell *basic = p.view->cell(id);
    ASSERT_TRUE(basic);
    // The widths below test something only if this card really needs more than the least column
    // width of 248, so a card that fits ends the test here.
    ASSERT_GT(basic->card()->minimumSizeHint().width(), 248);
    // Widths around three and four columns of the least width, with and without a scroll bar.
    std::vector<int> widths;
    for (int width = 850; width <= 900; width += 2)
        widths.push_back(width);
    for (int width = 1120; width <= 1170; width += 2)
        widths.push_back(width);
    for (const int width : widths) {
        p.view->resize(width, 800);
        // Lets the layout work caused by the resize finish before anything is measured.
        QCoreApplication::processEvents();
        std::vector<QRect> row;
        for (QWidget *cell : p.view->grid()->cells()) {
            const auto *card = static_cast<qs::LibraryCell *>(cell)->card();
            EXPECT_GE(card->width(), card->minimumSizeHint().width()) << "view width " << width;
            // Cells with the same y as the wide card form its row; only those are checked for
            // their spacing.
            if (cell->y() == basic->y())
                row.push_back(cell->geometry());
        }
        // Sorted from left to right, so that neighbours in the vector are neighbours on screen.
        std::sort(row.begin(), row.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
        for (std::size_t i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i].left(), row[i - 1].right() + 24) << "view width " << width;
    }
}

TEST(LibraryView, AStorePublishUpdatesCardsInPlace)
{
    Page p;
    const QUuid id = p.model->store()->lectures().at(0).id;
    qs::LibraryCell *cell = p.view->cell(id);
    ASSERT_TRUE(cell);
    qs::LectureCard *card = cell->card();
    p.model->store()->update(id, [](qs::Lecture &l) { l.title = QStringLiteral("Renamed class"); });
    p.view->gate()->flush();
    // The same pointers show that the card was updated where it stands. A rebuilt cell could show
    // the right title and still fail here.
    EXPECT_EQ(p.view->cell(id), cell);
    EXPECT_EQ(cell->card(), card);
    EXPECT_EQ(card->content().title, QStringLiteral("Renamed class"));
}

TEST(LibraryView, ACardChangedAfterItWasPaintedShowsItsNewFace)
{
    Page p;
    const QUuid id = p.model->store()->lectures().at(0).id;
    qs::LibraryCell *cell = p.view->cell(id);
    ASSERT_TRUE(cell);
    // Grabbing renders the cell, so whatever it keeps from painting now belongs to the old title
    // and status.
    const QImage before = cell->grab().toImage();
    p.model->store()->update(id, [](qs::Lecture &l) {
        l.title = QStringLiteral("Renamed class");
        l.status = qs::LectureStatus::failed(qs::ProcessingStep::transcribing, qs::FailureReason::offline);
    });
    p.view->gate()->flush();
    const QImage after = cell->grab().toImage();

    // A new cell made from the changed lecture has nothing left from an earlier paint, which makes
    // it the reference. It needs the same size, or the images would differ for that reason alone.
    qs::LibraryCell fresh(*p.model, *p.model->store()->lecture(id));
    fresh.resize(cell->size());
    // Guards the comparison below: the change must be visible in the first place.
    EXPECT_NE(after, before);
    // A top-level grab is opaque, a child's is not: compare the pixels.
    EXPECT_EQ(after.convertToFormat(QImage::Format_ARGB32),
              fresh.grab().toImage().convertToFormat(QImage::Format_ARGB32));
}

} // namespace
