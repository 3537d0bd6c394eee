/*
 * Checks when WindowVisibility reports its host widget's window as shown or hidden. Each test puts
 * a host in a real window, lets a Recorder append S or H for every callback, and compares the
 * whole string, so that order and duplicates count as well. Activation goes through the window
 * system, which is why the tests wait for it before they compare.
 */
#include "ui/views/window_visibility.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

using namespace qs;

namespace {

struct Recorder {
    // The callbacks capture this, so the recorder must stay in place while a watcher can still
    // call them.
    std::string calls;
    std::function<void()> shown() { return [this] { calls += "S"; }; }
    std::function<void()> hidden() { return [this] { calls += "H"; }; }
};

bool activate(QWidget &window)
{
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

struct TwoWindows {
    QWidget a;
    QWidget b;
    TwoWindows()
    {
        a.setGeometry(0, 0, 200, 200);
        b.setGeometry(300, 0, 200, 200);
        a.show();
        b.show();
    }
};

} // namespace

TEST(WindowVisibility, ActiveWindowGetsOneShownAfterTheEventLoop)
{
    TwoWindows w;
    ASSERT_TRUE(activate(w.a));
    Recorder r;
    auto *host = new QWidget(&w.a);
    new WindowVisibility(host, r.shown(), r.hidden());
    EXPECT_EQ(r.calls, "");
    // Even a zero wait processes pending events, which is what delivers the first S; before it the
    // string is still empty.
    QTest::qWait(0);
    EXPECT_EQ(r.calls, "S");
    QTest::qWait(10);
    EXPECT_EQ(r.calls, "S");
}

TEST(WindowVisibility, InactiveThenActivatedThenDeactivatedThenDetached)
{
    TwoWindows w;
    ASSERT_TRUE(activate(w.b));
    Recorder r;
    auto *host = new QWidget(&w.a);
    new WindowVisibility(host, r.shown(), r.hidden());
    QTest::qWait(0);
    EXPECT_EQ(r.calls, "");
    ASSERT_TRUE(activate(w.a));
    EXPECT_EQ(r.calls, "S");
    ASSERT_TRUE(activate(w.b));
    EXPECT_EQ(r.calls, "SH");
    ASSERT_TRUE(activate(w.a));
    EXPECT_EQ(r.calls, "SHS");

    // Detaching from the active window counts as a hide. The host now has no parent to delete it,
    // so the test does that itself at the end.
    host->setParent(nullptr);
    EXPECT_EQ(r.calls, "SHSH");
    ASSERT_TRUE(activate(w.b));
    ASSERT_TRUE(activate(w.a));
    EXPECT_EQ(r.calls, "SHSH");
    delete host;
}

TEST(WindowVisibility, MovedToAnotherWindowForgetsTheOldOne)
{
    TwoWindows w;
    ASSERT_TRUE(activate(w.a));
    Recorder r;
    auto *host = new QWidget(&w.a);
    auto *watcher = new WindowVisibility(host, r.shown(), r.hidden());
    QTest::qWait(0);
    EXPECT_EQ(r.calls, "S");
    host->setParent(&w.b);
    EXPECT_EQ(watcher->watchedWindow(), &w.b);
    EXPECT_EQ(r.calls, "S"); // no hidden for the old window
    ASSERT_TRUE(activate(w.b));
    EXPECT_EQ(r.calls, "SS");
    ASSERT_TRUE(activate(w.a));
    EXPECT_EQ(r.calls, "SSH");
    // Moved while the new window is active: one posted shown, none if moved on at once.
    host->setParent(&w.a);
    host->setParent(&w.b);
    QTest::qWait(0);
    EXPECT_EQ(r.calls, "SSH");
}

TEST(WindowVisibility, PopupCountsShowAndHide)
{
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(100, 100);
    Recorder r;
    auto *host = new QWidget(&popup);
    new WindowVisibility(host, r.shown(), r.hidden());
    // The popup is never activated here: showing and hiding it is enough.
    popup.show();
    QTest::qWait(0);
    EXPECT_EQ(r.calls, "S");
    popup.hide();
    EXPECT_EQ(r.calls, "SH");
}
