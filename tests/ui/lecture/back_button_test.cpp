/*
 * Checks that the back button speaks its destination and runs its action once for each way of
 * going back: a click, Ctrl+[ and Alt+Left. Each case builds a real window with the button in a
 * layout and keeps one running count through the whole sequence, so the order of the steps
 * matters. The last steps must leave the count alone.
 */
#include "ui/lecture/back_button.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using qs::BackButton;

TEST(BackButton, NameAndEveryWayBack)
{
    struct Case {
        QString title;
        QString spoken;
    };
    // An empty title still gives the words "Back to " with their trailing space.
    const Case cases[] = {{QStringLiteral("Library"), QStringLiteral("Back to Library")},
                          {QStringLiteral("कक्षाएँ"), QStringLiteral("Back to कक्षाएँ")},
                          {QString(), QStringLiteral("Back to ")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        int runs = 0;
        QWidget window;
        // The window owns the button. The counter is declared before the window because the
        // callback refers to it.
        auto *button = new BackButton(c.title, [&] { ++runs; }, &window);
        (new QVBoxLayout(&window))->addWidget(button);
        window.show();
        window.activateWindow();
        // Shortcuts only fire in an active window, so the keys must wait for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), c.spoken);
        EXPECT_EQ(button->height(), 28);

        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_EQ(runs, 1);
        // The shortcuts work wherever the focus is in the window.
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        EXPECT_EQ(runs, 2);
        QTest::keyClick(&window, Qt::Key_Left, Qt::AltModifier);
        EXPECT_EQ(runs, 3);
        // A corner outside the capsule is not the button.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(runs, 3);
        // A hidden button leaves the keys to whatever is shown.
        button->hide();
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        EXPECT_EQ(runs, 3);
    }
}
