#pragma once

#include "design/color_token.h"

#include <QFont>
#include <QWidget>

class QPainter;

namespace qs {

// Digits drawn in cells as wide as the font's widest digit, so a running time
// does not shift as it counts; other characters keep their own advance.
namespace TabularDigits {
double cellWidth(const QFont &font);
double width(const QString &text, const QFont &font);
// Draws text with its first baseline at origin's y, starting at origin's x.
void paint(QPainter &painter, const QString &text, const QFont &font, const QPointF &origin, const QColor &color);
} // namespace TabularDigits

// One line of text with tabular digits, at least minimumTextWidth wide, its
// text aligned left or centred in that room.
class TabularLabel : public QWidget {
    Q_OBJECT
public:
    TabularLabel(const QString &text, QFont font, ColorToken color, double minimumTextWidth = 0,
                 Qt::Alignment alignment = Qt::AlignLeft, QWidget *parent = nullptr);

    const QString &text() const { return text_; }
    // Sets the text only when it differs.
    void setText(const QString &text);
    const QFont &textFont() const { return font_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    QFont font_;
    ColorToken color_;
    double minimumTextWidth_;
    Qt::Alignment alignment_;
};

} // namespace qs
