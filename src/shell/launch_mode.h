#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace qs {

// Render the screenshot catalogue into folder; no filter renders every entry.
struct Screenshots {
    QString folder;
    std::optional<QString> filter;
    friend bool operator==(const Screenshots &, const Screenshots &) = default;
};

// Write the application-icon set into path.
struct Icon {
    QString path;
    friend bool operator==(const Icon &, const Icon &) = default;
};

// Start the application; urls are the "quillstead:" links it was opened with.
struct Normal {
    QStringList urls;
    friend bool operator==(const Normal &, const Normal &) = default;
};

using LaunchMode = std::variant<Screenshots, Icon, Normal>;

inline constexpr const char *kScreenshotsOption = "--screenshots";
inline constexpr const char *kOnlyOption = "--only";
inline constexpr const char *kIconOption = "--icon";
inline constexpr const char *kDefaultIconSet = "AppIcon.appiconset";

// Reads the process's raw arguments, the program path at 0 included, before
// Qt takes its own options out. Options match only when equal to an argument;
// each value is the argument right after the first occurrence, whatever it
// says. "--screenshots" wins over "--icon". currentDirectory gives the
// default screenshot folder, currentDirectory + "/screenshots".
LaunchMode parseLaunchArguments(const QStringList &arguments, const QString &currentDirectory);

// Arguments as the process got them, in the local 8-bit encoding.
QStringList rawArguments(int argc, char **argv);

} // namespace qs
