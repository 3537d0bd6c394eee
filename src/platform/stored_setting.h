#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Readers of values kept in the settings file. A value is taken only in the
// form the app writes it: an INI file gives every plain value back as text,
// so "true"/"false" are Booleans, and "1", "yes" or a number are not.
namespace qs {

std::optional<bool> storedBool(const QVariant &value);
// A finite number, stored as a number or as its text.
std::optional<double> storedDouble(const QVariant &value);
std::optional<QString> storedText(const QVariant &value);

} // namespace qs
