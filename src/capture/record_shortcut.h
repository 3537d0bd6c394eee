#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace qs {

// The system-wide record shortcut. keyCode is an X keysym; the modifier bits
// keep their stored values: command means Ctrl, option Alt, control Super.
struct RecordShortcut {
    static constexpr std::uint64_t shiftKey = 0x20000;
    static constexpr std::uint64_t controlKey = 0x40000;
    static constexpr std::uint64_t optionKey = 0x80000;
    static constexpr std::uint64_t commandKey = 0x100000;

    std::uint32_t keyCode = 0;
    std::uint64_t modifiers = 0;
    QString keyLabel;

    RecordShortcut() = default;
    // Keeps only the shift, control, option and command bits of modifiers.
    RecordShortcut(std::uint32_t keyCode, std::uint64_t modifiers, QString keyLabel);

    // Ctrl+Alt+R.
    static RecordShortcut standard();

    bool operator==(const RecordShortcut &) const = default;

    // At least one of control, option or command; shift alone is not enough.
    bool isValid() const;
    // The held modifiers' names in the Linux order ("Ctrl", "Alt", "Shift",
    // "Super"), then keyLabel.
    QStringList symbols() const;
    // The symbols joined with "+", for example "Ctrl+Alt+R", as menus,
    // tooltips and toasts name a shortcut.
    QString display() const;
    // The classic Mac modifier mask: command 0x100, shift 0x200, option 0x800, control 0x1000.
    std::uint32_t carbonModifiers() const;
    // The X11 modifier mask: Ctrl, Mod1 (Alt), Shift and Mod4 (Super).
    std::uint16_t xModifiers() const;

    // {"keyCode", "keyLabel", "modifiers"}; decoding keeps the bits as stored.
    QJsonObject toJson() const;
    // Throws JsonError when a key is missing or holds another type.
    static RecordShortcut fromJson(const QJsonObject &object);
};

} // namespace qs
