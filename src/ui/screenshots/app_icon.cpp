/*
 * Draws the application icon as vector shapes and exports it as an icon set. One painting function
 * serves both the widget and the image files, so they show the same artwork at different scales.
 * The export goes through a fixed list of sizes, renders and writes each as PNG, collects an index
 * entry for each, and writes the index last.
 */
#include "ui/screenshots/app_icon.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "platform/json.h"
#include "platform/qs_error.h"
#include "ui/kit/board_art.h"
#include "ui/kit/widget_picture.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>

namespace qs {
namespace {

QRectF scaled(double x, double y, double w, double h, double u)
{
    return QRectF(x * u, y * u, w * u, h * u);
}

QPen inkPen(double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join)
{
    // Raises the miter limit from Qt's default of 2, so sharper mitred corners keep their points
    // instead of being cut off.
    QPen pen(nsColor(ColorToken::ink), width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

void paintAppIcon(QPainter &painter, double width)
{
    // One design unit in painter units: a width of 128 gives 0.125, so the tile starts at 12.5 and
    // is 103 wide. Stroke widths and radii are multiplied by it too, which keeps the proportions
    // at every size.
    const double u = width / 1024;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    const QPainterPath tile = roundedRectPath(scaled(100, 100, 824, 824, u), 185 * u, CornerStyle::continuous);
    painter.fillPath(tile, nsColor(ColorToken::background));
    painter.strokePath(tile, inkPen(18 * u, Qt::FlatCap, Qt::MiterJoin));

    const QRectF board = scaled(230, 330, 520, 420, u);
    const QPainterPath boardPath = roundedRectPath(board, 70 * u, CornerStyle::continuous);
    // The shadow is the board's own path moved 26 units right and down. It must be filled before
    // the board, which then covers all but the lower and right edges.
    painter.fillPath(boardPath.translated(26 * u, 26 * u), nsColor(ColorToken::ink));
    painter.fillPath(boardPath, nsColor(ColorToken::accent));
    painter.strokePath(boardPath, inkPen(26 * u, Qt::FlatCap, Qt::MiterJoin));

    QPainterPath chalk(QPointF(320 * u, 600 * u));
    chalk.cubicTo(QPointF(420 * u, 470 * u), QPointF(500 * u, 680 * u), QPointF(640 * u, 520 * u));
    painter.strokePath(chalk, inkPen(40 * u, Qt::RoundCap, Qt::MiterJoin));

    // The point (735, 330) lies 15 units left of the corner of the board's rectangle at (750,
    // 330). The spark is painted last to overlap the board and its outline.
    QPainterPath spark = BrandArt::sparkPath(QPointF(735 * u, 330 * u), 150 * u);
    // Winding fill also paints areas where parts of the path running the same way overlap; the
    // default odd-even rule would leave holes there.
    spark.setFillRule(Qt::WindingFill);
    painter.fillPath(spark, nsColor(ColorToken::highlight));
    painter.strokePath(spark, inkPen(22 * u, Qt::FlatCap, Qt::RoundJoin));
    painter.restore();
}

AppIconArtwork::AppIconArtwork(QWidget *parent) : QWidget(parent) {}

void AppIconArtwork::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintAppIcon(painter, width());
}

namespace AppIconRenderer {

QString IconImage::fileName() const
{
    return QStringLiteral("icon_%1x%1%2.png").arg(points).arg(scale == 2 ? QStringLiteral("@2x") : QString());
}

const QList<IconImage> &iconImages()
{
    static const QList<IconImage> images = [] {
        QList<IconImage> list;
        for (int points : {16, 32, 128, 256, 512})
            for (int scale : {1, 2})
                list.append({points, scale});
        return list;
    }();
    return images;
}

QImage iconImage(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A side of zero or less, or a failed allocation, gives a null image, and there is nothing to
    // paint on.
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintAppIcon(painter, pixels);
    painter.end();
    return image;
}

void writeIconSet(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    QJsonArray images;
    for (const IconImage &image : iconImages()) {
        const QByteArray png = pngData(iconImage(image.pixels()));
        if (!png.isEmpty())
            replaceFile(dir.filePath(image.fileName()), png);
        // "size" is in points and "scale" is the factor: 16 points at 2x names a file of 32
        // pixels. The entry is added even when no PNG was made.
        images.append(QJsonObject{
            {QStringLiteral("filename"), image.fileName()},
            {QStringLiteral("idiom"), QStringLiteral("mac")},
            {QStringLiteral("scale"), QStringLiteral("%1x").arg(image.scale)},
            {QStringLiteral("size"), QStringLiteral("%1x%1").arg(image.points)},
        });
    }
    const QJsonObject contents{
        {QStringLiteral("images"), images},
        {QStringLiteral("info"),
         QJsonObject{{QStringLiteral("author"), QStringLiteral("xcode")}, {QStringLiteral("version"), 1}}},
    };
    try {
        json::writeObjectFile(dir.filePath(QStringLiteral("Contents.json")), contents, json::Style::Pretty);
    } catch (const QsError &) {
        // The icon set reports nothing; a missing index shows by itself.
    }
}

} // namespace AppIconRenderer

} // namespace qs
