/*
 * Draws a board picture in memory, so that title recognition can be tested on text whose size,
 * place and wording are known beforehand.
 */
#pragma once

#include "design/font_registry.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace notestest {

// A white 1280 × 720 board with a large typed title and smaller writing below it.
inline QImage typedBoard(const QString &title, const QStringList &writing)
{
    qs::FontRegistry::registerAll();
    QImage board(1280, 720, QImage::Format_RGB32);
    board.fill(Qt::white);
    QPainter painter(&board);
    painter.setPen(Qt::black);
    QFont big(QStringLiteral("Inter"));
    big.setPixelSize(96);
    big.setWeight(QFont::DemiBold);
    painter.setFont(big);
    painter.drawText(QPoint(100, 180), title);
    QFont small(QStringLiteral("Inter"));
    small.setPixelSize(36);
    painter.setFont(small);
    for (int i = 0; i < writing.size(); ++i)
        painter.drawText(QPoint(100, 330 + 70 * i), writing[i]);
    // Ended before the return, so that no painter is still active on the image when the caller
    // gets it.
    painter.end();
    return board;
}

} // namespace notestest
