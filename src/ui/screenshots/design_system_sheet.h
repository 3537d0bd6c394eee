#pragma once

#include "design/color_token.h"
#include "library/lecture.h"

#include <QWidget>

namespace qs {

class InkToggle;
class ScriptToggle;

// One page of the design system: colours, type, buttons and controls, cards
// and feedback, each once with sample content. Its two controls work on the
// sheet's own state, which starts at Hinglish and on every time it is built.
class DesignSystemSheet : public QWidget {
    Q_OBJECT
public:
    // The colour tokens shown, in order: all but the caption and onHighlight ones.
    static const QList<ColorToken> &swatchTokens();

    explicit DesignSystemSheet(QWidget *parent = nullptr);

    CaptionScript script() const { return script_; }
    bool toggle() const { return toggle_; }
    ScriptToggle *scriptToggle() const { return scriptToggle_; }
    InkToggle *fillersSwitch() const { return fillers_; }

private:
    CaptionScript script_ = CaptionScript::hinglish;
    bool toggle_ = true;
    ScriptToggle *scriptToggle_ = nullptr;
    InkToggle *fillers_ = nullptr;
};

} // namespace qs
