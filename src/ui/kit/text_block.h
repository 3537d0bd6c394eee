#pragma once

#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;
class QColor;

namespace qs {

// Plain text laid out in a font, wrapped at word boundaries (inside a word only
// when one word is wider than the line), each line aligned as asked.
class TextBlock {
public:
    enum class Wrap { wrap, singleLine };

    TextBlock() = default;
    TextBlock(QString text, QFont font, Qt::Alignment alignment = Qt::AlignLeft, Wrap wrap = Wrap::wrap);

    const QString &text() const { return text_; }
    const QFont &font() const { return font_; }

    // The width of the longest line when nothing wraps.
    double idealWidth() const;
    // The height of the text laid out within width.
    double heightForWidth(double width) const;
    int lineCount(double width) const;
    // From the top of the block to the first line's baseline.
    double firstBaseline() const;
    // Draws the text within width from topLeft; a single-line block wider than
    // width is elided on a user-perceived character.
    void paint(QPainter &painter, const QPointF &topLeft, double width, const QColor &color) const;

private:
    QString text_;
    QFont font_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Wrap wrap_ = Wrap::wrap;
};

} // namespace qs
