#pragma once

#include "app/app_types.h"
#include "capture/record_shortcut.h"
#include "design/color_token.h"
#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/symbol.h"

#include <QAbstractButton>
#include <QWidget>

namespace qs {

class AppModel;
class IconButton;
class PenActivity;
class TabularLabel;

// What the HUD shows for a phase, time, pen and shortcut.
struct HUDState {
    ColorToken dot;
    bool pulses;     // the dot swings while recording, unless reduce motion is on
    QString time;
    QString timeLabel; // what assistive technology reads for the time
    bool penActive;
    Symbol pauseSymbol;
    QString pauseLabel;
    QString stopTip;
    bool operator==(const HUDState &) const = default;
};

namespace RecordingHUDPresenter {
HUDState state(const RecordingPhase &phase, double elapsed, bool penActive, const RecordShortcut &shortcut,
               bool reduceMotion);
} // namespace RecordingHUDPresenter

// The HUD's stop button: an accent circle with an ink ring and a small square.
class StopButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double kDiameter = 30;
    explicit StopButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool hitButton(const QPoint &pos) const override;
    void paintEvent(QPaintEvent *event) override;
};

// The floating pill of a running recording: a pulsing dot, the time, the pen
// indicator, pause or resume, and stop. The capsule stands on a hard shadow;
// the widget keeps 6 points right and below for it. Everything follows the
// app model.
class RecordingHUD : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHeight = 48;
    static constexpr double kShadowRoom = 6;
    static constexpr double kDotOpacity = 0.35;
    static constexpr int kPulseMs = 800;

    explicit RecordingHUD(AppModel &model, QWidget *parent = nullptr);

    const HUDState &state() const { return state_; }
    // The dot's opacity now.
    double dotOpacity() const;
    bool isPulsing() const { return pulse_.isLooping(); }
    TabularLabel *timeLabel() const { return time_; }
    PenActivity *pen() const { return pen_; }
    IconButton *pauseButton() const { return pause_; }
    StopButton *stopButton() const { return stop_; }
    RefreshGate *gate() const { return gate_; }
    // The capsule, in widget coordinates.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppModel &model_;
    QWidget *dot_;
    TabularLabel *time_;
    PenActivity *pen_;
    IconButton *pause_;
    StopButton *stop_;
    HardShadowModifier shadow_;
    Animator pulse_;
    HUDState state_;
    RefreshGate *gate_;
};

} // namespace qs
