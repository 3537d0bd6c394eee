/*
 * Measures words, breaks them into rows and paints them, or the arrow, onto transparent
 * premultiplied images. The public picture calls build a text key and pass a drawing lambda to
 * cached(), which runs it only when the key is absent. The text drawings share one path: check the
 * size, measure with textWidth(), break with rows(), size a canvas, then place outlines through
 * LowerLeft. Layout is done in fractions of the text size, so a picture keeps its proportions at
 * each size. Sizes or canvases that cannot be used end in a 1 × 1 transparent image.
 */
#include "reels/overlays.h"

#include "design/font_registry.h"
#include "design/type_style.h"
#include "library/grapheme.h"

#include <QColorSpace>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qs {

namespace {

// No overlay side is ever this large for a real frame; larger asks are refused.
constexpr int kMaximumSide = 16384;

// Caption line, as fractions of the text size.
constexpr double kCaptionGap = 0.3;
constexpr double kCaptionLineHeight = 1.45;
constexpr double kCaptionBaseline = 1.02;
constexpr double kCaptionOutline = 0.16;
// Less than half of kCaptionGap, so the band around the spoken word ends before the neighbouring
// word begins.
constexpr double kBandOverhang = 0.14;
constexpr double kBandHeight = 1.32;
constexpr double kBandRadius = 0.2;

// Card, as fractions of the text size.
constexpr double kCardGap = 0.28;
constexpr double kCardMargin = 0.55;
constexpr double kCardLineHeight = 1.25;
constexpr double kCardBaseline = 0.98;
constexpr double kCardBorder = 0.09;
// In pixels, unlike the fractions around it: the border's floor for small text.
constexpr double kCardBorderLeast = 2;
constexpr double kCardRadius = 0.45;

// Pointer arrow, as fractions of its height.
constexpr double kPointerWidth = 0.75;
constexpr double kPointerOutline = 0.07;
// The outline in order from the tip at the upper left, y upwards. The largest x is 0.66, so half
// the pen, 0.035, still fits inside the width of 0.75.
constexpr QPointF kArrow[] = {{0.04, 0.96}, {0.04, 0.12}, {0.24, 0.31}, {0.39, 0.02},
                              {0.52, 0.09}, {0.38, 0.37}, {0.66, 0.37}};

// The drawing coordinates of the pictures have their origin at the lower-left
// corner with y upwards; this is the one place they become the image's own.
class LowerLeft {
public:
    explicit LowerLeft(int imageHeight) : height_(imageHeight) {}

    QPointF point(double x, double y) const { return {x, height_ - y}; }
    // QRectF wants the top edge: in an image 100 high, a box 30 high standing at bottom 10 gets
    // its top at 100 - 10 - 30 = 60.
    QRectF rect(double left, double bottom, double width, double height) const
    {
        return {left, height_ - bottom - height, width, height};
    }
    // A text outline made at the reference size, with its baseline starting at (x, y), at size.
    QPainterPath text(const QPainterPath &reference, double x, double y, double size) const
    {
        // Size 64 gives k = 0.25. Glyph outlines already have y downwards like the image, so they
        // are scaled and moved but not flipped; only the baseline origin goes through point().
        const double k = size / Overlays::referencePixels;
        const QPointF origin = point(x, y);
        QPainterPath placed = QTransform(k, 0, 0, k, origin.x(), origin.y()).map(reference);
        placed.setFillRule(reference.fillRule());
        return placed;
    }

private:
    double height_;
};

// Given back when a picture cannot be drawn, so callers get a non-null image that adds nothing to
// the frame.
QImage blank()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// A transparent image of the rounded-up size, at least 1 × 1; none when it cannot be made.
std::optional<QImage> canvas(double width, double height)
{
    // Tested first because std::max(1.0, NaN) is 1.0, which would let a NaN size pass as one
    // pixel.
    if (!std::isfinite(width) || !std::isfinite(height))
        return std::nullopt;
    const double w = std::max(1.0, std::ceil(width));
    const double h = std::max(1.0, std::ceil(height));
    // Compared while still doubles: converting a double beyond int's range is undefined.
    if (w > kMaximumSide || h > kMaximumSide)
        return std::nullopt;
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // A new QImage holds uninitialised pixels, and the drawings leave much of the canvas
    // untouched.
    image.fill(Qt::transparent);
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// Zero is accepted, since canvas() raises it to one pixel; NaN, infinities and negative sizes are
// not.
bool usableSize(double size) { return std::isfinite(size) && size >= 0; }

QPainterPath referencePath(const QString &text)
{
    QPainterPath path;
    path.addText(0, 0, Overlays::typeface(), text);
    // Glyph outlines follow the non-zero rule; where neighbouring glyphs overlap
    // the even-odd rule would punch holes.
    path.setFillRule(Qt::WindingFill);
    return path;
}

// Same order and length as words, so one index serves both lists in the drawing loops.
QList<double> widthsOf(const QStringList &words, double size)
{
    QList<double> widths;
    widths.reserve(words.size());
    for (const QString &w : words)
        widths.append(Overlays::textWidth(w, size));
    return widths;
}

// Gaps are counted between words only: three words of 10 with a gap of 2 make 34. The empty row
// needs its own answer, as it would otherwise count minus one gap.
double rowWidth(const QList<qsizetype> &row, const QList<double> &widths, double gap)
{
    if (row.isEmpty())
        return 0;
    double sum = gap * double(row.size() - 1);
    for (const qsizetype i : row)
        sum += widths[i];
    return sum;
}

double widestRow(const QList<QList<qsizetype>> &rows, const QList<double> &widths, double gap)
{
    double widest = 0;
    for (const auto &row : rows)
        widest = std::max(widest, rowWidth(row, widths, gap));
    return widest;
}

// The pen is off by default; drawings that need an outline set or pass their own.
void prepare(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
}

QImage drawCaption(const QStringList &words, qsizetype current, double s, double maximumWidth)
{
    if (!usableSize(s))
        return blank();
    const QList<double> widths = widthsOf(words, s);
    const double g = kCaptionGap * s;
    // The side margins, one gap each, come off the limit first: size 50 has g = 15, so a maximum
    // of 600 leaves rows of 570. Only a single word wider than that makes the picture exceed the
    // maximum.
    const auto lines = Overlays::rows(widths, g, maximumWidth - 2 * g);
    const double widest = widestRow(lines, widths, g);
    // rows() returns one empty row for no words, so the height then still covers one line.
    const double unroundedHeight = g + kCaptionLineHeight * s * double(lines.size());
    auto image = canvas(2 * g + widest, unroundedHeight);
    if (!image)
        return blank();

    // The flip uses the rounded-up image height while the layout uses the unrounded one, so the
    // leftover fraction of a pixel lies at the top edge.
    const LowerLeft ll(image->height());
    QPainter painter(&*image);
    prepare(painter);
    const QPen outline(nsColor(ColorToken::captionOutline), kCaptionOutline * s, Qt::SolidLine, Qt::RoundCap,
                       Qt::RoundJoin);
    for (qsizetype j = 0; j < lines.size(); ++j) {
        // Size 100 with two rows: g = 30 and the height is 30 + 290 = 320, so the baselines lie at
        // 320 - 15 - 102 = 203 and, one line height lower, at 58.
        const double y = unroundedHeight - 0.5 * g - kCaptionLineHeight * s * double(j) - kCaptionBaseline * s;
        // Centres each row by itself against the widest one.
        double x = (2 * g + widest - rowWidth(lines[j], widths, g)) * 0.5;
        for (const qsizetype i : lines[j]) {
            if (i == current) {
                QPainterPath band;
                band.setFillRule(Qt::WindingFill);
                // At size 100 the band runs from 30 below the baseline to 102 above it and 14 past
                // the word on both sides. It is filled before the glyphs so they stay on top.
                band.addRoundedRect(ll.rect(x - kBandOverhang * s, y - g, widths[i] + 2 * kBandOverhang * s,
                                            kBandHeight * s),
                                    kBandRadius * s, kBandRadius * s);
                painter.fillPath(band, nsColor(ColorToken::highlight));
            }
            const QPainterPath glyphs = ll.text(referencePath(words[i]), x, y, s);
            // The stroke is centred on the glyph edge and the fill then covers its inner half,
            // leaving 0.08 of the size visible outside. Filling first would thin the letters.
            painter.strokePath(glyphs, outline);
            painter.fillPath(glyphs, nsColor(ColorToken::captionText));
            x += widths[i] + g;
        }
    }
    painter.end();
    return *image;
}

// Words are split at spaces and runs of spaces collapse, so spacing comes from the card gap alone.
// Rows start at the left margin instead of being centred.
QImage drawCard(const QString &text, double s, ColorToken fill, double maximumWidth)
{
    if (!usableSize(s))
        return blank();
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QList<double> widths = widthsOf(words, s);
    const double g = kCardGap * s;
    const double p = kCardMargin * s;
    const auto lines = Overlays::rows(widths, g, maximumWidth - 2 * p);
    const double unroundedWidth = 2 * p + widestRow(lines, widths, g);
    const double unroundedHeight = p + kCardLineHeight * s * double(lines.size());
    auto image = canvas(unroundedWidth, unroundedHeight);
    if (!image)
        return blank();

    const LowerLeft ll(image->height());
    QPainter painter(&*image);
    prepare(painter);
    // The floor takes over below a size of about 22: at size 20 the fraction gives 1.8, so 2 is
    // used.
    const double border = std::max(kCardBorder * s, kCardBorderLeast);
    // The shape is inset by half the border because the stroke is centred on its edge; uninset,
    // the outer half would be cut off. A picture no larger than the border would leave no shape,
    // so it is skipped.
    if (unroundedWidth > border && unroundedHeight > border) {
        QPainterPath shape;
        shape.setFillRule(Qt::WindingFill);
        shape.addRoundedRect(ll.rect(border / 2, border / 2, unroundedWidth - border, unroundedHeight - border),
                             kCardRadius * s, kCardRadius * s);
        painter.fillPath(shape, nsColor(fill));
        painter.strokePath(shape, QPen(nsColor(ColorToken::ink), border));
    }
    for (qsizetype j = 0; j < lines.size(); ++j) {
        const double y = unroundedHeight - 0.5 * p - kCardLineHeight * s * double(j) - kCardBaseline * s;
        double x = p;
        for (const qsizetype i : lines[j]) {
            painter.fillPath(ll.text(referencePath(words[i]), x, y, s), nsColor(ColorToken::ink));
            x += widths[i] + g;
        }
    }
    painter.end();
    return *image;
}

QImage drawPointer(double s, bool down)
{
    if (!usableSize(s))
        return blank();
    auto image = canvas(kPointerWidth * s, s);
    if (!image)
        return blank();
    const LowerLeft ll(image->height());
    QPainterPath arrow;
    arrow.setFillRule(Qt::WindingFill);
    arrow.moveTo(ll.point(kArrow[0].x() * s, kArrow[0].y() * s));
    for (size_t i = 1; i < std::size(kArrow); ++i)
        arrow.lineTo(ll.point(kArrow[i].x() * s, kArrow[i].y() * s));
    // Closing the path joins the last edge to the tip with a round join instead of leaving two
    // loose ends.
    arrow.closeSubpath();

    QPainter painter(&*image);
    prepare(painter);
    painter.setBrush(nsColor(down ? ColorToken::accent : ColorToken::ink));
    painter.setPen(QPen(nsColor(ColorToken::captionText), kPointerOutline * s, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(arrow);
    painter.end();
    return *image;
}

} // namespace

// The face is chosen once, on first use, and shared by measuring and outlining so that widths
// match the drawn glyphs. Fonts must be registered before the design face is looked up.
QFont Overlays::typeface()
{
    static const QFont face = [] {
        FontRegistry::registerAll();
        const QString devanagari = familyName(FontFace::devanagariSemiBold);
        QFont font;
        const auto design = Font::byPostScriptName(faceName, referencePixels);
        // A font request can resolve to some other face, so the resolved name is compared before
        // the design face is accepted.
        if (design && resolvedPostScriptName(*design) == faceName) {
            font = *design;
            font.setFamilies({familyName(FontFace::bricolageExtraBold), devanagari});
        } else {
            font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            font.setWeight(QFont::Bold);
            font.setFamilies({font.family(), devanagari});
        }
        // Set after both branches, because the system font arrives with its own size while the
        // outlines and widths assume referencePixels.
        font.setPixelSize(referencePixels);
        // Hinting would fit glyphs to the 256-pixel grid, and those shifts would be wrong once
        // outlines are scaled to another size.
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }();
    return face;
}

// Scales linearly from the reference: an advance of 512 at 256 pixels is 128 at size 64.
double Overlays::textWidth(const QString &text, double size)
{
    return QFontMetricsF(typeface()).horizontalAdvance(text) * size / referencePixels;
}

// Glyph index 0 is a font's missing-glyph slot. Counting after layout means font fallback has
// already had its turn. A line has to be created, since glyph runs come from laid-out lines.
int Overlays::missingGlyphs(const QString &text)
{
    QTextLayout layout(text, typeface());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        missing += int(std::count(glyphs.begin(), glyphs.end(), 0u));
    }
    return missing;
}

// A text of 121 graphemes keeps 119 and gains "…", making 120. Cutting at grapheme boundaries
// keeps combining marks with their base letter.
QString Overlays::cardText(const QString &text)
{
    if (graphemeCount(text) <= cardCharacterLimit)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype end = 0;
    while (kept < cardCharacterLimit - 1) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            break;
        end = next;
        ++kept;
    }
    return text.left(end) + QStringLiteral("…");
}

// 78 prints as "78" and becomes "78.0". Text holding a point, an exponent or letters, such as
// "1e+20" or "nan", is left as it is.
QString Overlays::keyNumber(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    const bool whole = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'-'; });
    if (whole)
        text += QStringLiteral(".0");
    return text;
}

// Widths 40, 50, 30 with space 10 and limit 100: 10 + 40 + 50 is exactly 100 and stays, then 10 +
// 100 + 30 passes the limit, giving rows {0, 1} and {2}.
QList<QList<qsizetype>> Overlays::rows(const QList<double> &widths, double space, double limit)
{
    QList<QList<qsizetype>> result{{}};
    double running = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        const double w = widths[i];
        // An empty row takes its word whatever the width, so an overlong word cannot leave an
        // empty row before it.
        if (!result.last().isEmpty() && space + running + w > limit) {
            result.append(QList<qsizetype>{});
            running = 0;
        }
        // Read before the append, after which the row is never empty and the first word would be
        // charged a space too.
        const bool heldOne = !result.last().isEmpty();
        result.last().append(i);
        running += w + (heldOne ? space : 0);
    }
    return result;
}

// The lock stays held while drawing, so threads asking for the same picture draw it once. The
// mutex is not recursive: draw must not call back into cached() or cachedCount().
template <typename Draw>
QImage Overlays::cached(const QString &key, Draw draw)
{
    const std::lock_guard<std::mutex> guard(lock_);
    if (const auto it = cache_.constFind(key); it != cache_.constEnd())
        return *it;
    // Checked only after a miss and before the insert, so a hit never empties the cache and the
    // last picture may carry it past a limit. Images already handed out survive, as QImage shares
    // its pixels by reference count.
    if (cache_.size() > cacheLimit || cachedBytes_ > cacheBytes) {
        cache_ = {};
        cachedBytes_ = 0;
    }
    QImage image = draw();
    cache_.insert(key, image);
    cachedBytes_ += image.sizeInBytes();
    return image;
}

QImage Overlays::caption(const QStringList &words, qsizetype current, double size, double maximumWidth)
{
    const QString key = QStringLiteral("caption ") + keyNumber(size) + QLatin1Char(' ') + QString::number(current)
        + QLatin1Char(' ') + words.join(QLatin1Char(' '));
    // Capturing by reference works because cached() runs the lambda before it returns and does not
    // keep it.
    return cached(key, [&] { return drawCaption(words, current, size, maximumWidth); });
}

QImage Overlays::card(const QString &text, double size, ColorToken fill, double maximumWidth)
{
    // Cut before the key is built, so long texts that show the same card share one picture.
    const QString shown = cardText(text);
    const QString key = QStringLiteral("card ") + keyNumber(size) + QLatin1Char(' ') + rawValue(fill)
        + QLatin1Char(' ') + shown;
    return cached(key, [&] { return drawCard(shown, size, fill, maximumWidth); });
}

QImage Overlays::pointer(double size, bool down)
{
    const QString key = QStringLiteral("pointer ") + keyNumber(size) + QLatin1Char(' ')
        + (down ? QStringLiteral("true") : QStringLiteral("false"));
    return cached(key, [&] { return drawPointer(size, down); });
}

qsizetype Overlays::cachedCount() const
{
    const std::lock_guard<std::mutex> guard(lock_);
    return cache_.size();
}

} // namespace qs
