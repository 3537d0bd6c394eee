/*
 * Draws the floating recording pill and keeps it in step with the app model. The presenter turns
 * phase, time, pen, shortcut and reduce motion into one HUDState value, which the constructor uses
 * to build the row of widgets and refresh() compares with the next one to change only what
 * differs. The gate is given refresh() and watches the model signals behind those inputs, while
 * clicks travel the other way, straight to the model. The dot has no state of its own: it reads
 * colour and opacity back from the HUD when it paints, so state_ must be filled before anything is
 * drawn.
 */
#include "ui/recording/recording_hud.h"

#include "app/app_model.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "library/format.h"
#include "ui/kit/icon_button.h"
#include "ui/recording/pen_activity.h"
#include "ui/recording/recording_texts.h"
#include "ui/recording/tabular_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace qs {
namespace {

constexpr double kDot = 10;
constexpr double kTimeSize = 15;
constexpr double kTimeMinimum = 46;
constexpr QSizeF kSeparator{1.5, 22};
constexpr double kPauseDiameter = 30;
constexpr double kStopSquare = 10;
constexpr double kStopRadius = 3;

// The status dot; its colour and opacity come from the HUD.
class StatusDot : public QWidget {
public:
    // The dot keeps a reference, not a copy, so it must not outlive the HUD. The HUD's layout
    // makes it a child, which ties their lives together.
    StatusDot(const RecordingHUD &hud, QWidget *parent = nullptr) : QWidget(parent), hud_(hud)
    {
        setFixedSize(int(kDot), int(kDot));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(hud_.dotOpacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::of(hud_.state().dot));
        painter.drawEllipse(QRectF(0, 0, kDot, kDot));
    }

private:
    const RecordingHUD &hud_;
};

class Separator : public QWidget {
public:
    // The widget is 2 wide but the line is 1.5, so painting starts at (2 - 1.5) / 2 = 0.25 to
    // centre it.
    Separator() { setFixedSize(2, int(kSeparator.height())); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(QPointF((width() - kSeparator.width()) / 2, 0), kSeparator), Palette::line());
    }
};

QFont timeFont()
{
    // The lookup by PostScript name can come back empty; the app's own face at the same size then
    // takes its place.
    return Font::byPostScriptName(QStringLiteral("Inter-SemiBold"), kTimeSize)
        .value_or(Font::qs(FontFace::interSemiBold, kTimeSize));
}

} // namespace

namespace RecordingHUDPresenter {

// Pure function of its arguments, so equal inputs give equal states and refresh() can rely on
// comparison. Phases other than paused share the danger colour and the pause symbol, but the pulse
// and the pen indicator need the recording phase itself.
HUDState state(const RecordingPhase &phase, double elapsed, bool penActive, const RecordShortcut &shortcut,
               bool reduceMotion)
{
    const bool paused = phase.is(RecordingPhase::Kind::paused);
    const bool recording = phase.is(RecordingPhase::Kind::recording);
    const QString time = Format::duration(elapsed);
    // The values are matched to HUDState by position. Several neighbours share a type, so a
    // swapped pair of strings would still compile; keep this order equal to the struct's.
    return {paused ? ColorToken::muted : ColorToken::danger,
            recording && !reduceMotion,
            time,
            (paused ? RecordingTexts::pausedAt : RecordingTexts::recordingAt) + time,
            penActive && recording,
            paused ? Symbol::playFill : Symbol::pauseFill,
            paused ? RecordingTexts::resume : RecordingTexts::pause,
            RecordingTexts::stopTip + shortcut.display() + QStringLiteral(")")};
}

} // namespace RecordingHUDPresenter

StopButton::StopButton(QWidget *parent) : QAbstractButton(parent)
{
    setAccessibleName(RecordingTexts::stopRecording);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize StopButton::sizeHint() const
{
    return QSize(int(kDiameter), int(kDiameter));
}

// Clicks count inside the circle, not the square widget around it. With a 30 point button the
// centre is (15, 15): the corner (0, 0) is about 21.2 away and misses, while (15, 0) is exactly 15
// away and still hits.
bool StopButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= kDiameter / 2;
}

void StopButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, kDiameter, kDiameter);
    paintInkBordered(painter, circle, Palette::accent(), 999, 2, Palette::ink());
    // Centred by stepping back half the side: 15 - 5 gives a square from 10 to 20 on both axes.
    const QRectF square(circle.center() - QPointF(kStopSquare / 2, kStopSquare / 2), QSizeF(kStopSquare, kStopSquare));
    painter.fillPath(roundedRectPath(square, kStopRadius, CornerStyle::continuous), Palette::onAccent());
}

RecordingHUD::RecordingHUD(AppModel &model, QWidget *parent)
    : QWidget(parent), model_(model), shadow_(999, false, false, true), pulse_(1),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    // Filled before the children are made, because the label, pen indicator and buttons take their
    // first values from it.
    state_ = RecordingHUDPresenter::state(model.phase(), model.elapsed(), model.penActive(), model.recordShortcut(),
                                          reduceMotion());
    auto *row = new QHBoxLayout(this);
    // The right margin is 8 + 6 = 14 and the bottom one 6, so the content is laid out within the
    // capsule and the shadow's strip stays empty.
    row->setContentsMargins(16, 0, int(8 + kShadowRoom), int(kShadowRoom));
    row->setSpacing(12);
    // The layout holds the widget at its size hint, so the pill resizes itself when the time text
    // needs more or less room.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The strut makes the row at least 48 high whatever its children ask for; with the bottom
    // margin the widget is then 54 high.
    row->addStrut(int(kHeight));
    dot_ = new StatusDot(*this);
    row->addWidget(dot_);
    time_ = new TabularLabel(state_.time, timeFont(), ColorToken::ink, kTimeMinimum, Qt::AlignLeft);
    row->addWidget(time_);
    pen_ = new PenActivity(state_.penActive);
    row->addWidget(pen_);
    row->addWidget(new Separator);
    pause_ = new IconButton(state_.pauseSymbol, state_.pauseLabel, false, kPauseDiameter);
    row->addWidget(pause_);
    stop_ = new StopButton;
    stop_->setToolTip(state_.stopTip);
    row->addWidget(stop_);

    // The click handlers hold the model weakly, so a click after the model is destroyed does
    // nothing.
    QPointer<AppModel> owner(&model);
    connect(pause_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->togglePause();
    });
    connect(stop_, &QAbstractButton::clicked, this, [owner] {
        if (owner)
            owner->stopRecording();
    });
    connect(&pulse_, &Animator::valueChanged, dot_, qOverload<>(&QWidget::update));
    // The pulse starts when the HUD is made and runs for its life; the dot
    // shows it only while recording.
    if (!reduceMotion())
        pulse_.loop(1, kDotOpacity, kPulseMs, Animation::easeInOut(kPulseMs / 1000.0).easingCurve(),
                    Animator::LoopMode::reverse);
    time_->setAccessibleName(state_.timeLabel);

    // Watched last, when the children that refresh() writes to exist.
    gate_->watch(&model, &AppModel::phaseChanged);
    gate_->watch(&model, &AppModel::elapsedChanged);
    gate_->watch(&model, &AppModel::penActiveChanged);
    gate_->watch(&model, &AppModel::recordShortcutChanged);
}

// The animator's value counts only while the state pulses; otherwise the dot is drawn fully opaque
// wherever the running loop happens to be.
double RecordingHUD::dotOpacity() const
{
    return state_.pulses ? pulse_.value() : 1.0;
}

QRectF RecordingHUD::capsuleRect() const
{
    return QRectF(0, 0, width() - kShadowRoom, kHeight);
}

void RecordingHUD::refresh()
{
    const HUDState next = RecordingHUDPresenter::state(model_.phase(), model_.elapsed(), model_.penActive(),
                                                       model_.recordShortcut(), reduceMotion());
    // A change of elapsed time that formats to the same text gives an equal state and ends here.
    if (next == state_)
        return;
    const HUDState last = state_;
    state_ = next;
    // The animator repaints the dot during a pulse, but a change of colour or the end of pulsing
    // needs its own repaint, or the dot could stay half faded.
    if (next.dot != last.dot || next.pulses != last.pulses)
        dot_->update();
    time_->setText(next.time);
    time_->setAccessibleName(next.timeLabel);
    pen_->setActive(next.penActive);
    // Symbol and label both follow from the paused phase, so comparing the symbol covers the two.
    if (next.pauseSymbol != last.pauseSymbol) {
        pause_->setSymbol(next.pauseSymbol);
        pause_->setLabel(next.pauseLabel);
    }
    if (next.stopTip != last.stopTip)
        stop_->setToolTip(next.stopTip);
}

void RecordingHUD::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // The shadow goes first so that the capsule covers the part beneath it.
    shadow_.paintShadow(painter, capsule);
    paintInkBordered(painter, capsule, Palette::surface(), 999, 2, Palette::ink());
}

} // namespace qs
