#include "ui/library/lazy_grid.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>


#include <memory>

namespace {

class Cell : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return {200, 100}; }
};

// One column of 100-point cells, 20 apart, in a 400-point view: a row every 120 points.
struct Grid {
    QScrollArea area;
    qs::LazyGrid *grid;
    QStringList prepared;

    Grid()
    {
        area.resize(300, 400);
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidgetResizable(true);
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        column->setContentsMargins(0, 0, 0, 0);
        grid = new qs::LazyGrid({248, std::nullopt, 24, 20, true},
                                [](const QString &, QWidget *parent) { return new Cell(parent); },
                                inner);
        grid->setPrepare([this](QWidget *cell) { prepared << grid->cells().key(cell); });
        column->addWidget(grid);
        area.setWidget(inner);
        grid->setScrollArea(&area);
        QStringList keys;
        for (int i = 0; i < 100; ++i)
            keys << QString::number(i);
        grid->setKeys(keys);
        area.show();
    }
    QStringList made() const
    {
        QStringList keys;
        for (const QString &key : grid->keys())
            if (grid->cell(key))
                keys << key;
        return keys;
    }
};

QStringList range(int first, int last)
{
    QStringList keys;
    for (int i = first; i <= last; ++i)
        keys << QString::number(i);
    return keys;
}

TEST(LazyGrid, RowsThatShowAreMadeAtOnceAndTheNearOnesOneATurn)
{
    Grid g;
    // Rows 0 to 4 reach into the 400-point view (the fourth ends at 460).
    EXPECT_EQ(g.made(), range(0, 4));
    EXPECT_TRUE(g.prepared.isEmpty());
    QCoreApplication::sendPostedEvents();
    // One turn, one cell: the nearest below.
    EXPECT_EQ(g.made(), range(0, 5));
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::sendPostedEvents();
    // Up to one view below: rows 5 to 7 (row 7 starts at 840 < 800 + 120).
    EXPECT_EQ(g.made(), range(0, 7));
    EXPECT_EQ(g.prepared, range(5, 7));
}

TEST(LazyGrid, AJumpMakesTheRowsThatShowBeforeAnyTurnAndDropsTheFarOnes)
{
    Grid g;
    for (int turn = 0; turn < 10; ++turn)
        QCoreApplication::sendPostedEvents();
    g.area.verticalScrollBar()->setValue(120 * 50);
    // Rows 50 to 54 show at once; the first cell stays for the row height; the rest is gone.
    EXPECT_EQ(g.made(), QStringList{QStringLiteral("0")} + range(50, 54));
    g.prepared.clear();
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::sendPostedEvents();
    // Nearest first, below before above when as near; one view each way.
    EXPECT_EQ(g.made(), QStringList{QStringLiteral("0")} + range(46, 57));
    EXPECT_EQ(g.prepared.mid(0, 2), (QStringList{QStringLiteral("55"), QStringLiteral("49")}));
}

} // namespace
