/*
 * Checks the real sidebar against a model: what its rows say to a screen reader, how a click moves
 * the selection, and which line its foot shows. Each test makes its own model and sidebar, then
 * changes the model or clicks a row. Phase changes are followed by a flush of the sidebar's gate
 * before the foot is read.
 */
#include "ui/library/sidebar.h"

#include "app/app_model.h"
#include "ui/kit/text_label.h"

#include "../views/views_fixture.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::SidebarItem;

TEST(Sidebar, RowsReadTheirCountsAndSelection)
{
    viewstest::ModelFixture fixture;
    auto model = fixture.make(false);
    // Set before the sidebar is built, so the rows start with counts of 0. The store itself keeps
    // its lectures, and one of them is opened further down.
    model->setShowsEmptyLibrary(true);
    qs::Sidebar sidebar(*model, *model->store());
    sidebar.resize(qs::Sidebar::kWidth, 700);
    sidebar.show();
    struct Case {
        SidebarItem item;
        QString name;
    };
    const Case cases[] = {{SidebarItem::library, "Library, 0"},
                          {SidebarItem::notes, "Notes, 0"},
                          {SidebarItem::reels, "Reels, 0"},
                          {SidebarItem::settings, "Settings"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface *row = QAccessible::queryAccessibleInterface(sidebar.button(c.item));
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QAccessible::Name), c.name);
        EXPECT_EQ(row->state().selected, c.item == SidebarItem::library);
    }

    // A click selects the row and closes any open class.
    model->setOpenLectureID(model->store()->lectures().at(0).id);
    QTest::mouseClick(sidebar.button(SidebarItem::reels), Qt::LeftButton, {},
                      sidebar.button(SidebarItem::reels)->rect().center());
    // The click has reached the model and both rows by now; no flush comes between.
    EXPECT_EQ(model->sidebar(), SidebarItem::reels);
    EXPECT_FALSE(model->openLectureID());
    EXPECT_TRUE(sidebar.button(SidebarItem::reels)->isSelected());
    EXPECT_FALSE(sidebar.button(SidebarItem::library)->isSelected());
    // Clicking the selected row again keeps it read as selected.
    QTest::mouseClick(sidebar.button(SidebarItem::reels), Qt::LeftButton, {},
                      sidebar.button(SidebarItem::reels)->rect().center());
    sidebar.gate()->flush();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sidebar.button(SidebarItem::reels))->state().selected);
}

TEST(Sidebar, FootFollowsThePhase)
{
    viewstest::ModelFixture fixture;
    auto model = fixture.make(false);
    qs::Sidebar sidebar(*model, *model->store());
    sidebar.show();
    // isVisibleTo tells whether the widget would show along with the sidebar, so the answer does
    // not hang on the sidebar being on screen.
    const auto shows = [&](QWidget *widget) { return widget->isVisibleTo(&sidebar); };
    EXPECT_FALSE(shows(sidebar.status()));
    EXPECT_FALSE(shows(sidebar.savingLine()));
    model->setPhase(qs::RecordingPhase::paused());
    // 61 s is what the accessible name reads out as 1:01 after the title.
    model->setElapsed(61);
    sidebar.gate()->flush();
    EXPECT_TRUE(shows(sidebar.status()));
    EXPECT_EQ(sidebar.status()->title(), QStringLiteral("Paused"));
    EXPECT_EQ(sidebar.status()->accessibleName(), QStringLiteral("Paused, 1:01"));
    model->setPhase(qs::RecordingPhase::saving());
    sidebar.gate()->flush();
    EXPECT_FALSE(shows(sidebar.status()));
    EXPECT_TRUE(shows(sidebar.savingLine()));
}

} // namespace
