#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace qs {

// The system symbols the screens use, each drawn from an SVG of one open icon
// set. Names follow the symbol names of the screens ("checkmark.circle.fill").
enum class Symbol {
    arrowClockwise,
    arrowDownCircle,
    arrowDownDoc,
    arrowRight,
    arrowTriangle2Circlepath,
    arrowUpArrowDown,
    bellBadge,
    booksVertical,
    calendar,
    captionsBubble,
    checkmark,
    checkmarkCircle,
    checkmarkCircleFill,
    chevronDown,
    chevronLeft,
    chevronUp,
    circle,
    clock,
    cursorarrowClick,
    cursorarrowMotionlines,
    display,
    docOnDoc,
    docRichtext,
    docText,
    ellipsis,
    envelopeBadge,
    exclamationmark,
    exclamationmarkCircle,
    exclamationmarkTriangle,
    exclamationmarkTriangleFill,
    folderFill,
    forward,
    gearshape,
    hare,
    highlighter,
    info,
    infoCircleFill,
    internaldrive,
    laptopcomputer,
    largecircleFillCircle,
    lock,
    lockShield,
    macwindow,
    magnifyingglass,
    mic,
    minusMagnifyingglass,
    pauseFill,
    pencilSlash,
    pencilTip,
    personCropCircle,
    playCircleFill,
    playFill,
    playRectangleFill,
    plusMagnifyingglass,
    questionmarkCircleFill,
    recordCircle,
    recordCircleFill,
    rectangleDashedBadgeRecord,
    rectanglePortraitAndArrowRight,
    rectanglePortraitOnRectanglePortrait,
    sparkles,
    squareAndArrowUp,
    target,
    timer,
    trash,
    tray,
    wandAndStars,
    wifiSlash,
    xmark,
    xmarkCircleFill,
};

// Every symbol, in declaration order.
const std::vector<Symbol> &allSymbols();

// The weight a symbol is asked for in; the icon set has a regular and a bold
// cut, so regular, medium and semibold share the regular one.
enum class SymbolWeight { regular, medium, semibold, bold, heavy };

// Which drawing of the icon set a symbol takes at a weight: ".fill" names take
// the filled drawing, bold and heavy the bold one, the rest the regular one.
enum class SymbolVariant { regular, bold, fill };

QString symbolName(Symbol symbol);
std::optional<Symbol> symbolFromName(const QString &name);
SymbolVariant symbolVariant(Symbol symbol, SymbolWeight weight);
// The resource path of the SVG drawn for a symbol at a weight.
QString symbolResource(Symbol symbol, SymbolWeight weight);

// The square box a symbol takes beside text of pointSize points.
double symbolSide(double pointSize);

// The symbol as an alpha mask tinted with color, side × side logical pixels at
// devicePixelRatio; cached by symbol, weight, side, ratio and colour. A null
// image when the SVG cannot be read.
QImage symbolImage(Symbol symbol, SymbolWeight weight, double side, double devicePixelRatio, const QColor &color);

// Draws the symbol centred in box (a square of the shorter side), sharp at the
// painter's own scale.
void paintSymbol(QPainter &painter, Symbol symbol, SymbolWeight weight, const QRectF &box, const QColor &color);

// The pixel ratio the painter draws at: its device's ratio times its own scale.
double effectivePixelRatio(const QPainter &painter);

} // namespace qs
