/*
 * Checks the source picker and the microphone menu against an AppModel from the fixture. The tests
 * put lists into the model, flush the widget's gate and read the rows or texts, then click a row
 * or trigger an action and check the selection that reaches the model. What is shown and what is
 * stored can differ: a fallback source appears in the picker without replacing the stored
 * identifier.
 */
#include "recording_fixture.h"

#include "ui/recording/microphone_menu.h"
#include "ui/recording/source_picker.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace qs;
using recordingtest::display;
using recordingtest::RecordingFixture;
using recordingtest::window;

TEST(SourcePicker, ListHeightGrowsBy50UpTo208)
{
    // The height is 8 plus 50 for each source, with a cap of 208. Three sources give 158 and four
    // give exactly 208; seven would give 358 and are cut to 208.
    const struct {
        int sources;
        int height;
    } cases[] = {{0, 8}, {1, 58}, {3, 158}, {4, 208}, {7, 208}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sources);
        EXPECT_EQ(SourcePickerPresenter::listHeight(c.sources), c.height);

        // A new fixture for each row keeps the model, settings and folded state of one case out of
        // the next.
        RecordingFixture f;
        auto model = f.make(false);
        QList<CaptureSourceInfo> sources;
        for (int i = 0; i < c.sources; ++i)
            sources << display(i + 1);
        model->setSources(sources);
        SourcePicker picker(*model);
        picker.gate()->flush();
        EXPECT_EQ(picker.listHeight(), 0) << "starts folded";
        recordingtest::click(picker.header());
        EXPECT_TRUE(picker.isUnfolded());
        EXPECT_EQ(picker.listHeight(), c.height);
        // The cap limits only the height: with seven sources all seven rows still exist.
        EXPECT_EQ(int(picker.rows().size()), c.sources);
        EXPECT_EQ(picker.header()->state().trailing, std::optional<Symbol>(Symbol::chevronUp));
    }
}

TEST(SourcePicker, RowsShowKindAndNoSourceTexts)
{
    // Without a source the header falls back to the display symbol and uses its detail line to say
    // what to do.
    const struct {
        std::optional<CaptureSourceInfo> source;
        Symbol symbol;
        const char *name;
        const char *detail;
    } cases[] = {
        {display(1, "Built-in"), Symbol::display, "Built-in", "1920 × 1080"},
        {window(7, "Board"), Symbol::macwindow, "Board", "Browser window"},
        {std::nullopt, Symbol::display, "No screen found", "Allow Screen Recording first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the unfolded state; false gives the chevron that points down.
        const SourceRowState row = SourcePickerPresenter::header(c.source, false);
        EXPECT_EQ(row.kindSymbol(), c.symbol);
        EXPECT_EQ(row.name(), QString::fromUtf8(c.name));
        EXPECT_EQ(row.detail(), QString::fromUtf8(c.detail));
        EXPECT_EQ(row.trailing, std::optional<Symbol>(Symbol::chevronDown));
        EXPECT_FALSE(row.selected);
    }
    EXPECT_EQ(SourcePickerPresenter::headerLabel(std::nullopt), "Recording source: none");
    EXPECT_EQ(SourcePickerPresenter::headerLabel(display(1, "Built-in")), "Recording source: Built-in");
}

// A stored source that is gone: the first is shown and checked, and the stored
// identifier stays until the teacher picks a row.
TEST(SourcePicker, VanishedStoredSourceShowsTheFirstChecked)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setSources({display(1), display(2), window(9)});
    // No source in the list has this identifier, which makes it a stored choice that has vanished.
    model->setSelectedSourceID(QStringLiteral("display:77"));
    SourcePicker picker(*model);
    picker.setUnfolded(true);
    picker.gate()->flush();

    EXPECT_EQ(picker.header()->state().source, std::optional<CaptureSourceInfo>(display(1)));
    ASSERT_EQ(picker.rows().size(), 3u);
    EXPECT_TRUE(picker.rows()[0]->state().selected);
    EXPECT_FALSE(picker.rows()[1]->state().selected);
    EXPECT_FALSE(picker.rows()[2]->state().selected);
    EXPECT_EQ(model->selectedSourceID(), std::optional<QString>("display:77"));

    // A click on a row does two things: it stores the row's identifier in the model and folds the
    // list.
    recordingtest::click(picker.rows()[2]);
    EXPECT_EQ(model->selectedSourceID(), std::optional<QString>("window:9"));
    EXPECT_FALSE(picker.isUnfolded());
    picker.gate()->flush();
    EXPECT_EQ(picker.header()->state().source, std::optional<CaptureSourceInfo>(window(9)));
    EXPECT_TRUE(picker.rows()[2]->state().selected);
    EXPECT_FALSE(picker.rows()[0]->state().selected);
}

TEST(SourcePicker, NewListReplacesTheRows)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setSources({display(1)});
    SourcePicker picker(*model);
    picker.setUnfolded(true);
    picker.gate()->flush();
    EXPECT_EQ(picker.listHeight(), 58);
    // The list is still unfolded, so its height has to follow the new count, from 58 to 158.
    model->setSources({display(1), display(2), display(3)});
    picker.gate()->flush();
    EXPECT_EQ(picker.rows().size(), 3u);
    EXPECT_EQ(picker.listHeight(), 158);
    model->setSources({});
    picker.gate()->flush();
    EXPECT_TRUE(picker.rows().empty());
    EXPECT_EQ(picker.header()->state().name(), "No screen found");
}

TEST(MicrophoneMenu, NoMicrophoneOffersNothing)
{
    RecordingFixture f;
    auto model = f.make(true);
    model->setMicrophones({});
    MicrophoneMenu menu(*model);
    menu.gate()->flush();
    EXPECT_EQ(menu.text(), "No microphone");
    EXPECT_TRUE(menu.choices()->actions().isEmpty());
}

// The choice goes through the app model, which restarts the meter only while
// the panel's timer runs.
TEST(MicrophoneMenu, ChoosingRestartsTheMeterOnlyWhileThePanelIsOpen)
{
    RecordingFixture f;
    auto model = f.make(true);
    // No microphone is chosen and the fixture names no default, so the menu shows the first entry.
    model->setMicrophones({{"usb", "USB & Desk mic"}, {"built-in", "Built-in"}});
    MicrophoneMenu menu(*model);
    menu.gate()->flush();
    EXPECT_EQ(menu.text(), "USB & Desk mic");
    const QList<QAction *> actions = menu.choices()->actions();
    ASSERT_EQ(actions.size(), 2);
    // Qt takes a single & in an action's text as the mark for a shortcut letter, so it has to be
    // doubled there to appear as one.
    EXPECT_EQ(actions[0]->text(), "USB && Desk mic");

    actions[1]->trigger();
    EXPECT_EQ(model->selectedMicID(), std::optional<QString>("built-in"));
    EXPECT_TRUE(f.meter->starts.empty()) << "the panel is closed";
    menu.gate()->flush();
    EXPECT_EQ(menu.text(), "Built-in");

    model->panelDidOpen();
    // Opening the panel may start the meter by itself, so the test counts from here and expects
    // exactly one more start.
    const size_t before = f.meter->starts.size();
    actions[0]->trigger();
    ASSERT_EQ(f.meter->starts.size(), before + 1);
    EXPECT_EQ(f.meter->starts.back(), std::optional<QString>("usb"));
    // Ends what panelDidOpen began, before the model is destroyed.
    model->panelDidClose();
}
