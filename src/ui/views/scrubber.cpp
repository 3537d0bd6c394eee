/*
 * Draws and drives a slider whose position and duration are in seconds. Mouse input and steps go
 * through moveByUser, which clamps, stores through setPosition and then emits positionChanged;
 * setPosition alone stays silent, so a player can feed in its own time without hearing it back.
 * The painted parts and positionAt share trackRect, so a press moves the knob to the pointer. A
 * custom accessible interface exposes the same value, limits and steps to assistive technology.
 */
#include "ui/views/scrubber.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "library/format.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace qs {
namespace {

constexpr int kHeight = 20;
constexpr double kTrackHeight = 6;
constexpr double kMarkWidth = 2;
constexpr double kMarkHeight = 12;
constexpr double kKnob = 16;
constexpr double kKnobBorder = 2;
constexpr double kStep = 10;

// Filters NaN and infinity before clamping: comparisons with NaN are false, so std::clamp would
// let it through.
double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

// One adjustable element named by the widget, valued by the position's time.
class ScrubberAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ScrubberAccessible(Scrubber *scrubber) : QAccessibleWidget(scrubber, QAccessible::Slider) {}

    // Qt finds the value interface through this cast. The static_cast matters because the second
    // base sits at another address than the object itself.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Format::duration(scrubber()->position());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == increaseAction())
            scrubber()->increment();
        else if (name == decreaseAction())
            scrubber()->decrement();
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return scrubber()->position(); }
    // A value that does not convert to a number counts as 0, and one past the end stops there:
    // with a duration of 90, a request for 120 sets 90. The signal follows, as for a drag, so the
    // player seeks along.
    void setCurrentValue(const QVariant &value) override
    {
        const double seconds = std::clamp(finiteOrZero(value.toDouble()), 0.0, scrubber()->duration());
        if (seconds == scrubber()->position())
            return;
        scrubber()->setPosition(seconds);
        emit scrubber()->positionChanged(seconds);
    }
    QVariant maximumValue() const override { return scrubber()->duration(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return kStep; }

private:
    Scrubber *scrubber() const { return static_cast<Scrubber *>(widget()); }
};

QAccessibleInterface *scrubberFactory(const QString &, QObject *object)
{
    // Null for other classes leaves them to Qt's remaining factories.
    if (auto *scrubber = qobject_cast<Scrubber *>(object))
        return new ScrubberAccessible(scrubber);
    return nullptr;
}

} // namespace

Scrubber::Scrubber(QWidget *parent) : QWidget(parent)
{
    // Accessibility factories are registered for the whole process, so the first scrubber installs
    // this one and later ones skip it.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(scrubberFactory); });
    setAccessibleName(QStringLiteral("Playback position"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
}

// The value is not limited to the duration, so a position may arrive before its duration does;
// fraction keeps the knob on the track meanwhile. An unchanged value returns early and causes
// neither a repaint nor an accessibility event.
void Scrubber::setPosition(double seconds)
{
    seconds = finiteOrZero(seconds);
    if (seconds == position_)
        return;
    position_ = seconds;
    update();
    QAccessibleValueChangeEvent event(this, position_);
    QAccessible::updateAccessibility(&event);
}

void Scrubber::setDuration(double seconds)
{
    // Never negative, because 0 to duration_ serves as a std::clamp range, which needs its lower
    // bound first.
    seconds = std::max(finiteOrZero(seconds), 0.0);
    if (seconds == duration_)
        return;
    duration_ = seconds;
    update();
}

void Scrubber::setChapters(QList<double> chapters)
{
    chapters_ = std::move(chapters);
    update();
}

double Scrubber::fraction(double seconds) const
{
    if (duration_ <= 0)
        return 0;
    return std::clamp(seconds / duration_, 0.0, 1.0);
}

// A widget 200 wide and 20 high gets a track from x 8 to 192, 184 long, with its top at 7.
QRectF Scrubber::trackRect() const
{
    const double width = std::max(0.0, this->width() - kKnob);
    return QRectF(kKnob / 2, (height() - kTrackHeight) / 2, width, kTrackHeight);
}

QRectF Scrubber::playedRect() const
{
    const QRectF track = trackRect();
    // At least as wide as it is high, so the rounded ends keep their shape near 0.
    return QRectF(track.left(), track.top(), std::max(track.width() * fraction(position_), kTrackHeight),
                  kTrackHeight);
}

// In a widget 200 wide, 30 s of 120 s puts the centre at 8 + 184 * 0.25 = 54, so the knob spans 46
// to 62.
QRectF Scrubber::knobRect() const
{
    const QRectF track = trackRect();
    const double x = track.left() + track.width() * fraction(position_);
    return QRectF(x - kKnob / 2, (height() - kKnob) / 2, kKnob, kKnob);
}

QList<QRectF> Scrubber::chapterMarks() const
{
    QList<QRectF> marks;
    if (duration_ <= 0)
        return marks;
    const QRectF track = trackRect();
    for (double c : chapters_) {
        // Starts outside the recording are dropped, not clamped, so they don't pile up as false
        // marks at the ends.
        if (!std::isfinite(c) || c < 0 || c > duration_)
            continue;
        const double x = track.left() + track.width() * c / duration_;
        marks.append(QRectF(x - kMarkWidth / 2, (height() - kMarkHeight) / 2, kMarkWidth, kMarkHeight));
    }
    return marks;
}

// The inverse of knobRect's centre: x 54 in a widget 200 wide gives 120 * 46 / 184 = 30 s of 120
// s. Without a track there is nothing to divide by, hence the 0.
double Scrubber::positionAt(double x) const
{
    const QRectF track = trackRect();
    if (track.width() <= 0)
        return 0;
    return std::clamp(duration_ * (x - track.left()) / track.width(), 0.0, duration_);
}

void Scrubber::moveByUser(double seconds)
{
    seconds = std::clamp(seconds, 0.0, duration_);
    if (seconds == position_)
        return;
    // Stored before the signal, so a slot that reads position() gets the new value.
    setPosition(seconds);
    emit positionChanged(seconds);
}

void Scrubber::increment() { moveByUser(std::min(position_ + kStep, duration_)); }

void Scrubber::decrement() { moveByUser(std::max(position_ - kStep, 0.0)); }

QSize Scrubber::sizeHint() const { return QSize(200, kHeight); }

QSize Scrubber::minimumSizeHint() const { return QSize(int(kKnob) * 2, kHeight); }

void Scrubber::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Set before the move, so slots of the first positionChanged already find isDragging() true.
    dragging_ = true;
    moveByUser(positionAt(event->position().x()));
}

void Scrubber::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with another button held arrive here too; only a drag begun with the left button
    // counts.
    if (!dragging_) {
        event->ignore();
        return;
    }
    moveByUser(positionAt(event->position().x()));
}

void Scrubber::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !dragging_) {
        event->ignore();
        return;
    }
    moveByUser(positionAt(event->position().x()));
    // Cleared after the last move, so its signal still counts as part of the drag.
    dragging_ = false;
}

void Scrubber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted from back to front: the marks lie over the played part and the knob covers both.
    const QRectF track = trackRect();
    painter.fillPath(roundedRectPath(track, kTrackHeight / 2, CornerStyle::continuous), Palette::line());
    painter.fillPath(roundedRectPath(playedRect(), kTrackHeight / 2, CornerStyle::continuous), Palette::accent());
    for (const QRectF &mark : chapterMarks())
        painter.fillRect(mark, Palette::ink());
    paintInkBordered(painter, knobRect(), Palette::surface(), metrics::Radius::pill, kKnobBorder, Palette::ink());
}

} // namespace qs
