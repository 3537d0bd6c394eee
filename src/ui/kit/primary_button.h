#pragma once

#include "design/hard_shadow_modifier.h"
#include "ui/kit/animator.h"
#include "ui/kit/ink_button.h"

namespace qs {

// The accent capsule with an ink outline on a hard shadow; its face lifts while
// hovered and sinks while pressed. The widget keeps room for the shadow (4
// right and down) and the lift (2 left and up) around the capsule.
class PrimaryButton : public InkButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString &title, std::optional<Symbol> symbol = std::nullopt,
                           ControlSize size = ControlSize::regular, QWidget *parent = nullptr);

    // Where the face is drawn now, relative to its rest place.
    QPointF faceOffset() const;
    const HardShadowModifier &shadow() const { return shadow_; }

protected:
    QMarginsF faceMargins() const override;
    void stateChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    HardShadowModifier shadow_;
    Animator lift_;
    bool painting_ = false;
};

} // namespace qs
