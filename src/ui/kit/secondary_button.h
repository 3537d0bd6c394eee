#pragma once

#include "ui/kit/ink_button.h"

namespace qs {

// A surface capsule outlined in its tone's colour; the fill darkens while
// hovered and more while pressed.
class SecondaryButton : public InkButton {
    Q_OBJECT
public:
    enum class Tone { normal, danger };

    explicit SecondaryButton(const QString &title, std::optional<Symbol> symbol = std::nullopt,
                             ControlSize size = ControlSize::regular, Tone tone = Tone::normal,
                             QWidget *parent = nullptr);

    Tone tone() const { return tone_; }
    void setTone(Tone tone);
    // The fill drawn now (pressed, then hovered, then rest).
    ColorToken fill() const;
    // Text and outline: ink, or danger for the danger tone.
    static ColorToken toneColor(Tone tone);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Tone tone_;
};

} // namespace qs
