#pragma once

#include "capture/record_shortcut.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QKeyEvent;

namespace qs {

class AppModel;
class KeyboardShortcutHint;
class SecondaryButton;
class TextLabel;

struct ShortcutFieldTexts {
    static inline const QString prompt = QStringLiteral("Press the new shortcut, or Esc");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString change = QStringLiteral("Change");
    static inline const QString refused = QStringLiteral("Use Ctrl, Alt or Super together with a key.");
};

namespace ShortcutKeys {
constexpr std::uint32_t escape = 0xff1b;
// The label of a key by its level-0 keysym: the named keys of the table,
// else the character the key types, upper-cased; empty for a key that types nothing.
QString label(std::uint32_t keysym);
// The keysym a Qt key stands for, for events that carry no native key code.
std::uint32_t keysymOfQtKey(int key);
// Shift, Ctrl, Alt and Super as the shortcut's shift, command, option and control bits.
std::uint64_t modifierBits(Qt::KeyboardModifiers modifiers);
// Keys that only modify others (Shift, Ctrl, Alt, Super, locks).
bool isModifierKey(std::uint32_t keysym);
// The level-0 keysym of a key press: from its X key code when it has one, else from its Qt key.
std::uint32_t keysymOf(const QKeyEvent &event);

enum class Outcome { cancel, accept, refuse, ignore };
struct Decision {
    Outcome outcome;
    RecordShortcut shortcut;
};
// What a key press while listening does.
Decision decide(std::uint32_t keysym, Qt::KeyboardModifiers modifiers);
} // namespace ShortcutKeys

// The record shortcut as key caps with "Change"; while listening the prompt
// with "Cancel". Listening eats every key press of the application and
// raises the model's editing flag, so the global hot key is released.
class ShortcutField : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutField(AppModel &model, QWidget *parent = nullptr);
    ~ShortcutField() override;

    bool isListening() const { return listening_; }
    void listen();
    void finish();

    KeyboardShortcutHint *hint() const { return hint_; }
    SecondaryButton *changeButton() const { return change_; }
    SecondaryButton *cancelButton() const { return cancel_; }
    TextLabel *promptLabel() const { return prompt_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void stopListening();
    void handle(const QKeyEvent &event);

    QPointer<AppModel> model_;
    KeyboardShortcutHint *hint_;
    SecondaryButton *change_;
    TextLabel *prompt_;
    SecondaryButton *cancel_;
    bool listening_ = false;
};

} // namespace qs
