/*
 * Draws a round record button and animates two separate things: the disc's lift on hover and the
 * ring's pulse while recording. Hover and enabled changes go through the shadow, whose lift sets
 * the target of one animator; a recording change restarts the other. Both animators only request
 * repaints, and painting reads their values through discOffset() and ring(). All geometry derives
 * from the diameter, so painting, size hint and hit test share one frame.
 */
#include "ui/kit/record_button.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/button_style.h"
#include "ui/kit/layer.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

// Leaves room for the ring at full growth. With a diameter of 72 the frame is 100.8; the ring
// reaches 72 * 1.32 = 95.04, and its stroke, scaled along to 3.96, brings it to 99.
constexpr double kFrame = 1.4;
constexpr double kRingGrowth = 0.32;
constexpr double kRingOpacity = 0.8;
constexpr double kRingWidth = 3;
constexpr double kMark = 0.3;
constexpr double kMarkRadius = 0.06;
constexpr int kPulseMs = 1400;

} // namespace

RecordButton::RecordButton(bool recording, double diameter, QWidget *parent)
    : QAbstractButton(parent),
      recording_(recording),
      diameter_(diameter),
      shadow_(diameter / 2, true, false, true),
      lift_(0, this),
      pulse_(0, this)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&lift_, &Animator::valueChanged, this, [this] { update(); });
    connect(&pulse_, &Animator::valueChanged, this, [this] { update(); });
    setAccessibleName(recording_ ? QStringLiteral("Stop recording") : QStringLiteral("Start recording"));
    startPulse();
}

void RecordButton::setRecording(bool recording)
{
    // Setting the same value again must not restart a running pulse.
    if (recording == recording_)
        return;
    recording_ = recording;
    setAccessibleName(recording_ ? QStringLiteral("Stop recording") : QStringLiteral("Start recording"));
    startPulse();
    update();
}

void RecordButton::startPulse()
{
    // Back to the start first, so a new recording begins with the ring at the disc's size and
    // nothing is left over when idle.
    pulse_.setValue(0);
    if (!recording_)
        return;
    if (reduceMotion()) {
        // The ring stays at the disc's size and blinks.
        pulse_.loop(0, 1, Motion::fade().durationMs(), Motion::fade().easingCurve(), Animator::LoopMode::reverse);
    } else {
        // Frozen (sheets, screenshots), the ring rests half grown, where it shows.
        pulse_.loop(0, 1, kPulseMs, QEasingCurve(QEasingCurve::OutCubic), Animator::LoopMode::restart, 0.5);
    }
}

RecordButton::Ring RecordButton::ring() const
{
    if (!recording_)
        return {false, 1, 0};
    // The ring fades as it grows: p = 0.5 gives scale 1.16 and opacity 0.4, and at p = 1 it has
    // vanished, which hides the jump back to the start.
    const double p = pulse_.value();
    const double scale = reduceMotion() ? 1 : 1 + kRingGrowth * p;
    return {true, scale, kRingOpacity * (1 - p)};
}

QPointF RecordButton::discOffset() const { return QPointF(-lift_.value(), -lift_.value()); }

QSize RecordButton::sizeHint() const
{
    // Rounded up so the frame fits whole pixels: a diameter of 72 gives 100.8, so 101.
    const int side = int(std::ceil(kFrame * diameter_));
    return QSize(side, side);
}

QSize RecordButton::minimumSizeHint() const { return sizeHint(); }

QRectF RecordButton::discRect() const
{
    const double frame = kFrame * diameter_;
    const double inset = (frame - diameter_) / 2;
    return QRectF(inset, inset, diameter_, diameter_);
}

bool RecordButton::hitButton(const QPoint &pos) const
{
    const double radius = kFrame * diameter_ / 2;
    // Measures from the middle of the pixel to the centre of the frame. The circle is the whole
    // frame, 50.4 in radius for a diameter of 72, so clicks on the ring's area count too.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(radius, radius);
    return std::hypot(d.x(), d.y()) <= radius;
}

void RecordButton::followHover()
{
    // The enabled state is read anew on each call, because the lift worked out below depends on it
    // as well as on hover.
    shadow_.setEnabled(isEnabled());
    const bool reduced = reduceMotion();
    lift_.animateTo(shadow_.lift(reduced), HardShadowModifier::animation(reduced));
}

void RecordButton::enterEvent(QEnterEvent *event)
{
    shadow_.setHovering(true);
    followHover();
    QAbstractButton::enterEvent(event);
}

void RecordButton::leaveEvent(QEvent *event)
{
    shadow_.setHovering(false);
    followHover();
    QAbstractButton::leaveEvent(event);
}

void RecordButton::changeEvent(QEvent *event)
{
    // Enabling or disabling under a resting pointer brings no enter or leave event, so the lift
    // has to be updated from here.
    if (event->type() == QEvent::EnabledChange)
        followHover();
    QAbstractButton::changeEvent(event);
}

void RecordButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled (while a start or a save runs), it dims like the other buttons.
    paintLayer(painter, size(), isEnabled() ? 1 : kDisabledButtonOpacity, [this](QPainter &p) {
        const QRectF disc = discRect();
        const Ring r = ring();
        if (r.shown && r.opacity > 0) {
            p.save();
            // Multiplied with the painter's present opacity, not set outright, so any dimming
            // already on the painter also applies to the ring.
            p.setOpacity(p.opacity() * r.opacity);
            p.translate(disc.center());
            p.scale(r.scale, r.scale);
            p.translate(-disc.center());
            p.setPen(QPen(Palette::accent(), kRingWidth));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(disc);
            p.restore();
        }
        // Painted after the ring and before the face, so the disc covers the ring's inner part and
        // the ring seems to come out from behind it.
        shadow_.paintShadow(p, disc);
        const QRectF face = disc.translated(discOffset());
        paintInkBordered(p, face, Palette::accent(), metrics::Radius::pill, metrics::Stroke::border, Palette::ink());
        // The mark stays put when the disc lifts.
        const double side = kMark * diameter_;
        const QRectF mark(disc.center().x() - side / 2, disc.center().y() - side / 2, side, side);
        if (recording_)
            p.fillPath(roundedRectPath(mark, kMarkRadius * diameter_, CornerStyle::continuous), Palette::onAccent());
        else
            p.fillPath(roundedRectPath(mark, metrics::Radius::pill), Palette::onAccent());
    });
}

} // namespace qs
