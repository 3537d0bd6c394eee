#pragma once

#include "ui/kit/animator.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

class QSpacerItem;

namespace qs {

class Animation;
class TextLabel;

// The full-screen view before a recording: the number in a round badge over
// a dimmed screen, the caption "Recording starts in n…" and the Escape hint.
// Escape calls cancel, once per press.
class CountdownOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBadge = 260;
    static constexpr double kBadgeShadow = 8;
    static constexpr double kNumberSize = 180;
    static constexpr double kNumberTracking = -6;
    static constexpr double kScrimOpacity = 0.45;
    static constexpr double kEnterScale = 1.4;

    CountdownOverlay(int number, std::function<void()> cancel, QWidget *parent = nullptr);

    static QString caption(int number);
    static QString spokenLabel(int number);
    // The curve a new number comes in on: the 0.35 s spring, or a plain fade
    // under reduce motion.
    static const Animation &transitionCurve(bool reduceMotion);

    int number() const { return number_; }
    // A new number replaces the old one with the transition.
    void setNumber(int number);
    // The screen behind the scrim, for displays without a compositor.
    void setBackdrop(const QPixmap &backdrop);

    // The incoming and outgoing numbers' scale and opacity now; the outgoing
    // one is gone once the transition ends.
    struct NumberLook {
        double scale;
        double opacity;
    };
    NumberLook incoming() const;
    std::optional<NumberLook> outgoing() const;
    // Where the badge is drawn.
    QRectF badgeRect() const;
    TextLabel *captionLabel() const { return caption_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void paintNumber(QPainter &painter, int number, const NumberLook &look) const;

    int number_;
    std::optional<int> previous_;
    bool reduced_ = false; // the running transition is the plain fade
    std::function<void()> cancel_;
    QPixmap backdrop_;
    Animator transition_;
    QSpacerItem *badgeSpace_;
    TextLabel *caption_;
};

} // namespace qs
