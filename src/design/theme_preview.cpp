/*
 * Renders a piece of content onto the window background, as an image or a PNG file, and builds a
 * sheet that shows the colours, type steps and shapes of the theme. The content is a size plus a
 * paint function that draws from its own origin; render() adds padding and centres it. The sheet's
 * sections share a Cursor, each drawing from its y and moving it down, so their call order is
 * their order on the page. Text is measured with the same fonts it is drawn in, so the fonts must
 * be registered first.
 */
#include "design/theme_preview.h"

#include "design/color_token.h"
#include "design/font_registry.h"
#include "design/hard_shadow_modifier.h"
#include "design/highlighted_text.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "platform/atomic_file.h"
#include "platform/qs_error.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

using namespace metrics;

ThemePreview::ThemePreview(double padding, std::function<PreviewContent()> content)
    : padding_(padding), content_(std::move(content))
{
    // The content function runs only in render(), so content that measures text while being built,
    // as themeSheet() does, finds the fonts registered.
    FontRegistry::registerAll();
}

QImage ThemePreview::render(QSizeF frame, double devicePixelRatio) const
{
    // The content is built afresh on each render; an empty function gives a default
    // PreviewContent.
    const PreviewContent content = content_ ? content_() : PreviewContent{};
    const QSizeF padded = content.size.grownBy(QMarginsF(padding_, padding_, padding_, padding_));
    // The frame is a minimum, not a fixed size. Content of 100 × 50 with padding 16 in a 120 × 120
    // frame gives a picture of 132 × 120.
    const QSizeF picture(std::max(frame.width(), padded.width()), std::max(frame.height(), padded.height()));
    const double dpr = devicePixelRatio > 0 ? devicePixelRatio : 1;

    // Rounding up keeps a fractional last row or column: a width of 101 at ratio 1.5 needs 152
    // pixels.
    QImage image(QSize(int(std::ceil(picture.width() * dpr)), int(std::ceil(picture.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    // This has to precede the painter, which then works in logical coordinates and scales them to
    // pixels.
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    paintWindowBackground(painter, QRectF(QPointF(0, 0), picture));
    // The background is filled before this shift because it starts at the picture's corner. In the
    // 132 × 120 example the content's origin moves to (16, 35).
    painter.translate((picture.width() - content.size.width()) / 2, (picture.height() - content.size.height()) / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (content.paint)
        content.paint(painter);
    painter.end();
    return image;
}

void ThemePreview::writePng(const QString &path, QSizeF frame, double devicePixelRatio) const
{
    // The PNG is encoded in memory first, so an encoding failure throws before anything is written
    // to the path.
    const QImage image = render(frame, devicePixelRatio);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        throw FileError(QStringLiteral("Couldn't write “%1”: %2").arg(path, writer.errorString()));
    writeFileAtomically(path, png);
}

namespace {

// Six swatches of 152 and five gaps of 16 take 992, which fits this width.
constexpr double kSheetWidth = 1040;
constexpr double kSwatchWidth = 152;
// Covers the 56-high colour block and the two lines of text below it.
constexpr double kSwatchHeight = 112;
constexpr int kSwatchesPerRow = 6;

QString sampleFor(TypeStyle style)
{
    switch (style) {
    case TypeStyle::display:
    case TypeStyle::h1:
        return QStringLiteral("Trigonometry, Class 10");
    case TypeStyle::devanagari:
        // Hindi text with conjunct letters, because a Latin sample would show neither the script's
        // glyphs nor their shaping.
        return QStringLiteral("आज हम त्रिकोणमिति के अनुपात पढ़ेंगे — क्षेत्रफल और श्रृंखला");
    default:
        return QStringLiteral("Sine, cosine and the unit circle — 0123456789");
    }
}

QString hexText(ColorToken token)
{
    // Padding to six digits keeps leading zeros: 0x1A2B becomes #001A2B.
    return QStringLiteral("#%1").arg(light(token).value, 6, 16, QLatin1Char('0')).toUpper();
}

void drawText(QPainter &painter, const QPointF &baselineLeft, TypeStyle style, const QColor &color,
              const QString &text)
{
    // The font and pen stay set on the painter afterwards, so later text must set its own.
    painter.setFont(textStyle(style));
    painter.setPen(color);
    painter.drawText(baselineLeft, text);
}

double lineHeight(TypeStyle style) { return QFontMetricsF(textStyle(style)).height(); }
double ascent(TypeStyle style) { return QFontMetricsF(textStyle(style)).ascent(); }

// The top of the next free space on the sheet, passed by reference through the sections.
struct Cursor {
    double y = 0;
};

void paintHeading(QPainter &painter, Cursor &at, const QString &title)
{
    drawText(painter, QPointF(0, at.y + ascent(TypeStyle::h3)), TypeStyle::h3, Palette::ink(), title);
    at.y += lineHeight(TypeStyle::h3) + Space::sm;
}

void paintPalette(QPainter &painter, Cursor &at)
{
    paintHeading(painter, at, QStringLiteral("Palette"));
    int index = 0;
    for (ColorToken token : kAllColorTokens) {
        // Index 7 falls in column 1 of row 1, so its swatch starts at x 168 and 128 below the
        // first row.
        const int column = index % kSwatchesPerRow;
        const int row = index / kSwatchesPerRow;
        const QRectF swatch(column * (kSwatchWidth + Space::md), at.y + row * (kSwatchHeight + Space::md),
                            kSwatchWidth, 56);
        paintInkBordered(painter, swatch, color(token), Radius::inner, Stroke::border, Palette::ink());
        drawText(painter, QPointF(swatch.left(), swatch.bottom() + Space::xs + ascent(TypeStyle::smallSemibold)),
                 TypeStyle::smallSemibold, Palette::ink(), rawValue(token));
        drawText(painter,
                 QPointF(swatch.left(), swatch.bottom() + Space::xs + lineHeight(TypeStyle::smallSemibold)
                                            + ascent(TypeStyle::caption)),
                 TypeStyle::caption, Palette::muted(), hexText(token));
        ++index;
    }
    // The loop leaves the cursor alone, so the whole grid is added here, with a part-filled row
    // counted as full: 13 tokens would take 3 rows.
    const int rows = (int(kAllColorTokens.size()) + kSwatchesPerRow - 1) / kSwatchesPerRow;
    at.y += rows * (kSwatchHeight + Space::md) + Space::md;
}

void paintTypeScale(QPainter &painter, Cursor &at)
{
    paintHeading(painter, at, QStringLiteral("Type scale"));
    constexpr double labelWidth = 250;
    for (TypeStyle style : kAllTypeStyles) {
        // The label beside the sample has two lines, so a small type step still gets a row tall
        // enough for them.
        const double height = std::max(lineHeight(style), 2 * lineHeight(TypeStyle::caption));
        const double baseline = at.y + ascent(style);
        drawText(painter, QPointF(0, at.y + ascent(TypeStyle::captionSemibold)), TypeStyle::captionSemibold,
                 Palette::ink(), typeStyleName(style));
        drawText(painter,
                 QPointF(0, at.y + lineHeight(TypeStyle::captionSemibold) + ascent(TypeStyle::caption)),
                 TypeStyle::caption, Palette::muted(),
                 QStringLiteral("%1 %2").arg(rawValue(face(style))).arg(size(style)));
        painter.save();
        // A long sample is cut at the sheet's right edge. The clip reaches 8 points above and
        // below the row, leaving room for marks that extend past the line height, and is undone
        // before the next row's label is drawn.
        painter.setClipRect(QRectF(labelWidth, at.y - Space::xs, kSheetWidth - labelWidth, height + Space::md));
        drawText(painter, QPointF(labelWidth, baseline), style, Palette::ink(), sampleFor(style));
        painter.restore();
        at.y += height + Space::sm;
    }
    at.y += Space::md;
}

void paintShapes(QPainter &painter, Cursor &at)
{
    paintHeading(painter, at, QStringLiteral("Shapes"));
    const QSizeF card(150, 56);
    struct State {
        const char *label;
        bool hovering;
        bool pressed;
        bool enabled;
    };
    // The pressed card is also hovered, as under a real pointer; pressed takes precedence in the
    // lift.
    constexpr State states[] = {
        {"rest", false, false, true},
        {"hover", true, false, true},
        {"pressed", true, true, true},
        {"disabled", false, false, false},
    };
    double x = 0;
    for (const State &state : states) {
        HardShadowModifier shadow(Radius::card, true, state.pressed, state.enabled);
        shadow.setHovering(state.hovering);
        const QRectF rest(QPointF(x, at.y), card);
        // The shadow is painted first and from the resting rectangle, so it stays put while the
        // card moves over it.
        shadow.paintShadow(painter, rest);
        // Passing false shows the lift whatever the desktop's motion setting: the hovered card
        // moves by (−2, −2), the pressed one by (2, 2).
        const QRectF drawn = rest.translated(shadow.contentOffset(false));
        paintInkBordered(painter, drawn, state.enabled ? Palette::surface() : Palette::line(), Radius::card,
                         Stroke::border, Palette::ink());
        const QFontMetricsF metrics(textStyle(TypeStyle::bodySemibold));
        const QString label = QString::fromLatin1(state.label);
        // Centres the line's ascent and descent on the card. With ascent 12 and descent 4 the
        // baseline sits 4 below the centre, and the text reaches 8 either way.
        drawText(painter,
                 QPointF(drawn.center().x() - metrics.horizontalAdvance(label) / 2,
                         drawn.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                 TypeStyle::bodySemibold, Palette::ink(), label);
        x += card.width() + Space::lg;
    }
    // A focused capsule and a highlighted heading.
    const QRectF pill(QPointF(x + Space::xs, at.y + 8), QSizeF(140, 40));
    // The capsule is 40 high and starts 8 down, which centres it beside the 56-high cards and
    // keeps its 5-point focus ring within their height.
    paintInkBordered(painter, pill, Palette::accent(), Radius::pill, Stroke::border, Palette::ink());
    paintFocusRing(painter, pill, true, Radius::pill);
    at.y += card.height() + Space::lg;
    // The indent of 4 keeps the band's 3-point overhang inside the sheet.
    HighlightedText(QStringLiteral("Key points of the class"), TypeStyle::h2, 0.4)
        .paint(painter, QPointF(Space::xxs, at.y));
    // The height comes from the font alone, so the shorter text measures the same as the one
    // painted.
    at.y += HighlightedText(QStringLiteral("Key points"), TypeStyle::h2, 0.4).size().height();
}

} // namespace

PreviewContent themeSheet()
{
    // Measure by painting onto a throwaway picture, then paint for real.
    const auto paintAll = [](QPainter &painter) {
        // Each run starts from a new cursor and captures nothing, so the measuring run and the
        // real one lay out alike.
        Cursor at;
        drawText(painter, QPointF(0, ascent(TypeStyle::display)), TypeStyle::display, Palette::ink(),
                 QStringLiteral("Quillstead"));
        at.y = lineHeight(TypeStyle::display) + Space::lg;
        paintPalette(painter, at);
        paintTypeScale(painter, at);
        paintShapes(painter, at);
        return at.y;
    };
    // One pixel is enough: drawing outside it is clipped, while the cursor moves by font metrics
    // and constants.
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter measure(&scratch);
    const double height = paintAll(measure);
    measure.end();
    // The lambda is copied into the content, so it can be called after this function has returned.
    return PreviewContent{QSizeF(kSheetWidth, std::ceil(height)), [paintAll](QPainter &p) { paintAll(p); }};
}

} // namespace qs
