#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QPainter;

namespace qs {

// The application's icon, drawn on a 1024-unit square scaled to width: a
// cream tile with an ink outline, an orange board with its hard shadow and a
// chalk stroke, and the spark at the board's top-right corner.
void paintAppIcon(QPainter &painter, double width);

// The icon filling the widget (its width sets the scale).
class AppIconArtwork : public QWidget {
    Q_OBJECT
public:
    explicit AppIconArtwork(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(128, 128); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

namespace AppIconRenderer {

// One image of the icon set.
struct IconImage {
    int points;
    int scale;
    QString fileName() const; // "icon_16x16.png", "icon_16x16@2x.png", …
    int pixels() const { return points * scale; }
};

// The ten images: 16, 32, 128, 256 and 512 points, each at scale 1 and 2.
const QList<IconImage> &iconImages();

// The icon on a transparent square image of side pixels.
QImage iconImage(int pixels);

// Writes the ten PNG files and "Contents.json" into folder, making it when
// needed and replacing what is there. Reports nothing: an image that cannot
// be written is skipped, and the index lists all ten all the same.
void writeIconSet(const QString &folder);

} // namespace AppIconRenderer

} // namespace qs
