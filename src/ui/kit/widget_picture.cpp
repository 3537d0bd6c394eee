/*
 * Sets up the application's look, draws a widget into an image, encodes an image as PNG and writes
 * bytes to a file. The image from widgetPicture can go to pngData, and its bytes to replaceFile.
 * Failure shows as a null image, then as empty bytes, while replaceFile returns an error text.
 */
#include "ui/kit/widget_picture.h"

#include "design/font_registry.h"
#include "design/shape.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QPalette>
#include <QSaveFile>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>

namespace qs {

void applyApplicationLook()
{
    FontRegistry::registerAll();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::palette();
    applyWindowBackground(palette);
    QApplication::setPalette(palette);
}

QImage widgetPicture(QWidget &widget, double ratio)
{
    const QSize size = widget.size();
    // Rounded up so that a partial pixel is kept: 101 points at ratio 1.5 give 152 pixels.
    QImage image(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    // DrawChildren leaves out the widget's own window background, so it is painted here first.
    paintWindowBackground(painter, QRectF(QPointF(0, 0), size));
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

QByteArray pngData(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return data;
}

std::optional<QString> replaceFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(data) != data.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace qs
