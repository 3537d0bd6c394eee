#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QString>

#include <optional>

namespace qs {

// One logged pointer, pen or key event. In the collector's pending list `t`
// is a host time; in a document it is video time.
struct InputEvent {
    enum class Kind { move, down, up, scroll, key };
    enum class Source { pen, mouse };
    enum class Button { left, right, other };

    double t = 0;
    Kind type = Kind::move;
    std::optional<double> x;        // 0 at the area's left edge, 1 at its right edge
    std::optional<double> y;        // 0 at the top edge, 1 at the bottom edge
    std::optional<Source> source;
    std::optional<double> pressure; // pen only, 0…1
    std::optional<Button> button;

    bool operator==(const InputEvent &) const = default;

    // The event object of "events.json"; absent fields are left out.
    // toJson throws JsonError for a non-finite number.
    QJsonObject toJson() const;
    // Throws JsonError for a missing "t" or "type", an unknown enum string or a
    // value of the wrong type. Unknown keys are ignored.
    static InputEvent fromJson(const QJsonObject &object);
};

QString rawValue(InputEvent::Kind kind);
QString rawValue(InputEvent::Source source);
QString rawValue(InputEvent::Button button);
std::optional<InputEvent::Kind> inputKindFromRaw(const QString &raw);
std::optional<InputEvent::Source> inputSourceFromRaw(const QString &raw);
std::optional<InputEvent::Button> inputButtonFromRaw(const QString &raw);

// One event as the input monitor saw it: global screen coordinates (origin at
// the top left, y downwards) and the host time of arrival. Carries no key identity.
struct RawInput {
    InputEvent::Kind kind = InputEvent::Kind::move;
    double hostTime = 0;
    QPointF location;
    bool isPen = false;
    double pressure = 0;
    std::optional<InputEvent::Button> button;

    bool operator==(const RawInput &) const = default;
};

} // namespace qs
