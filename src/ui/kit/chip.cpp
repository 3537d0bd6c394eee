/*
 * Measures and paints a small capsule label, both for the widget itself and for views that draw
 * chips without one. Size hints come from the same static measuring that painting uses for the
 * capsule, so a chip fills exactly the width it asked for. The type scale changes only the text;
 * height, padding, dot and symbol stay fixed.
 */
#include "ui/kit/chip.h"

#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kHeight = 24;
constexpr double kPadding = 10;
constexpr double kSpacing = 5;
constexpr double kDot = 7;
constexpr double kSymbolPoints = 10;
constexpr double kOutline = 1.5;

} // namespace

Chip::ToneColors Chip::toneColors(Tone tone)
{
    switch (tone) {
    case Tone::neutral: return {ColorToken::ink, ColorToken::surface, ColorToken::ink, kOutline};
    case Tone::highlight: return {ColorToken::onHighlight, ColorToken::highlight, ColorToken::onHighlight, kOutline};
    case Tone::accent: return {ColorToken::onAccent, ColorToken::accent, ColorToken::onHighlight, kOutline};
    // Leaves the switch for the return below, the one result without an outline colour.
    case Tone::inverted: break;
    }
    return {ColorToken::background, ColorToken::ink, std::nullopt, 0};
}

Chip::Outline Chip::outline(const Content &content)
{
    const ToneColors colors = toneColors(content.tone);
    // This check must come first: value_or evaluates its argument even when a border tint is set,
    // and the inverted tone has no outline colour to dereference. A border tint on an inverted
    // chip is therefore ignored.
    if (content.tone == Tone::inverted)
        return {QColor(Qt::transparent), 0};
    return {content.borderTint.value_or(Palette::of(*colors.outline)), colors.outlineWidth};
}

QColor Chip::symbolColor(const Content &content)
{
    return content.iconTint.value_or(Palette::of(toneColors(content.tone).text));
}

Chip::Chip(Content content, QWidget *parent) : QWidget(parent), content_(std::move(content))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(content_.text);
}

Chip::Chip(const QString &text, std::optional<Symbol> symbol, Tone tone, std::optional<QColor> dot,
           std::optional<QColor> iconTint, std::optional<QColor> borderTint, QWidget *parent)
    : Chip(Content{text, symbol, tone, dot, iconTint, borderTint}, parent)
{
}

void Chip::setContent(const Content &content)
{
    // Equal content returns early, which spares the parent a new layout pass and the chip a
    // repaint.
    if (content == content_)
        return;
    content_ = content;
    setAccessibleName(content_.text);
    updateGeometry();
    update();
}

QFont Chip::textFont() const { return textStyle(TypeStyle::captionSemibold, typeScale(this)); }

namespace {

QFont chipFont(double scale) { return textStyle(TypeStyle::captionSemibold, scale); }

// Centres the font's full line height in the capsule. With height 15 and ascent 12 the baseline
// lies at (24 - 15) / 2 + 12 = 16.5.
double chipBaseline(const QFont &font)
{
    const QFontMetricsF metrics(font);
    return (kHeight - metrics.height()) / 2 + metrics.ascent();
}

} // namespace

// Adds up the same parts that paint() steps through, so a change to one must be made in both. Text
// 40 wide with a dot and no symbol gives 40 + 7 + 5 + 2 × 10 = 72.
QSizeF Chip::measure(const Content &content, double scale)
{
    double width = QFontMetricsF(chipFont(scale)).horizontalAdvance(content.text);
    if (content.symbol)
        width += symbolSide(kSymbolPoints) + kSpacing;
    if (content.dot)
        width += kDot + kSpacing;
    return QSizeF(std::ceil(width + 2 * kPadding), kHeight);
}

void Chip::paint(QPainter &painter, const Content &content, const QPointF &topLeft, double scale)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(topLeft);
    const ToneColors colors = toneColors(content.tone);
    const Outline line = outline(content);
    const QRectF capsule(0, 0, measure(content, scale).width(), kHeight);
    paintInkBordered(painter, capsule, Palette::of(colors.fill), metrics::Radius::pill, line.width, line.color);

    // The left edge of the next part. It starts at 10, a dot moves it to 22, and absent parts
    // leave no gap.
    double x = kPadding;
    const double middle = kHeight / 2;
    if (content.dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*content.dot);
        painter.drawEllipse(QRectF(x, middle - kDot / 2, kDot, kDot));
        x += kDot + kSpacing;
    }
    if (content.symbol) {
        const double side = symbolSide(kSymbolPoints);
        paintSymbol(painter, *content.symbol, SymbolWeight::bold, QRectF(x, middle - side / 2, side, side),
                    symbolColor(content));
        x += side + kSpacing;
    }
    const QFont font = chipFont(scale);
    painter.setFont(font);
    painter.setPen(Palette::of(colors.text));
    painter.drawText(QPointF(x, chipBaseline(font)), content.text);
    painter.restore();
}

// The width is already rounded up and the height is whole, so toSize() cannot cut off any text.
QSize Chip::sizeHint() const { return measure(content_, typeScale(this)).toSize(); }

QSize Chip::minimumSizeHint() const { return sizeHint(); }

// Needs the same style and scale as the font in paint(), or the reported baseline would differ
// from the drawn one.
double Chip::firstBaseline() const { return chipBaseline(textFont()); }

void Chip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, content_, QPointF(0, 0), typeScale(this));
}

} // namespace qs
