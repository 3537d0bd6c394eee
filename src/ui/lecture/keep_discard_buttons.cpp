/*
 * Changes a reel's decision and title through the store, and draws the capsule button that shows
 * such a decision. The button only displays the selection it is given: a click leaves it alone,
 * and the owner calls setSelected. Painting, hit testing and the size hint share the same
 * measures, so they have to change together.
 */
#include "ui/lecture/keep_discard_buttons.h"

#include "design/color_token.h"
#include "library/lecture_store.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qs {

// Works on a local copy of the lecture, so the store may change while the loop runs. An unknown
// lecture or reel does nothing.
void decideReel(LectureStore &store, const QUuid &lecture, const QUuid &reel, KeepDecision decision)
{
    if (const auto l = store.lecture(lecture))
        for (const Reel &r : l->reels)
            if (r.id == reel && r.decision != decision)
                store.setDecision(decision, reel, lecture);
}

void renameReel(LectureStore &store, const QUuid &lecture, const QUuid &reel, const QString &title)
{
    store.update(lecture, [reel, title](Lecture &l) {
        for (Reel &r : l.reels)
            if (r.id == reel) {
                r.title = title;
                return;
            }
    });
}

namespace {

constexpr double kHeight = 32;
constexpr double kGap = 5;
constexpr double kSymbol = 11;

} // namespace

DecisionButton::Look DecisionButton::look(bool selected, Tone tone)
{
    if (!selected)
        return {Palette::surface(), Palette::ink()};
    if (tone == Tone::keep)
        return {Palette::accent(), Palette::onAccent()};
    return {Palette::ink(), Palette::background()};
}

DecisionButton::DecisionButton(const QString &title, Symbol symbol, bool selected, Tone tone, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), selected_(selected), tone_(tone)
{
    setAccessibleRole(this, AccessibleRole::selectableButton);
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::TabFocus);
    // Two in a row share the width equally whatever their titles.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHorizontalStretch(1);
    setSizePolicy(policy);
    // Must precede setChecked, which Qt ignores on a button that is not checkable.
    setCheckable(true);
    setChecked(selected);
}

void DecisionButton::setSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    setChecked(selected);
    update();
}

// The 24 leaves 12 px a side. The size policy ignores the width in layouts, so paintEvent must
// cope with less.
QSize DecisionButton::sizeHint() const
{
    const QFontMetricsF metrics(textStyle(TypeStyle::smallSemibold, typeScale(this)));
    return QSize(int(std::ceil(symbolSide(kSymbol) + kGap + metrics.horizontalAdvance(text()) + 24)), int(kHeight));
}

QSize DecisionButton::minimumSizeHint() const { return QSize(int(kHeight), int(kHeight)); }

bool DecisionButton::hitButton(const QPoint &pos) const
{
    // Tests the pixel's centre against the painted outline, so clicks in the corners outside the
    // capsule miss.
    return roundedRectPath(QRectF(rect()), 999).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void DecisionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const Look colours = look(selected_, tone_);
    const QRectF box(rect());
    paintInkBordered(painter, box, colours.fill, 999, 2, Palette::ink());
    const QFont font = textStyle(TypeStyle::smallSemibold, typeScale(this));
    const QFontMetricsF metrics(font);
    const double side = symbolSide(kSymbol);
    const double width = side + kGap + metrics.horizontalAdvance(text());
    // Centres symbol and title together but starts no closer than 8 px: content of 80 in a box of
    // 90 would start at 5, so 8 is used.
    const double x = std::max(8.0, (box.width() - width) / 2);
    paintSymbol(painter, symbol_, SymbolWeight::bold, QRectF(x, (box.height() - side) / 2, side, side), colours.text);
    painter.setFont(font);
    painter.setPen(colours.text);
    // Centres the text by its baseline: height 32, ascent 12 and descent 4 give 20, so the text
    // spans 8 to 24.
    painter.drawText(QPointF(x + side + kGap, (box.height() + metrics.ascent() - metrics.descent()) / 2), text());
    if (hasFocus())
        paintFocusRing(painter, box, true, 999);
}

} // namespace qs
