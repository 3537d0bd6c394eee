/*
 * Maps events and their enums to the strings and keys of the JSON log and back. Each enum has a
 * name table indexed by its numeric value, shared by the writing side, rawValue(), and the reading
 * side, fromNames(). toJson() leaves empty optionals out; fromJson() treats a missing optional as
 * empty but throws on a name it doesn't know.
 */
#include "capture/input_event.h"

#include "platform/json.h"
#include "platform/qs_error.h"

#include <array>

namespace qs {
namespace {

// The order must match the enumerators: "scroll" at index 3 is Kind::scroll. Reordering one side
// alone would change the meaning of saved logs.
constexpr std::array kKindNames{"move", "down", "up", "scroll", "key"};
constexpr std::array kSourceNames{"pen", "mouse"};
constexpr std::array kButtonNames{"left", "right", "other"};

template <class Enum, std::size_t N>
std::optional<Enum> fromNames(const std::array<const char *, N> &names, const QString &raw)
{
    for (std::size_t i = 0; i < N; ++i) {
        // The match is exact, so "Move" gives nothing.
        if (raw == QLatin1String(names[i]))
            return static_cast<Enum>(i);
    }
    return std::nullopt;
}

// Hands back the optional itself, so the result can go straight into an optional field, or be
// dereferenced at once because an empty one has thrown.
template <class Enum>
std::optional<Enum> requireEnum(std::optional<Enum> value, const QString &key, const QString &raw)
{
    if (!value)
        throw JsonError(QStringLiteral("Unknown value \"%1\" for \"%2\".").arg(raw, key));
    return value;
}

} // namespace

// at() throws std::out_of_range for a number outside the enum instead of reading past the table.
QString rawValue(InputEvent::Kind kind) { return QLatin1String(kKindNames.at(static_cast<std::size_t>(kind))); }
QString rawValue(InputEvent::Source source) { return QLatin1String(kSourceNames.at(static_cast<std::size_t>(source))); }
QString rawValue(InputEvent::Button button) { return QLatin1String(kButtonNames.at(static_cast<std::size_t>(button))); }

std::optional<InputEvent::Kind> inputKindFromRaw(const QString &raw)
{
    return fromNames<InputEvent::Kind>(kKindNames, raw);
}
std::optional<InputEvent::Source> inputSourceFromRaw(const QString &raw)
{
    return fromNames<InputEvent::Source>(kSourceNames, raw);
}
std::optional<InputEvent::Button> inputButtonFromRaw(const QString &raw)
{
    return fromNames<InputEvent::Button>(kButtonNames, raw);
}

QJsonObject InputEvent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("t"), json::number(t));
    o.insert(QStringLiteral("type"), rawValue(type));
    json::putOptional(o, QStringLiteral("x"), x);
    json::putOptional(o, QStringLiteral("y"), y);
    json::putOptional(o, QStringLiteral("pressure"), pressure);
    if (source)
        o.insert(QStringLiteral("source"), rawValue(*source));
    if (button)
        o.insert(QStringLiteral("button"), rawValue(*button));
    return o;
}

InputEvent InputEvent::fromJson(const QJsonObject &object)
{
    InputEvent event;
    event.t = json::requireNumber(object, QStringLiteral("t"));
    const QString type = json::requireString(object, QStringLiteral("type"));
    event.type = *requireEnum(inputKindFromRaw(type), QStringLiteral("type"), type);
    event.x = json::optionalNumber(object, QStringLiteral("x"));
    event.y = json::optionalNumber(object, QStringLiteral("y"));
    event.pressure = json::optionalNumber(object, QStringLiteral("pressure"));
    // Absent leaves the field empty; present but unknown is an error.
    if (const auto source = json::optionalString(object, QStringLiteral("source")))
        event.source = requireEnum(inputSourceFromRaw(*source), QStringLiteral("source"), *source);
    if (const auto button = json::optionalString(object, QStringLiteral("button")))
        event.button = requireEnum(inputButtonFromRaw(*button), QStringLiteral("button"), *button);
    return event;
}

} // namespace qs
