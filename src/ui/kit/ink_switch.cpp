/*
 * Draws a checkable capsule whose knob slides between two resting places. Changes of the checked
 * state end in follow(), which updates the accessible value and sends the Animator to the new
 * place, and each value it reports causes a repaint. paintSwitch is static and takes its whole
 * state as arguments, so another widget with its own Animator can draw the same switch.
 */
#include "ui/kit/ink_switch.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/accessibility.h"

#include <QPainter>

namespace qs {
namespace {

constexpr double kKnob = 18;
constexpr double kInset = 4;

} // namespace

InkSwitch::InkSwitch(bool on, const QString &label, QWidget *parent)
    : QAbstractButton(parent), knob_(knobLeft(on), this)
{
    // The role first: any accessibility event before it would fix Qt's own.
    setAccessibleRole(this, AccessibleRole::checkBox);
    // Must come before setChecked, which has no effect on a button that is not checkable.
    setCheckable(true);
    setChecked(on);
    setAccessibleName(label);
    setAccessibleValue(this, on ? QStringLiteral("On") : QStringLiteral("Off"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&knob_, &Animator::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this] { follow(); });
}

// The on position mirrors the off one: 44 - 4 - 18 = 22 leaves the same inset of 4 at the right.
double InkSwitch::knobLeft(bool on) { return on ? kSize.width() - kInset - kKnob : kInset; }

void InkSwitch::paintSwitch(QPainter &painter, const QRectF &track, bool on, double knobLeft)
{
    paintInkBordered(painter, track, on ? Palette::accent() : Palette::line(), track.height() / 2, metrics::Stroke::border,
                     Palette::ink());
    const QRectF knob(track.left() + knobLeft, track.top() + (track.height() - kKnob) / 2, kKnob, kKnob);
    paintInkBordered(painter, knob, on ? Palette::onAccent() : Palette::surface(), metrics::Radius::pill,
                     metrics::Stroke::border, Palette::ink());
}

// A change can arrive twice, from checkStateSet and then from toggled. Both read the current state
// and aim at the same place.
void InkSwitch::follow()
{
    setAccessibleValue(this, isChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
    knob_.animateTo(knobLeft(isChecked()), Motion::layout(reduceMotion()));
}

void InkSwitch::checkStateSet()
{
    QAbstractButton::checkStateSet();
    follow();
}

void InkSwitch::nextCheckState() { setChecked(!isChecked()); }

bool InkSwitch::hitButton(const QPoint &pos) const
{
    // Half the height, 13, makes the ends full half circles, so the corner pixels do not answer.
    return roundedRectPath(QRectF(QPointF(0, 0), QSizeF(kSize)), kSize.height() / 2.0)
        .contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void InkSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSwitch(painter, QRectF(QPointF(0, 0), QSizeF(kSize)), isChecked(), knob_.value());
}

} // namespace qs
