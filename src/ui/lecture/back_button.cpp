/*
 * Draws a capsule button with a chevron and a title, and runs one stored action from a click or
 * from two shortcuts. Measuring and painting share the same constants and titleFont(), so the size
 * hint fits what paintEvent draws. The height is fixed, and only the title's width and the type
 * scale change the size.
 */
#include "ui/lecture/back_button.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/button_style.h"
#include "ui/kit/symbol.h"

#include <QFontMetricsF>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>

#include <cmath>

namespace qs {
namespace {

constexpr double kHeight = 28;
constexpr double kPadding = 12;
constexpr double kSpacing = 6;
constexpr double kChevronPoints = 11;
constexpr double kBorder = 1.5;
constexpr double kPressedOpacity = 0.6;

} // namespace

BackButton::BackButton(QString title, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), action_(std::move(action))
{
    setText(title);
    setAccessibleName(QStringLiteral("Back to ") + title);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    // The shortcuts call the action directly, so clicked is not emitted for them, and they make
    // their own enabled check. The button owns them.
    for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (isEnabled() && action_)
                action_();
        });
    }
}

QFont BackButton::titleFont() const { return textStyle(TypeStyle::smallSemibold, typeScale(this)); }

double BackButton::labelWidth() const
{
    return symbolSide(kChevronPoints) + kSpacing + QFontMetricsF(titleFont()).horizontalAdvance(text());
}

QSize BackButton::sizeHint() const { return QSize(int(std::ceil(labelWidth() + 2 * kPadding)), int(kHeight)); }

QSize BackButton::minimumSizeHint() const { return sizeHint(); }

bool BackButton::hitButton(const QPoint &pos) const
{
    // Tests the pixel's centre against the capsule, so a press in the corners outside the curve
    // does not count.
    return roundedRectPath(QRectF(rect()), metrics::Radius::pill).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void BackButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF face(0, 0, width(), kHeight);
    const double opacity = isEnabled() ? 1 : kDisabledButtonOpacity;
    painter.setOpacity(opacity);
    paintInkBordered(painter, face, Palette::surface(), metrics::Radius::pill, kBorder, Palette::ink());
    // Only the chevron and title fade while pressed, because the capsule is already painted. The
    // factor multiplies the enabled or disabled opacity.
    if (isDown())
        painter.setOpacity(opacity * kPressedOpacity);
    const double box = symbolSide(kChevronPoints);
    double x = kPadding;
    paintSymbol(painter, Symbol::chevronLeft, SymbolWeight::bold, QRectF(x, (kHeight - box) / 2, box, box),
                Palette::ink());
    x += box + kSpacing;
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Palette::ink());
    // Centres the line by its full height: with a height of 16 and an ascent of 12, the baseline
    // is at 6 + 12 = 18.
    painter.drawText(QPointF(x, (kHeight - metrics.height()) / 2 + metrics.ascent()), text());
}

} // namespace qs
