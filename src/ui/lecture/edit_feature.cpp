/*
 * Paints a bordered card with a symbol in a ring on the left and a title above a detail text on
 * the right. The height follows the width: textWidth takes off the fixed parts, textHeight wraps
 * both texts into the rest, and heightForWidth adds the padding. paintEvent goes through the same
 * helpers, so the text lands where it was measured.
 */
#include "ui/lecture/edit_feature.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/text_block.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

constexpr double kPadding = 12;
constexpr double kSpacing = 12;
constexpr double kTextSpacing = 1;
constexpr double kMinimumHeight = 64;
constexpr double kIconSide = 32;
constexpr double kIconPoints = 14;
constexpr double kIconRing = 1.5;
constexpr double kCornerRadius = 18;
constexpr double kBorder = 2;

} // namespace

EditFeature::EditFeature(Symbol systemImage, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent), symbol_(systemImage), title_(title), detail_(detail)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(title + QStringLiteral(", ") + detail);
}

TextBlock EditFeature::titleBlock() const
{
    return TextBlock(title_, textStyle(TypeStyle::smallSemibold, typeScale(this)));
}

TextBlock EditFeature::detailBlock() const
{
    return TextBlock(detail_, textStyle(TypeStyle::caption, typeScale(this)));
}

// A new detail can wrap to a different number of lines, so the layout is told to ask for the size
// again as well as repainting.
void EditFeature::setDetail(const QString &detail)
{
    if (detail == detail_)
        return;
    detail_ = detail;
    setAccessibleName(title_ + QStringLiteral(", ") + detail);
    updateGeometry();
    update();
}

void EditFeature::setOpacity(double opacity)
{
    if (opacity == opacity_)
        return;
    opacity_ = opacity;
    update();
}

double EditFeature::textWidth(double width) const
{
    // At a width of 300 this leaves 300 - 24 - 32 - 12 = 232. The lower bound keeps it positive on
    // very narrow widths.
    return std::max(1.0, width - 2 * kPadding - kIconSide - kSpacing);
}

double EditFeature::textHeight(double width) const
{
    const double w = textWidth(width);
    return titleBlock().heightForWidth(w) + kTextSpacing + detailBlock().heightForWidth(w);
}

QSize EditFeature::sizeHint() const
{
    // Wide enough for the longer of the two texts at its ideal width.
    const double text = std::max(titleBlock().idealWidth(), detailBlock().idealWidth());
    const int width = int(std::ceil(2 * kPadding + kIconSide + kSpacing + text));
    return QSize(width, heightForWidth(width));
}

QSize EditFeature::minimumSizeHint() const
{
    return QSize(int(2 * kPadding + kIconSide + kSpacing + 40), int(kMinimumHeight));
}

int EditFeature::heightForWidth(int width) const
{
    // The icon or the text, whichever is taller, sets the height, but never below 64: a text of 30
    // gives 32 + 24 = 56 and so 64, while a text of 52 gives 76.
    return int(std::ceil(std::max(kMinimumHeight, 2 * kPadding + std::max(kIconSide, textHeight(width)))));
}

void EditFeature::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF bounds(rect());
    paintInkBordered(painter, bounds, Palette::surface(), kCornerRadius, kBorder, Palette::ink());

    const QRectF circle(kPadding, bounds.center().y() - kIconSide / 2, kIconSide, kIconSide);
    paintInkBordered(painter, circle, Palette::highlight(), 999, kIconRing, Palette::ink());
    const double side = symbolSide(kIconPoints);
    paintSymbol(painter, symbol_, SymbolWeight::medium,
                QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), Palette::ink());

    const double left = circle.right() + kSpacing;
    const double width = textWidth(bounds.width());
    const TextBlock title = titleBlock();
    // Centres both texts as one block, so spare height is split evenly above and below.
    double top = bounds.center().y() - textHeight(bounds.width()) / 2;
    title.paint(painter, QPointF(left, top), width, Palette::ink());
    top += title.heightForWidth(width) + kTextSpacing;
    detailBlock().paint(painter, QPointF(left, top), width, Palette::muted());
}

} // namespace qs
