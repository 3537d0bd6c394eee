/*
 * Builds, describes and stores a record shortcut, translating one set of stored modifier bits into
 * names, a Carbon mask or an X11 mask. The translations test the same four bits independently, so
 * combinations need no cases of their own. The constructor strips other bits, while fromJson()
 * fills the fields directly and keeps them.
 */
#include "capture/record_shortcut.h"

#include "platform/json.h"
#include "platform/qs_error.h"

#include <xcb/xproto.h>

#include <limits>

namespace qs {
namespace {

constexpr std::uint64_t kModifierMask = 0x1E0000;
// kModifierMask without the shift bit: 0x1E0000 - 0x20000.
constexpr std::uint64_t kCommandLikeMask = 0x1C0000;
constexpr std::uint32_t kKeysymR = 0x72; // XK_r

} // namespace

// Bits outside the mask would make two otherwise equal shortcuts differ, since operator== compares
// the whole field.
RecordShortcut::RecordShortcut(std::uint32_t keyCode, std::uint64_t modifiers, QString keyLabel)
    : keyCode(keyCode), modifiers(modifiers & kModifierMask), keyLabel(std::move(keyLabel))
{
}

RecordShortcut RecordShortcut::standard()
{
    return RecordShortcut(kKeysymR, optionKey | commandKey, QStringLiteral("R"));
}

bool RecordShortcut::isValid() const
{
    return (modifiers & kCommandLikeMask) != 0;
}

QStringList RecordShortcut::symbols() const
{
    QStringList list;
    if (modifiers & commandKey)
        list << QStringLiteral("Ctrl");
    if (modifiers & optionKey)
        list << QStringLiteral("Alt");
    if (modifiers & shiftKey)
        list << QStringLiteral("Shift");
    if (modifiers & controlKey)
        list << QStringLiteral("Super");
    list << keyLabel;
    return list;
}

QString RecordShortcut::display() const
{
    return symbols().join(QLatin1Char('+'));
}

// The standard shortcut, option and command, gives 0x800 | 0x100 = 0x900.
std::uint32_t RecordShortcut::carbonModifiers() const
{
    std::uint32_t mask = 0;
    if (modifiers & commandKey)
        mask |= 0x100;
    if (modifiers & shiftKey)
        mask |= 0x200;
    if (modifiers & optionKey)
        mask |= 0x800;
    if (modifiers & controlKey)
        mask |= 0x1000;
    return mask;
}

// The names cross over here: commandKey becomes the X Control bit and controlKey becomes Mod4.
// Matching them by name would select the wrong keys.
std::uint16_t RecordShortcut::xModifiers() const
{
    std::uint16_t mask = 0;
    if (modifiers & commandKey)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & optionKey)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & shiftKey)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & controlKey)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

QJsonObject RecordShortcut::toJson() const
{
    return QJsonObject{
        {QStringLiteral("keyCode"), qint64(keyCode)},
        {QStringLiteral("modifiers"), qint64(modifiers)},
        {QStringLiteral("keyLabel"), keyLabel},
    };
}

RecordShortcut RecordShortcut::fromJson(const QJsonObject &object)
{
    const qint64 code = json::requireInteger(object, QStringLiteral("keyCode"));
    const qint64 bits = json::requireInteger(object, QStringLiteral("modifiers"));
    // The range is checked while the value is still 64 bits wide; the cast below would silently
    // wrap a larger number.
    if (code < 0 || code > qint64(std::numeric_limits<std::uint32_t>::max()))
        throw JsonError(QStringLiteral("\"keyCode\" is out of range."));
    if (bits < 0)
        throw JsonError(QStringLiteral("\"modifiers\" is out of range."));
    // Starts from the default constructor to get around the masking. Nothing here calls isValid(),
    // so a shortcut with shift alone decodes too.
    RecordShortcut shortcut;
    shortcut.keyCode = std::uint32_t(code);
    shortcut.modifiers = std::uint64_t(bits);
    shortcut.keyLabel = json::requireString(object, QStringLiteral("keyLabel"));
    return shortcut;
}

} // namespace qs
