/*
 * Checks the notes and reels index pages on two levels. The presenter tests pass hand-built
 * lectures to the functions of qs::NotesIndexPresenter and qs::ReelsIndexPresenter and compare the
 * returned text and lists, with no widget involved. The view tests take a model from the shared
 * fixture, show a real view over its store, act on it, and then read the widgets or the model. A
 * change made through the reels view is followed by a flush of its gate before the widgets are
 * read.
 */
#include "ui/library/notes_index_view.h"
#include "ui/library/reels_index_view.h"

#include "app/app_model.h"
#include "ui/kit/text_label.h"
#include "ui/library/index_parts.h"
#include "ui/library/lazy_grid.h"

#include "../views/views_fixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::KeepDecision;
using qs::KeepFilter;
using qs::Lecture;
using qs::LectureStore;

// Headings are numbered from 1, so withNotes(2, 34, true) has "H1" and "H2", 34 pages and a
// creator. The page count is set by hand and does not depend on the sections.
Lecture withNotes(int sections, int pages, bool creator)
{
    Lecture l;
    l.id = QUuid::createUuid();
    for (int i = 0; i < sections; ++i) {
        qs::NotesSection section;
        section.id = QUuid::createUuid();
        section.heading = QStringLiteral("H%1").arg(i + 1);
        l.sections.append(section);
    }
    l.notesPageCount = pages;
    if (creator)
        l.creator = qs::Creator(QStringLiteral("Asha"), QStringLiteral("asha@school.in"));
    return l;
}

TEST(NotesIndexPresenter, SubtitleAndHeadingLines)
{
    namespace P = qs::NotesIndexPresenter;
    EXPECT_EQ(P::subtitle({}), QStringLiteral("0 notes PDFs · 0 pages"));
    EXPECT_EQ(P::subtitle({withNotes(1, 1, false)}), QStringLiteral("1 notes PDF · 1 page"));
    EXPECT_EQ(P::subtitle({withNotes(1, 3, false), withNotes(2, 34, true)}), QStringLiteral("2 notes PDFs · 37 pages"));
    struct Case {
        int sections;
        bool creator;
        QStringList lines;
    };
    // A creator costs one heading line: five sections give three lines without a creator and two
    // with one. A single section gives its one line either way.
    const Case cases[] = {
        {5, true, {"• H1", "• H2"}},
        {5, false, {"• H1", "• H2", "• H3"}},
        {1, false, {"• H1"}},
        {1, true, {"• H1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sections << c.creator);
        EXPECT_EQ(P::headingLines(withNotes(c.sections, 1, c.creator)), c.lines);
    }
    // With the flag set the list is empty even though this lecture has notes; P::entries behaves
    // the same way in the reels test.
    EXPECT_TRUE(P::listed({withNotes(1, 1, false)}, true).isEmpty());
}

TEST(ReelsIndexPresenter, FiltersNeverListDiscardedReelsButCountThem)
{
    Lecture a;
    a.id = QUuid::createUuid();
    // Copying a lecture copies its id too, so b and none need fresh ones to count as separate
    // classes.
    Lecture b = a;
    b.id = QUuid::createUuid();
    Lecture none = a;
    none.id = QUuid::createUuid();
    const auto reel = [](KeepDecision decision) {
        qs::Reel r;
        r.id = QUuid::createUuid();
        r.decision = decision;
        return r;
    };
    a.reels = {reel(KeepDecision::kept), reel(KeepDecision::discarded), reel(KeepDecision::undecided)};
    b.reels = {reel(KeepDecision::discarded)};
    QList<LectureStore::LectureReel> all;
    // Flattens in lecture order: three reels of a, then one of b. That makes all.at(0) the kept
    // reel, which the singular subtitle below relies on.
    for (const Lecture &l : {a, b})
        for (const qs::Reel &r : l.reels)
            all.append({l, r});
    namespace P = qs::ReelsIndexPresenter;
    // Discarded reels count here: 3 + 1 = 4. The lecture without reels is passed in as well but is
    // not counted, hence 2 classes and not 3.
    EXPECT_EQ(P::subtitle(all, {a, b, none}), QStringLiteral("4 reels from 2 classes · 1 kept"));
    EXPECT_EQ(P::subtitle({all.at(0)}, {a}), QStringLiteral("1 reel from 1 class · 1 kept"));
    struct Case {
        KeepFilter filter;
        std::vector<KeepDecision> listed;
    };
    const Case cases[] = {
        {KeepFilter::all, {KeepDecision::kept, KeepDecision::undecided}},
        {KeepFilter::kept, {KeepDecision::kept}},
        {KeepFilter::undecided, {KeepDecision::undecided}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::pillTitle(c.filter).toStdString());
        std::vector<KeepDecision> listed;
        for (const auto &entry : P::entries(all, c.filter, false))
            listed.push_back(entry.reel.decision);
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(P::entries(all, c.filter, true).isEmpty());
    }
}

TEST(ReelsIndexView, KeptFilterWithNothingKeptShowsTheEmptyMessage)
{
    viewstest::ModelFixture fixture;
    auto model = fixture.make(false);
    // Setting the decision a reel already has takes it back, so this leaves the store with no kept
    // reel.
    for (const auto &entry : model->store()->allReels())
        if (entry.reel.decision == KeepDecision::kept)
            model->store()->setDecision(KeepDecision::kept, entry.reel.id, entry.lecture.id); // back to undecided
    qs::ReelsIndexView view(*model, *model->store());
    view.resize(1000, 800);
    view.show();
    EXPECT_FALSE(view.emptyMessage()->isVisibleTo(&view));
    view.setFilter(KeepFilter::kept);
    // Runs the view's pending update now, so the label can be read without waiting for the event
    // loop.
    view.gate()->flush();
    EXPECT_TRUE(view.emptyMessage()->isVisibleTo(&view));
    EXPECT_TRUE(view.header()->subtitleLabel()->text().endsWith(QStringLiteral("· 0 kept")));
}

TEST(NotesIndexView, TileClickOpensTheClassOnNotesAndKeepsTheSidebar)
{
    viewstest::ModelFixture fixture;
    auto model = fixture.make(false);
    // The sidebar starts on notes and must stay there, while the tab starts on reels so that the
    // switch to notes can only come from the click.
    model->setSidebar(qs::SidebarItem::notes);
    model->setDetailTab(qs::DetailTab::reels);
    qs::NotesIndexView view(*model, *model->store());
    view.resize(1000, 800);
    view.show();
    const Lecture first = model->store()->lecturesWithNotes().at(0);
    qs::NotesTile *tile = view.tile(first.id);
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(model->openLectureID(), first.id);
    EXPECT_EQ(model->detailTab(), qs::DetailTab::notes);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::notes);
}

} // namespace
