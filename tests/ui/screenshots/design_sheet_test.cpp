/*
 * Checks the design sheet as a working widget: the order and grid of its swatches, the controls
 * that change the sheet's own state, and the height it asks for at a given width. Two tests lay it
 * out 1100 wide and take the height from heightForWidth, the last one then measuring the children
 * against it. Each test builds its own sheet, so no state passes between them.
 */
#include "ui/screenshots/design_system_sheet.h"

#include "ui/kit/ink_text_field.h"
#include "ui/kit/ink_toggle.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/segmented_pills.h"
#include "ui/views/script_toggle.h"

#include <QApplication>
#include <QGridLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace qs;

TEST(DesignSystemSheet, ShowsTenSwatchesInTwoRowsInTokenOrder)
{
    const QList<ColorToken> expected{ColorToken::background, ColorToken::surface, ColorToken::ink,
                                     ColorToken::muted,      ColorToken::line,    ColorToken::accent,
                                     ColorToken::highlight,  ColorToken::success, ColorToken::danger,
                                     ColorToken::onAccent};
    EXPECT_EQ(DesignSystemSheet::swatchTokens(), expected);
    DesignSystemSheet sheet;
    const QGridLayout *grid = sheet.findChild<QGridLayout *>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->columnCount(), 6);
    EXPECT_EQ(grid->count(), 10);
    int row = -1, column = -1, span = 0;
    // Item 9 is the last swatch. With six to a row, 9 = 1 * 6 + 3 puts it in row 1, column 3. Both
    // spans go into one variable because neither is checked.
    grid->getItemPosition(9, &row, &column, &span, &span);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 3);
}

TEST(DesignSystemSheet, ItsControlsWorkOnTheSheetsOwnState)
{
    auto sheet = std::make_unique<DesignSystemSheet>();
    sheet->setFixedWidth(1100);
    sheet->resize(1100, sheet->heightForWidth(1100));
    sheet->show();
    EXPECT_EQ(sheet->script(), CaptionScript::hinglish);
    EXPECT_TRUE(sheet->toggle());
    EXPECT_TRUE(sheet->fillersSwitch()->isChecked());

    // Emits the pills' signal directly, so this covers the way from the pills to the sheet's state
    // and not where a click lands.
    emit sheet->scriptToggle()->pills()->optionClicked(1);
    EXPECT_EQ(sheet->script(), CaptionScript::hindi);
    sheet->fillersSwitch()->click();
    EXPECT_FALSE(sheet->toggle());

    // Typing into the title field changes nothing.
    auto *field = sheet->findChild<InkTextField *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Lecture title"));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("abc"));
    EXPECT_TRUE(field->text().isEmpty());

    // A new sheet starts over.
    DesignSystemSheet fresh;
    // Built while the first sheet still holds its changed values, so state shared between sheets
    // would show here.
    EXPECT_EQ(fresh.script(), CaptionScript::hinglish);
    EXPECT_TRUE(fresh.toggle());

    const auto *hint = sheet->findChild<KeyboardShortcutHint *>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->keys(), (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("R")}));
}

TEST(DesignSystemSheet, ItsFittedHeightHoldsEveryComponent)
{
    DesignSystemSheet sheet;
    ASSERT_TRUE(sheet.hasHeightForWidth());
    const int height = sheet.heightForWidth(1100);
    // The sheet is laid out as if shown, without a window appearing on the display.
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.setFixedSize(1100, height);
    sheet.show();
    // Runs layout requests still in the event queue before geometries are read.
    QApplication::processEvents();
    const QRect page(QPoint(0, 0), sheet.size());
    int lowest = 0;
    // Direct children only: geometry() is relative to the parent, so deeper widgets could not be
    // compared with the page.
    for (QWidget *child : sheet.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(child->metaObject()->className());
        EXPECT_TRUE(page.contains(child->geometry())) << child->geometry().bottom() << " in " << height;
        if (child->hasHeightForWidth()) {
            // A component that wraps needs the height for the width it really got; with less, its
            // last lines would be cut.
            EXPECT_GE(child->height(), child->heightForWidth(child->width()));
        }
        lowest = std::max(lowest, child->geometry().bottom());
    }
    // The page ends with its 32-point margin below the last component.
    EXPECT_EQ(lowest + 1 + 32, height);
}

} // namespace
