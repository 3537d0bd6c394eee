#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace qs {

// The look every window of the application has: Fusion with the light palette
// of the tokens, the design bundle's fonts registered. Needs the QApplication.
void applyApplicationLook();

// The widget and its children drawn over the window background, ratio pixels
// per point.
QImage widgetPicture(QWidget &widget, double ratio = 1);

// The image as PNG bytes; empty when encoding failed.
QByteArray pngData(const QImage &image);

// Writes data to path through QSaveFile, replacing the file only once the new
// one is whole. The file system's error text on failure, nothing on success.
std::optional<QString> replaceFile(const QString &path, const QByteArray &data);

} // namespace qs
