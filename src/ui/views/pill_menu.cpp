/*
 * Draws two buttons that open a menu: a pill with a title and a round one with an ellipsis. Both
 * leave the popup to QToolButton and replace its sizes, its painting and its hit area, so that
 * only the drawn shape reacts to a press. The pill's hints and its painting add up the same
 * paddings and symbol sides, so a change to one needs the same change in the other.
 */
#include "ui/views/pill_menu.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/text.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kHeight = 30;
constexpr double kPadding = 12;
constexpr double kSpacing = 6;
constexpr double kSymbolPoints = 11;
constexpr double kChevronPoints = 9;
constexpr double kCardMenu = 30;
constexpr double kCardSymbolPoints = 13;
constexpr double kCardOutline = 1.5;

} // namespace

PillMenu::PillMenu(const QString &title, std::optional<Symbol> symbol, bool fill, QMenu *menu, QWidget *parent)
    : QToolButton(parent), symbol_(symbol), fill_(fill)
{
    setText(title);
    // QToolButton does not take ownership of the menu; whoever made it must keep it alive and
    // delete it.
    setMenu(menu);
    // A press opens the menu at once, with no action of the button's own.
    setPopupMode(QToolButton::InstantPopup);
    // The button is reached with the Tab key, but a click doesn't take the focus from where the
    // user was working.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(fill ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PillMenu::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    // The title is part of the size hint, so the layout has to measure again.
    updateGeometry();
    update();
}

double PillMenu::contentWidth(bool withTitle) const
{
    const QFont font = textStyle(TypeStyle::smallSemibold, typeScale(this));
    // The fixed part: padding on both sides and the chevron. A symbol and a title each add their
    // width and one spacing. With a chevron of 10 and a title of 80, the pill is 24 + 10 + 80 + 6
    // = 120 wide.
    double width = 2 * kPadding + symbolSide(kChevronPoints);
    if (symbol_)
        width += symbolSide(kSymbolPoints) + kSpacing;
    if (withTitle)
        width += std::ceil(QFontMetricsF(font).horizontalAdvance(text())) + kSpacing;
    return width;
}

QSize PillMenu::sizeHint() const { return QSize(int(std::ceil(contentWidth(true))), int(kHeight)); }

QSize PillMenu::minimumSizeHint() const
{
    // A filling pill may shrink until 40 is left for the title and its spacing, and the title is
    // then elided. A hugging one never asks for less than its full title.
    return fill_ ? QSize(int(std::ceil(contentWidth(false) + 40)), int(kHeight)) : sizeHint();
}

bool PillMenu::hitButton(const QPoint &pos) const
{
    // Adding a half tests the centre of the pixel, not its corner. Presses in the cut-off corners
    // miss the button.
    return roundedRectPath(QRectF(rect()), kHeight / 2, CornerStyle::continuous).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PillMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face(0, 0, width(), kHeight);
    paintInkBordered(painter, face, Palette::surface(), metrics::Radius::pill, metrics::Stroke::border, Palette::ink());
    double x = kPadding;
    const double middle = face.center().y();
    if (symbol_) {
        const double side = symbolSide(kSymbolPoints);
        paintSymbol(painter, *symbol_, SymbolWeight::semibold, QRectF(x, middle - side / 2, side, side), Palette::ink());
        x += side + kSpacing;
    }
    const double chevron = symbolSide(kChevronPoints);
    // At the right edge: right after the title when hugging, pushed out when filling.
    const double chevronLeft = width() - kPadding - chevron;
    const QFont font = textStyle(TypeStyle::smallSemibold, typeScale(this));
    const QFontMetricsF metrics(font);
    // What is left between the symbol and the chevron: a pill 200 wide with a chevron of 10 and no
    // symbol leaves 160. The floor of zero covers a pill too narrow for its parts.
    const double titleWidth = std::max(0.0, chevronLeft - kSpacing - x);
    painter.setFont(font);
    painter.setPen(Palette::ink());
    // Centres the line and then moves down to its baseline: with a height of 18 and an ascent of
    // 14, the baseline is at 15 - 9 + 14 = 20.
    painter.drawText(QPointF(x, middle - metrics.height() / 2 + metrics.ascent()),
                     elideGraphemes(text(), metrics, titleWidth));
    paintSymbol(painter, Symbol::chevronDown, SymbolWeight::bold,
                QRectF(chevronLeft, middle - chevron / 2, chevron, chevron), Palette::ink());
}

CardMenu::CardMenu(const QString &label, QMenu *menu, QWidget *parent) : QToolButton(parent)
{
    setMenu(menu);
    setPopupMode(QToolButton::InstantPopup);
    // No text is drawn, so the label is given to screen readers here and to the mouse as a
    // tooltip.
    setAccessibleName(label);
    setToolTip(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CardMenu::sizeHint() const { return QSize(int(kCardMenu), int(kCardMenu)); }
QSize CardMenu::minimumSizeHint() const { return sizeHint(); }

bool CardMenu::hitButton(const QPoint &pos) const
{
    // Distance from the pixel's centre to the circle's centre. The corner pixel at 0, 0 is about
    // 20.5 away and misses the radius of 15; the top one at 15, 0 is about 14.5 away and hits.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(kCardMenu / 2, kCardMenu / 2);
    return std::hypot(d.x(), d.y()) <= kCardMenu / 2;
}

void CardMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Placed from the top left like the circle in hitButton, so the two agree only while both use
    // the same origin and diameter.
    const QRectF circle(0, 0, kCardMenu, kCardMenu);
    paintInkBordered(painter, circle, Palette::surface(), metrics::Radius::pill, kCardOutline, Palette::ink());
    const double side = symbolSide(kCardSymbolPoints);
    paintSymbol(painter, Symbol::ellipsis, SymbolWeight::bold,
                QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), Palette::ink());
}

} // namespace qs
