#include "sheet.h"

#include "ui/kit/board_art.h"

namespace qsdev {
namespace {

using namespace qs;

QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

std::unique_ptr<QWidget> boardSketchesSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Board sketches"), 1400);
    page->addSection(QStringLiteral("320 × 200"));
    for (bool pen : {false, true}) {
        QList<QWidget *> rows[3];
        for (BoardSketch sketch : kAllBoardSketches)
            rows[int(sketch) / 3] << sized(new BoardThumbnail(sketch, pen, 0.5), 320, 200);
        page->addRow(pen ? QStringLiteral("with pen") : QStringLiteral("no pen"), rows[0]);
        page->addRow(QString(), rows[1]);
        page->addRow(QString(), rows[2]);
    }
    page->addSection(QStringLiteral("160 × 100"));
    for (bool pen : {false, true}) {
        QList<QWidget *> row;
        for (BoardSketch sketch : kAllBoardSketches)
            row << sized(new BoardThumbnail(sketch, pen, 0.5), 160, 100);
        page->addRow(pen ? QStringLiteral("with pen") : QStringLiteral("no pen"), row);
    }
    page->addSection(QStringLiteral("Wide and tall views"));
    page->addRow(QStringLiteral("wide 480 × 150"), {sized(new BoardThumbnail(BoardSketch::sqlJoin, true, 0.5), 480, 150)});
    QList<QWidget *> tall;
    for (double anchor : {0.0, 0.4, 1.0})
        tall << sized(new BoardThumbnail(BoardSketch::triangle, false, anchor), 140, 240);
    page->addRow(QStringLiteral("tall, anchor 0, 0.4, 1"), tall);
    QList<QWidget *> reels;
    for (double focus : {0.0, 0.5, 1.0})
        reels << sized(new ReelBoard(BoardSketch::recursionTree, focus, 1.3), 135, 240);
    reels << sized(new ReelBoard(BoardSketch::chemistry, 0.7, 1.0), 135, 240);
    page->addRow(QStringLiteral("ReelBoard focus 0, 0.5, 1 (zoom 1.3); zoom 1"), reels);
    return page;
}

std::unique_ptr<QWidget> brandSheet()
{
    auto page = std::make_unique<SheetPage>(QStringLiteral("Brand mark and wordmark"), 1200);
    page->addSection(QStringLiteral("Brand mark"));
    QList<QWidget *> small;
    for (double size : {16.0, 24.0, 32.0, 48.0, 64.0, 128.0})
        small << new BrandMark(size);
    page->addRow(QStringLiteral("16 to 128"), small);
    page->addRow(QStringLiteral("256, 512"), {new BrandMark(256), new BrandMark(512)});
    page->addSection(QStringLiteral("Wordmark"));
    page->addRow(QStringLiteral("14, 20, 32, 48"), {new Wordmark(14), new Wordmark(20), new Wordmark(32), new Wordmark(48)});
    return page;
}

SheetRegistration boardSketches{{QStringLiteral("board-sketches"),
                                 QStringLiteral("board sketches at two sizes, tall views and reel crops"),
                                 boardSketchesSheet}};
SheetRegistration brand{{QStringLiteral("brand"), QStringLiteral("the brand mark from 16 to 512, the wordmark"),
                         brandSheet}};

} // namespace
} // namespace qsdev
