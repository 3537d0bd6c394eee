/*
 * Draws a label and a switch as one checkable row, without a child widget for the switch. The row
 * keeps its own Animator, which follow() steers whenever the checked state is set, and paintEvent
 * hands the Animator's value to InkSwitch::paintSwitch. The label takes what width the track and
 * the gap leave.
 */
#include "ui/kit/ink_toggle.h"

#include "design/color_token.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/ink_switch.h"
#include "ui/kit/text_block.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kSpacing = 12;

} // namespace

InkToggle::InkToggle(const QString &label, bool on, QWidget *parent)
    : QAbstractButton(parent), knob_(InkSwitch::knobLeft(on), this)
{
    // The role first: any accessibility event before it would fix Qt's own.
    setAccessibleRole(this, AccessibleRole::checkBox);
    setText(label);
    setCheckable(true);
    // knob_ already stands at the place for this state, so the follow() reached from here has no
    // distance to cover.
    setChecked(on);
    setAccessibleName(label);
    setAccessibleValue(this, on ? QStringLiteral("On") : QStringLiteral("Off"));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&knob_, &Animator::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::toggled, this, [this] { follow(); });
}

QFont InkToggle::labelFont() const { return textStyle(TypeStyle::bodyMedium, typeScale(this)); }

void InkToggle::follow()
{
    setAccessibleValue(this, isChecked() ? QStringLiteral("On") : QStringLiteral("Off"));
    knob_.animateTo(InkSwitch::knobLeft(isChecked()), Motion::layout(reduceMotion()));
}

void InkToggle::checkStateSet()
{
    // Qt calls this from within setChecked even when the button's signals are blocked, so the knob
    // and the accessible value keep up where toggled would not arrive.
    QAbstractButton::checkStateSet();
    follow();
}

void InkToggle::nextCheckState() { setChecked(!isChecked()); }

QSize InkToggle::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    // A label 100.2 wide gives 101 + 12 + 44 = 157. The height is at least the track's 26, more
    // when the scaled font needs it.
    const double width = std::ceil(metrics.horizontalAdvance(text())) + kSpacing + InkSwitch::kSize.width();
    const double height = std::max<double>(InkSwitch::kSize.height(), std::ceil(metrics.height()));
    return QSize(int(width), int(height));
}

// Leaves 40 points beside the track, of which the gap takes 12 and the label 28.
QSize InkToggle::minimumSizeHint() const { return QSize(InkSwitch::kSize.width() + 40, sizeHint().height()); }

double InkToggle::firstBaseline() const
{
    const QFontMetricsF metrics(labelFont());
    // Centred in the actual height, so the baseline moves if the row is made taller than its hint.
    return (height() - metrics.height()) / 2 + metrics.ascent();
}

void InkToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF track(InkSwitch::kSize);
    // A row of 200 leaves 200 - 44 - 12 = 144 for the label; below 56 the label's width stops at
    // zero.
    const double labelWidth = std::max(0.0, width() - track.width() - kSpacing);
    const TextBlock label(text(), labelFont(), Qt::AlignLeft, TextBlock::Wrap::singleLine);
    label.paint(painter, QPointF(0, (height() - label.heightForWidth(labelWidth)) / 2), labelWidth, Palette::ink());
    InkSwitch::paintSwitch(painter, QRectF(QPointF(width() - track.width(), (height() - track.height()) / 2), track),
                           isChecked(), knob_.value());
}

} // namespace qs
