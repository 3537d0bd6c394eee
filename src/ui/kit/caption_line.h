#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QPainter;

namespace qs {

// A word or phrase filled in one colour with an outline around every glyph:
// 16 copies in the outline colour round a circle, the fill on top.
namespace OutlinedText {
// Whether any code point lies in U+0900–097F.
bool hasDevanagari(const QString &text);
// "NotoSansDevanagari-SemiBold" at 0.95 × size for Devanagari text, else
// "BricolageGrotesque-ExtraBold" at size; neither follows the type scale.
QFont font(const QString &text, double size);
// max(0.055 × size, 1).
double outlineRadius(double size);
// The text's glyphs as one path with its baseline at y 0, cached.
QPainterPath glyphPath(const QString &text, double size);
// Advance by line height of the text in its font.
QSizeF measure(const QString &text, double size);
// Draws the text with its top-left at topLeft; a transparent outline draws no copies.
void paint(QPainter &painter, const QString &text, double size, const QPointF &topLeft, const QColor &fill,
           const QColor &outline);
} // namespace OutlinedText

// One caption: centred wrapping outlined words, the current one on a band.
class CaptionLine : public QWidget {
    Q_OBJECT
public:
    // The page of `size` words holding the current word, and its index in it.
    struct Page {
        QStringList words;
        int current = 0;
        friend bool operator==(const Page &, const Page &) = default;
    };
    static Page chunk(const QStringList &words, int current, int size);

    // Each word's box: the current one padded by 0.14 × fontSize across.
    static std::vector<QSizeF> wordSizes(const QStringList &words, int current, double fontSize);
    static double wordSpacing(double fontSize) { return fontSize * 0.28; }
    static double lineSpacing(double fontSize) { return fontSize * 0.18; }
    static double heightFor(const QStringList &words, int current, double fontSize, double width);
    // The caption laid out in rect's width from its top.
    static void paint(QPainter &painter, const QRectF &rect, const QStringList &words, int current, double fontSize);

    CaptionLine(QStringList words, int current, double fontSize, QWidget *parent = nullptr);

    const QStringList &words() const { return words_; }
    int current() const { return current_; }
    double fontSize() const { return fontSize_; }
    void setCaption(const QStringList &words, int current);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList words_;
    int current_;
    double fontSize_;
};

} // namespace qs
