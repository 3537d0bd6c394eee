/*
 * Checks how the scrubber turns a point on its track into a time and a time into drawn rectangles,
 * and how it behaves as an accessible slider. With the fixture's size, x and time are linked by (x
 * - 8) / 200 * duration, held within the track. Presses, drags and accessibility steps must report
 * the new position through positionChanged, while setPosition() must not, so the tests count
 * signals as well as reading the position.
 */
#include "ui/views/scrubber.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using qs::Scrubber;

namespace {

// A 216-wide scrubber has a 200-wide track from x = 8.
struct Fixture {
    // Comes before the spy, which connects to it as soon as it is initialised.
    Scrubber scrubber;
    QSignalSpy moved{&scrubber, &Scrubber::positionChanged};
    explicit Fixture(double duration, double position = 0)
    {
        scrubber.resize(216, 20);
        scrubber.setDuration(duration);
        scrubber.setPosition(position);
    }
    // Needs at least one recorded signal, so callers assert the count first.
    double lastMove() const { return moved.last().at(0).toDouble(); }
};

} // namespace

TEST(Scrubber, PressAndDragMapTheTrackClamped)
{
    struct Case {
        const char *name;
        int x;
        double expected;
    };
    // For example, x = 58 is 50 into the track: 50 / 200 is a quarter, and a quarter of 600 is
    // 150. The points at 0 and 215 are inside the widget but outside the track.
    const Case cases[] = {
        {"track start", 8, 0},      {"middle", 108, 300},  {"track end", 208, 600},
        {"left of the track", 0, 0}, {"right of the track", 215, 600}, {"a quarter", 58, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 42 is none of the expected results, so each press changes the position and must send one
        // signal.
        Fixture f(600, 42);
        QTest::mousePress(&f.scrubber, Qt::LeftButton, {}, QPoint(c.x, 10));
        EXPECT_DOUBLE_EQ(f.scrubber.position(), c.expected);
        ASSERT_EQ(f.moved.size(), 1);
        EXPECT_DOUBLE_EQ(f.lastMove(), c.expected);
        QTest::mouseRelease(&f.scrubber, Qt::LeftButton, {}, QPoint(c.x, 10));
        EXPECT_FALSE(f.scrubber.isDragging());
    }

    // Dragging past either end pins the position there.
    Fixture f(600, 0);
    QTest::mousePress(&f.scrubber, Qt::LeftButton, {}, QPoint(108, 10));
    EXPECT_TRUE(f.scrubber.isDragging());
    // Built by hand to place the pointer outside the widget with the left button still held.
    QMouseEvent beyond(QEvent::MouseMove, QPointF(-50, 10), f.scrubber.mapToGlobal(QPointF(-50, 10)),
                       Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&f.scrubber, &beyond);
    EXPECT_DOUBLE_EQ(f.scrubber.position(), 0);
    QMouseEvent right(QEvent::MouseMove, QPointF(400, 10), f.scrubber.mapToGlobal(QPointF(400, 10)), Qt::NoButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&f.scrubber, &right);
    EXPECT_DOUBLE_EQ(f.scrubber.position(), 600);
    // One for the press at 300, one for the move to 0 and one for the move to 600.
    EXPECT_EQ(f.moved.size(), 3);
}

TEST(Scrubber, SetPositionIsQuietAndMovesTheKnob)
{
    Fixture f(600);
    f.scrubber.setPosition(150);
    EXPECT_EQ(f.moved.size(), 0);
    // 150 of 600 is a quarter, 50 along the track, so the knob's centre is at x = 58 and its
    // 16-wide square starts at 50. The played part runs from 8 to 58.
    EXPECT_EQ(f.scrubber.knobRect(), QRectF(50, 2, 16, 16));
    EXPECT_EQ(f.scrubber.playedRect(), QRectF(8, 7, 50, 6));
    // A position past the end draws at the end but is kept as given.
    f.scrubber.setPosition(900);
    EXPECT_DOUBLE_EQ(f.scrubber.position(), 900);
    EXPECT_EQ(f.scrubber.knobRect().center().x(), 208);
    // Near the start the played part keeps its capsule width.
    f.scrubber.setPosition(1);
    // 1 of 600 would be only a third of a pixel wide; the width never goes below the bar's height
    // of 6.
    EXPECT_EQ(f.scrubber.playedRect().width(), 6);
}

TEST(Scrubber, ChapterMarksCentredOnTheirTimes)
{
    Fixture f(600);
    // 700 and -5 lie outside the duration and get no mark; 0 and 600 are exactly at its ends and
    // do.
    f.scrubber.setChapters({0, 300, 600, 700, -5});
    const QList<QRectF> marks = f.scrubber.chapterMarks();
    ASSERT_EQ(marks.size(), 3);
    // Centred on the track's start at 8, a mark 2 wide begins at 7.
    EXPECT_EQ(marks[0], QRectF(7, 4, 2, 12));
    EXPECT_EQ(marks[1].center().x(), 108);
    EXPECT_EQ(marks[2].center().x(), 208);
    f.scrubber.setChapters({});
    EXPECT_TRUE(f.scrubber.chapterMarks().isEmpty());
}

TEST(Scrubber, ZeroDurationDrawsAtTheStartWithoutMarks)
{
    // Without a duration there is no ratio to work out, so the knob stays at the track's start
    // although the position is 30.
    Fixture f(0, 30);
    f.scrubber.setChapters({0, 10});
    EXPECT_TRUE(f.scrubber.chapterMarks().isEmpty());
    EXPECT_EQ(f.scrubber.knobRect().center().x(), 8);
    EXPECT_EQ(f.scrubber.playedRect(), QRectF(8, 7, 6, 6));
    // Far along the track, yet a share of no duration is still 0.
    QTest::mousePress(&f.scrubber, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_DOUBLE_EQ(f.scrubber.position(), 0);
    // Non-finite values count as 0.
    f.scrubber.setDuration(qQNaN());
    f.scrubber.setPosition(qInf());
    EXPECT_EQ(f.scrubber.duration(), 0);
    EXPECT_EQ(f.scrubber.position(), 0);
}

TEST(Scrubber, AccessibilityStepsTenSecondsClamped)
{
    struct Case {
        double from;
        bool up;
        double expected;
    };
    // Starts near either end show the clamping: 595 + 10 stops at 600, and 4 - 10 stops at 0.
    const Case cases[] = {{100, true, 110}, {595, true, 600}, {100, false, 90}, {4, false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        Fixture f(600, c.from);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&f.scrubber);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Slider);
        EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Playback position"));
        EXPECT_EQ(a->childCount(), 0);
        ASSERT_NE(a->actionInterface(), nullptr);
        a->actionInterface()->doAction(c.up ? QAccessibleActionInterface::increaseAction()
                                            : QAccessibleActionInterface::decreaseAction());
        EXPECT_DOUBLE_EQ(f.scrubber.position(), c.expected);
        // A step counts as a move by the user, so unlike setPosition() it is reported.
        ASSERT_EQ(f.moved.size(), 1);
        EXPECT_DOUBLE_EQ(f.lastMove(), c.expected);
    }
    Fixture f(4000, 1012);
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&f.scrubber);
    // 1012 seconds are 16 minutes and 52 seconds. The 4000 below is 3600 + 6 * 60 + 40, so an hour
    // part appears and the minutes get two digits.
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("16:52"));
    ASSERT_NE(a->valueInterface(), nullptr);
    // Clamped to the duration, whereas setPosition() keeps a value past the end as given.
    a->valueInterface()->setCurrentValue(5000.0);
    EXPECT_DOUBLE_EQ(f.scrubber.position(), 4000);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("1:06:40"));
}
