#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

namespace qs {

// Something to preview: its size and how it paints itself from (0, 0).
struct PreviewContent {
    QSizeF size;
    std::function<void(QPainter &)> paint;
};

// Renders content on the window background, padded on every side and centred
// in a frame that grows to fit it, offscreen. The fonts are registered first.
class ThemePreview {
public:
    ThemePreview(double padding, std::function<PreviewContent()> content);

    // frame: the smallest picture size wanted; it grows to content + padding.
    QImage render(QSizeF frame = {}, double devicePixelRatio = 1) const;
    // Writes render() as a PNG; the file appears whole or not at all.
    void writePng(const QString &path, QSizeF frame = {}, double devicePixelRatio = 1) const;

private:
    double padding_;
    std::function<PreviewContent()> content_;
};

// The design system at a glance: every palette colour with its name and value,
// every type step with a sample, and the shared shapes in their states.
PreviewContent themeSheet();

} // namespace qs
