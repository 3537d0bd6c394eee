/*
 * Maps each symbol to a dotted name and an icon file, and paints it from SVG resources in a wanted
 * size and colour. paintSymbol() finds the pixel ratio of its painter and asks symbolImage() for a
 * picture, which comes from a shared cache or is rendered, tinted and stored. The symbol's name
 * and the weight together choose the cut, and the cut chooses the resource path. Lookup by symbol
 * is a plain index into the table, so the order of its rows matters.
 */
#include "ui/kit/symbol.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>

namespace qs {
namespace {

struct SymbolEntry {
    Symbol symbol;
    const char *name;
    const char *file; // base name in the icon set
};

// Rows must stand in the order of the Symbol enum, or entry() returns another symbol's name and
// file. Rows may share a file: checkmark.circle and checkmark.circle.fill both use check-circle,
// and the name decides which cut is loaded.
constexpr SymbolEntry kSymbols[] = {
    {Symbol::arrowClockwise, "arrow.clockwise", "arrow-clockwise"},
    {Symbol::arrowDownCircle, "arrow.down.circle", "arrow-circle-down"},
    {Symbol::arrowDownDoc, "arrow.down.doc", "file-arrow-down"},
    {Symbol::arrowRight, "arrow.right", "arrow-right"},
    {Symbol::arrowTriangle2Circlepath, "arrow.triangle.2.circlepath", "arrows-clockwise"},
    {Symbol::arrowUpArrowDown, "arrow.up.arrow.down", "arrows-down-up"},
    {Symbol::bellBadge, "bell.badge", "bell-ringing"},
    {Symbol::booksVertical, "books.vertical", "books"},
    {Symbol::calendar, "calendar", "calendar"},
    {Symbol::captionsBubble, "captions.bubble", "chat-centered-text"},
    {Symbol::checkmark, "checkmark", "check"},
    {Symbol::checkmarkCircle, "checkmark.circle", "check-circle"},
    {Symbol::checkmarkCircleFill, "checkmark.circle.fill", "check-circle"},
    {Symbol::chevronDown, "chevron.down", "caret-down"},
    {Symbol::chevronLeft, "chevron.left", "caret-left"},
    {Symbol::chevronUp, "chevron.up", "caret-up"},
    {Symbol::circle, "circle", "circle"},
    {Symbol::clock, "clock", "clock"},
    {Symbol::cursorarrowClick, "cursorarrow.click", "cursor-click"},
    {Symbol::cursorarrowMotionlines, "cursorarrow.motionlines", "cursor"},
    {Symbol::display, "display", "monitor"},
    {Symbol::docOnDoc, "doc.on.doc", "copy"},
    {Symbol::docRichtext, "doc.richtext", "article"},
    {Symbol::docText, "doc.text", "file-text"},
    {Symbol::ellipsis, "ellipsis", "dots-three"},
    {Symbol::envelopeBadge, "envelope.badge", "envelope-simple"},
    {Symbol::exclamationmark, "exclamationmark", "exclamation-mark"},
    {Symbol::exclamationmarkCircle, "exclamationmark.circle", "warning-circle"},
    {Symbol::exclamationmarkTriangle, "exclamationmark.triangle", "warning"},
    {Symbol::exclamationmarkTriangleFill, "exclamationmark.triangle.fill", "warning"},
    {Symbol::folderFill, "folder.fill", "folder"},
    {Symbol::forward, "forward", "fast-forward"},
    {Symbol::gearshape, "gearshape", "gear"},
    {Symbol::hare, "hare", "rabbit"},
    {Symbol::highlighter, "highlighter", "highlighter"},
    {Symbol::info, "info", "info-mark"},
    {Symbol::infoCircleFill, "info.circle.fill", "info"},
    {Symbol::internaldrive, "internaldrive", "hard-drive"},
    {Symbol::laptopcomputer, "laptopcomputer", "laptop"},
    {Symbol::largecircleFillCircle, "largecircle.fill.circle", "record"},
    {Symbol::lock, "lock", "lock"},
    {Symbol::lockShield, "lock.shield", "shield-check"},
    {Symbol::macwindow, "macwindow", "app-window"},
    {Symbol::magnifyingglass, "magnifyingglass", "magnifying-glass"},
    {Symbol::mic, "mic", "microphone"},
    {Symbol::minusMagnifyingglass, "minus.magnifyingglass", "magnifying-glass-minus"},
    {Symbol::pauseFill, "pause.fill", "pause"},
    {Symbol::pencilSlash, "pencil.slash", "pencil-slash"},
    {Symbol::pencilTip, "pencil.tip", "pen-nib"},
    {Symbol::personCropCircle, "person.crop.circle", "user-circle"},
    {Symbol::playCircleFill, "play.circle.fill", "play-circle"},
    {Symbol::playFill, "play.fill", "play"},
    {Symbol::playRectangleFill, "play.rectangle.fill", "monitor-play"},
    {Symbol::plusMagnifyingglass, "plus.magnifyingglass", "magnifying-glass-plus"},
    {Symbol::questionmarkCircleFill, "questionmark.circle.fill", "question"},
    {Symbol::recordCircle, "record.circle", "record"},
    {Symbol::recordCircleFill, "record.circle.fill", "record"},
    {Symbol::rectangleDashedBadgeRecord, "rectangle.dashed.badge.record", "selection"},
    {Symbol::rectanglePortraitAndArrowRight, "rectangle.portrait.and.arrow.right", "sign-out"},
    {Symbol::rectanglePortraitOnRectanglePortrait, "rectangle.portrait.on.rectangle.portrait", "cards"},
    {Symbol::sparkles, "sparkles", "sparkle"},
    {Symbol::squareAndArrowUp, "square.and.arrow.up", "export"},
    {Symbol::target, "target", "target"},
    {Symbol::timer, "timer", "timer"},
    {Symbol::trash, "trash", "trash"},
    {Symbol::tray, "tray", "tray"},
    {Symbol::wandAndStars, "wand.and.stars", "magic-wand"},
    {Symbol::wifiSlash, "wifi.slash", "wifi-slash"},
    {Symbol::xmark, "xmark", "x"},
    {Symbol::xmarkCircleFill, "xmark.circle.fill", "x-circle"},
};

// Needs a symbol that has a row; the index is not checked.
const SymbolEntry &entry(Symbol symbol)
{
    return kSymbols[int(symbol)];
}

// The cut of a symbol, its raster size in device pixels, the ratio and the colour.
using CacheKey = QString;

// The lock is needed even for lookups, because QCache reorders its entries when one is read.
// Images go in at the default cost of 1, so the limit is 512 images, whatever their size.
struct ImageCache {
    std::mutex lock;
    QCache<CacheKey, QImage> images{512};
};

ImageCache &imageCache()
{
    // Never deleted, so the cache remains usable while other static objects are destroyed.
    static ImageCache *cache = new ImageCache;
    return *cache;
}

// Draws the icon into a square of the given pixels. A resource that does not load gives a null
// image, which symbolImage() passes on and paintSymbol() skips.
QImage renderMask(const QString &resource, int pixels)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the tint later relies on the alpha being 0 outside
    // the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    painter.end();
    return image;
}

} // namespace

const std::vector<Symbol> &allSymbols()
{
    // Built on the first call, in table order, and shared by later calls.
    static const std::vector<Symbol> list = [] {
        std::vector<Symbol> symbols;
        for (const SymbolEntry &e : kSymbols)
            symbols.push_back(e.symbol);
        return symbols;
    }();
    return list;
}

QString symbolName(Symbol symbol) { return QString::fromLatin1(entry(symbol).name); }

// Walks the table for an exact, case-sensitive match: "arrow.right" is found, "Arrow.Right" gives
// nullopt.
std::optional<Symbol> symbolFromName(const QString &name)
{
    for (const SymbolEntry &e : kSymbols)
        if (name == QLatin1String(e.name))
            return e.symbol;
    return std::nullopt;
}

SymbolVariant symbolVariant(Symbol symbol, SymbolWeight weight)
{
    // A fill in the name wins over the weight, so pause.fill in bold is still the fill cut. It
    // need not come last: largecircle.fill.circle counts too.
    if (symbolName(symbol).contains(QLatin1String(".fill")))
        return SymbolVariant::fill;
    if (weight == SymbolWeight::bold || weight == SymbolWeight::heavy)
        return SymbolVariant::bold;
    return SymbolVariant::regular;
}

QString symbolResource(Symbol symbol, SymbolWeight weight)
{
    // The cut sets both folder and suffix: check-circle becomes regular/check-circle.svg,
    // bold/check-circle-bold.svg or fill/check-circle-fill.svg. The names in the resources must
    // follow this pattern.
    const QString file = QString::fromLatin1(entry(symbol).file);
    switch (symbolVariant(symbol, weight)) {
    case SymbolVariant::fill: return QStringLiteral(":/symbols/fill/%1-fill.svg").arg(file);
    case SymbolVariant::bold: return QStringLiteral(":/symbols/bold/%1-bold.svg").arg(file);
    case SymbolVariant::regular: break;
    }
    return QStringLiteral(":/symbols/regular/%1.svg").arg(file);
}

// The icon set draws its glyphs inside about 80 % of the box; this box makes a
// glyph about as tall as a system symbol of the same point size.
double symbolSide(double pointSize) { return std::round(pointSize * 1.2); }

QImage symbolImage(Symbol symbol, SymbolWeight weight, double side, double devicePixelRatio, const QColor &color)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // A side of 16 at ratio 1.5 gives 24 pixels. At least 1 is kept, since an empty image would
    // count as a failed load.
    const int pixels = std::max(1, int(std::lround(side * ratio)));
    const SymbolVariant variant = symbolVariant(symbol, weight);
    // Holds the cut instead of the weight, so bold and heavy share an image. The ratio is part of
    // the key because the image carries it: 32 pixels can be side 32 at ratio 1 or side 16 at
    // ratio 2.
    const CacheKey key = QStringLiteral("%1/%2/%3/%4/%5")
                             .arg(int(symbol))
                             .arg(int(variant))
                             .arg(pixels)
                             .arg(std::lround(ratio * 100))
                             .arg(color.rgba(), 8, 16, QLatin1Char('0'));
    ImageCache &cache = imageCache();
    {
        // The hit is copied under the lock, because the cache owns it and another thread's insert
        // could evict it. Rendering happens unlocked; two threads that miss the same key both
        // render, and the later insert replaces the earlier.
        std::lock_guard guard(cache.lock);
        if (const QImage *hit = cache.images.object(key))
            return *hit;
    }
    QImage image = renderMask(symbolResource(symbol, weight), pixels);
    // Failures are not cached, so the next call tries the resource again.
    if (image.isNull())
        return image;
    // Tint: keep the drawing's alpha, take the colour.
    QPainter tint(&image);
    // SourceIn multiplies the colour by the alpha already there, so a half-covered edge pixel in a
    // half-transparent colour ends at a quarter.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    tint.end();
    // Set after the tint, which works in raw pixels.
    image.setDevicePixelRatio(ratio);
    std::lock_guard guard(cache.lock);
    // The cache takes ownership of the new QImage, which shares its pixels with the returned one.
    cache.images.insert(key, new QImage(image));
    return image;
}

double effectivePixelRatio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x axis, so rotation does not count as scaling: a quarter turn
    // has m11 0 and m12 1 and still gives 1. A collapsed transform falls back to 1.
    const double scale = std::hypot(t.m11(), t.m12());
    return scale > 0 ? scale : 1;
}

void paintSymbol(QPainter &painter, Symbol symbol, SymbolWeight weight, const QRectF &box, const QColor &color)
{
    // The symbol stays square and centred: a box 40 by 20 gets a side of 20, starting 10 left of
    // the centre.
    const double side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    const QImage image = symbolImage(symbol, weight, side, effectivePixelRatio(painter), color);
    if (image.isNull())
        return;
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // Keeps the smoothing hint from leaking into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace qs
