#pragma once

#include <QString>

#include <optional>

namespace qs {

// Joins a path read from a file to the lecture folder, only when it stays inside:
// no absolute path, no "..", nothing empty. Absent otherwise.
std::optional<QString> pathInsideFolder(const QString &folder, const QString &relative);

} // namespace qs
