#pragma once

#include "design/type_style.h"

#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace qs {

// The highlighter band behind text: a rounded rectangle (radius 3, continuous
// corners) 3 points wider than the text on each side, fraction × height high,
// its bottom 0.08 × height above the text's bottom.
struct BandShape {
    double fraction = 0;

    QRectF rect(const QRectF &in) const;
    QPainterPath path(const QRectF &in) const;
};

// Text in a type step, in ink, with a highlight band behind its lower part.
// Assistive technology reads it as the plain text alone.
class HighlightedText {
public:
    HighlightedText(QString text, TypeStyle style, double band);

    const QString &text() const { return text_; }
    TypeStyle style() const { return style_; }
    double band() const { return band_; }
    const QString &accessibleName() const { return text_; }

    // The text's own box at a type scale (the band may reach 3 points beyond it).
    QSizeF size(double typeScale = kDefaultTypeScale) const;
    // Paints with the text's box at topLeft.
    void paint(QPainter &painter, const QPointF &topLeft, double typeScale = kDefaultTypeScale) const;

private:
    QString text_;
    TypeStyle style_;
    double band_;
};

} // namespace qs
