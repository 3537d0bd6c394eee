/*
 * Checks the permission row in each of its three states, from the static table of looks to the
 * built widget. Status decides the symbol, colour, word and whether the button shows, and the row
 * must follow when the status changes later. Layout is tested by giving the row a width, asking
 * for the matching height and comparing child geometry after the resize. The button's callback is
 * counted to prove that one click runs it once.
 */
#include "ui/kit/permission_row.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

using namespace qs;

namespace {

const QString kReason = QStringLiteral("So your voice becomes captions, notes and reels.");

} // namespace

TEST(PermissionRow, StatusTableAndLabel)
{
    struct Case {
        PermissionRow::Status status;
        Symbol symbol;
        ColorToken color;
        QString word;
        bool button;
    };
    const Case cases[] = {
        {PermissionRow::Status::granted, Symbol::checkmarkCircleFill, ColorToken::success, "Allowed", false},
        {PermissionRow::Status::notGranted, Symbol::xmarkCircleFill, ColorToken::danger, "Not allowed", true},
        {PermissionRow::Status::unknown, Symbol::questionmarkCircleFill, ColorToken::muted, "Not asked yet", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        const PermissionRow::StatusLook look = PermissionRow::look(c.status);
        EXPECT_EQ(look.symbol, c.symbol);
        EXPECT_EQ(look.color, c.color);
        EXPECT_EQ(look.word, c.word);
        EXPECT_EQ(look.showsButton, c.button);

        PermissionRow row(QStringLiteral("Microphone"), kReason, Symbol::mic, c.status, QStringLiteral("Allow"), [] {});
        // The row's height depends on its width, so the width is chosen first and the height asked
        // for it.
        row.resize(700, row.heightForWidth(700));
        // The row is never shown here, so isVisible would be false in every case. isHidden tells
        // whether the button itself was hidden.
        EXPECT_EQ(!row.actionButton()->isHidden(), c.button);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&row);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Microphone. ") + kReason + QStringLiteral(". ") + c.word);
    }
}

TEST(PermissionRow, ButtonCallsOpenSettingsOnce)
{
    // Must outlive the row, whose callback holds a reference to it.
    int opened = 0;
    PermissionRow row(QStringLiteral("Microphone"), kReason, Symbol::mic, PermissionRow::Status::notGranted,
                      QStringLiteral("Open Settings"), [&opened] { ++opened; });
    row.resize(700, row.heightForWidth(700));
    row.show();
    SecondaryButton *button = row.actionButton();
    EXPECT_EQ(button->text(), QStringLiteral("Open Settings"));
    EXPECT_EQ(button->controlSize(), ControlSize::small);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(opened, 1);

    row.setStatus(PermissionRow::Status::granted);
    EXPECT_TRUE(row.actionButton()->isHidden());
    // The freed room goes to the texts.
    PermissionRow withButton(QStringLiteral("Microphone"), kReason, Symbol::mic, PermissionRow::Status::notGranted,
                             QStringLiteral("Open Settings"), [] {});
    withButton.resize(700, withButton.heightForWidth(700));
    withButton.show();
    // Both rows are now 700 wide with the same texts, so only the missing button can make this
    // reason label wider.
    row.resize(700, row.heightForWidth(700));
    EXPECT_GT(row.reasonLabel()->width(), withButton.reasonLabel()->width());
}

TEST(PermissionRow, LongReasonGrowsTheRowAndKeepsTheGap)
{
    const QString reason = QStringLiteral(
        "So Quillstead can follow your pen and zoom where you write. It never records which keys you press.");
    PermissionRow row(QStringLiteral("Input Monitoring"), reason, Symbol::pencilTip, PermissionRow::Status::unknown,
                      QStringLiteral("Allow"), [] {});
    const int wide = row.heightForWidth(1200);
    const int narrow = row.heightForWidth(460);
    // At 1200 the long reason adds no height, which gives 72. At 460 it wraps and the row has to
    // grow.
    EXPECT_EQ(wide, 40 + 32);
    EXPECT_GT(narrow, wide);
    row.resize(460, narrow);
    row.show();
    // At least 12 points between the texts and the status, and the button
    // centred on the row's middle.
    const QRect button = row.actionButton()->geometry();
    EXPECT_GE(button.left() - row.reasonLabel()->geometry().right(), 12);
    // The tolerance takes up integer rounding: a button 28 tall in a row of 100 covers 36 to 63,
    // so its centre is given as 49 against 50.0.
    EXPECT_NEAR(button.center().y(), narrow / 2.0, 1);
}
