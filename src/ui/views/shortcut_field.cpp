/*
 * Shows the recording shortcut and lets the user replace it by pressing a new one. Listening
 * installs an event filter on the application; each key press becomes a keysym with modifier bits,
 * and decide chooses whether to cancel, ignore, accept or refuse it. The model holds the shortcut
 * and the editing state, which refresh turns into the visible widgets, while listening_ tracks
 * only whether this field has its filter installed. Cancelling, accepting or hiding ends in
 * finish, which undoes both.
 */
#include "ui/views/shortcut_field.h"

#include "app/app_model.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <xcb/xcb_keysyms.h>

#include <memory>

namespace qs {

namespace ShortcutKeys {

namespace {

// Keys whose label can't be derived from a character. Space is listed because a blank label would
// show nothing.
struct NamedKey {
    std::uint32_t keysym;
    const char *label;
};
// Space, Return, Tab, BackSpace, the arrows and F1 to F12.
constexpr NamedKey kNamedKeys[] = {
    {0x0020, "Space"}, {0xff0d, "↩"},   {0xff09, "⇥"},   {0xff08, "⌫"},   {0xff51, "←"},   {0xff53, "→"},
    {0xff54, "↓"},     {0xff52, "↑"},   {0xffbe, "F1"},  {0xffbf, "F2"},  {0xffc0, "F3"},  {0xffc1, "F4"},
    {0xffc2, "F5"},    {0xffc3, "F6"},  {0xffc4, "F7"},  {0xffc5, "F8"},  {0xffc6, "F9"},  {0xffc7, "F10"},
    {0xffc8, "F11"},   {0xffc9, "F12"},
};

using KeySymbols = std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)>;

// The key map of Qt's own X connection, read afresh so a changed layout counts;
// none off X11.
KeySymbols keySymbols()
{
    // The symbols belong to the returned pointer, the connection stays Qt's. A null result sends
    // keysymOf to its fallback.
    xcb_key_symbols_t *symbols = nullptr;
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t *connection = x11->connection())
            symbols = xcb_key_symbols_alloc(connection);
    return KeySymbols(symbols, [](xcb_key_symbols_t *p) {
        if (p)
            xcb_key_symbols_free(p);
    });
}

} // namespace

// Empty for a key it can't name, which decide then refuses. 0x61 gives "A", and 0x010020b9, a
// Unicode keysym, gives "₹" after the offset is taken off.
QString label(std::uint32_t keysym)
{
    for (const NamedKey &k : kNamedKeys)
        if (k.keysym == keysym)
            return QString::fromUtf8(k.label);
    char32_t code = 0;
    if ((keysym >= 0x21 && keysym <= 0x7e) || (keysym >= 0xa1 && keysym <= 0xff))
        code = keysym; // Latin-1 keysyms are their code points
    else if (keysym >= 0x01000100 && keysym <= 0x0110ffff)
        code = keysym - 0x01000000;
    if (code == 0)
        return {};
    return QString::fromUcs4(&code, 1).toUpper();
}

// The fallback when the key map gives no answer. Qt's key code doesn't tell left from right, so
// each modifier maps to one fixed keysym; 0 means no match.
std::uint32_t keysymOfQtKey(int key)
{
    switch (key) {
    case Qt::Key_Escape: return escape;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0xff0d;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0xff09;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_Shift: return 0xffe1;
    case Qt::Key_Control: return 0xffe3;
    case Qt::Key_Meta: return 0xffeb;
    case Qt::Key_Alt: return 0xffe9;
    case Qt::Key_AltGr: return 0xfe03;
    case Qt::Key_CapsLock: return 0xffe5;
    case Qt::Key_NumLock: return 0xff7f;
    default: break;
    }
    // Function keys are consecutive in both numberings: F5 is 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return std::uint32_t(0xffbe + (key - Qt::Key_F1));
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return std::uint32_t(key - Qt::Key_A + 'a'); // the unshifted letter
    if ((key >= 0x21 && key <= 0x7e) || (key >= 0xa1 && key <= 0xff))
        return std::uint32_t(QChar::toLower(char32_t(key)));
    return 0;
}

// Control sets commandKey and Meta sets controlKey, so the constants' names don't follow Qt's.
// Other flags, such as the keypad's, are dropped.
std::uint64_t modifierBits(Qt::KeyboardModifiers modifiers)
{
    std::uint64_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= RecordShortcut::shiftKey;
    if (modifiers & Qt::ControlModifier)
        bits |= RecordShortcut::commandKey;
    if (modifiers & Qt::AltModifier)
        bits |= RecordShortcut::optionKey;
    if (modifiers & Qt::MetaModifier)
        bits |= RecordShortcut::controlKey;
    return bits;
}

bool isModifierKey(std::uint32_t keysym)
{
    // The range runs from Shift to Hyper and includes Caps Lock; AltGr, Num Lock and Scroll Lock
    // lie outside it and are tested one by one.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || keysym == 0xfe03 || keysym == 0xff7f || keysym == 0xff14;
}

std::uint32_t keysymOf(const QKeyEvent &event)
{
    // Column 0 is the key without Shift, so Shift+1 on a US layout yields "1", with Shift kept in
    // the modifier bits, where Qt's key code would say "!". Without a scan code, an X11 key map or
    // a symbol, Qt's key code decides.
    if (event.nativeScanCode() != 0)
        if (const KeySymbols symbols = keySymbols())
            if (const xcb_keysym_t sym =
                    xcb_key_symbols_get_keysym(symbols.get(), xcb_keycode_t(event.nativeScanCode()), 0))
                return sym;
    return keysymOfQtKey(event.key());
}

// The order matters: Escape always cancels, whatever modifiers are held, so it can't be recorded.
// Modifiers alone are ignored before validation, or pressing Ctrl on the way to a combination
// would already be refused.
Decision decide(std::uint32_t keysym, Qt::KeyboardModifiers modifiers)
{
    if (keysym == escape)
        return {Outcome::cancel, {}};
    if (isModifierKey(keysym))
        return {Outcome::ignore, {}};
    const RecordShortcut shortcut(keysym, modifierBits(modifiers), label(keysym));
    if (shortcut.isValid() && !shortcut.keyLabel.isEmpty())
        return {Outcome::accept, shortcut};
    return {Outcome::refuse, shortcut};
}

} // namespace ShortcutKeys

ShortcutField::ShortcutField(AppModel &model, QWidget *parent)
    : QWidget(parent), model_(&model), hint_(new KeyboardShortcutHint(model.recordShortcut().symbols())),
      change_(new SecondaryButton(ShortcutFieldTexts::change, std::nullopt, ControlSize::small)),
      prompt_(new TextLabel(ShortcutFieldTexts::prompt, TypeStyle::small, ColorToken::muted)),
      cancel_(new SecondaryButton(ShortcutFieldTexts::cancel, std::nullopt, ControlSize::small))
{
    prompt_->setWrap(TextBlock::Wrap::singleLine);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The four widgets share one row, and refresh shows two of them at a time: hint and button, or
    // prompt and cancel.
    for (QWidget *w : std::initializer_list<QWidget *>{hint_, change_, prompt_, cancel_})
        row->addWidget(w, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(change_, &QAbstractButton::clicked, this, &ShortcutField::listen);
    connect(cancel_, &QAbstractButton::clicked, this, &ShortcutField::finish);
    auto *gate = new RefreshGate(this, [this] { refresh(); });
    gate->watch(&model, &AppModel::recordShortcutChanged);
    gate->watch(&model, &AppModel::isEditingShortcutChanged);
    // Another field or the model ending the editing also ends this field's listening.
    connect(&model, &AppModel::isEditingShortcutChanged, this, [this] {
        // Only the filter needs removing here; the model has already left editing and the gate
        // takes care of the display.
        if (listening_ && model_ && !model_->isEditingShortcut())
            stopListening();
    });
    refresh();
}

// A field destroyed while recording must not leave the model in its editing state.
ShortcutField::~ShortcutField() { finish(); }

void ShortcutField::refresh()
{
    // Read from the model, not from listening_, so the prompt also appears when editing was
    // started elsewhere.
    const bool editing = model_ && model_->isEditingShortcut();
    if (model_)
        hint_->setKeys(model_->recordShortcut().symbols());
    hint_->setVisible(!editing);
    change_->setVisible(!editing);
    prompt_->setVisible(editing);
    cancel_->setVisible(editing);
}

void ShortcutField::listen()
{
    if (!model_)
        return;
    model_->setIsEditingShortcut(true);
    if (!listening_) {
        // A filter on the application sees events before their receivers do, so the keys are
        // caught whichever widget has the focus. The guard keeps a second call from installing it
        // again.
        QCoreApplication::instance()->installEventFilter(this);
        listening_ = true;
    }
    refresh();
}

void ShortcutField::stopListening()
{
    if (listening_)
        QCoreApplication::instance()->removeEventFilter(this);
    listening_ = false;
}

void ShortcutField::finish()
{
    // Listening ends before the model changes, so the handler for isEditingShortcutChanged finds
    // listening_ false and does nothing.
    stopListening();
    if (model_)
        model_->setIsEditingShortcut(false);
    refresh();
}

void ShortcutField::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden field shows no prompt, yet its filter would go on swallowing keys throughout the
    // application.
    if (listening_)
        finish();
}

bool ShortcutField::eventFilter(QObject *watched, QEvent *event)
{
    if (!listening_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, so no window or menu shortcut takes the key first.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Returning true afterwards keeps the press from the focused widget, so recording a letter
        // doesn't also type it.
        handle(static_cast<const QKeyEvent &>(*event));
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

// Pressing Ctrl, then Shift, then R gives two ignored presses before R is decided with both
// modifiers. A refusal shows a message and keeps listening, so the user can try another key at
// once.
void ShortcutField::handle(const QKeyEvent &event)
{
    const ShortcutKeys::Decision decision = ShortcutKeys::decide(ShortcutKeys::keysymOf(event), event.modifiers());
    switch (decision.outcome) {
    case ShortcutKeys::Outcome::cancel:
        finish();
        break;
    case ShortcutKeys::Outcome::accept:
        // Stored before finish, whose refresh then puts the new keys into the hint.
        if (model_)
            model_->setRecordShortcut(decision.shortcut);
        finish();
        break;
    case ShortcutKeys::Outcome::refuse:
        if (model_)
            model_->show(ShortcutFieldTexts::refused, ToastKind::info);
        break;
    case ShortcutKeys::Outcome::ignore:
        break;
    }
}

} // namespace qs
