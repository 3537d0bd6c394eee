/*
 * Checks a relative path by its text, then rebuilds it from its parts under the folder, so that
 * "a//b/" ends up as "a/b".
 */
#include "library/folder_paths.h"

#include <QDir>
#include <QStringList>

namespace qs {

std::optional<QString> pathInsideFolder(const QString &folder, const QString &relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char(':'))
        || relative.startsWith(QLatin1Char('~')) || QDir::isAbsolutePath(relative) || relative.contains(QChar(0)))
        return std::nullopt;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    // Only a whole part equal to ".." is refused; a name such as "a..b" passes.
    for (const QString &part : parts)
        if (part == QLatin1String(".."))
            return std::nullopt;
    return QDir(folder).filePath(parts.join(QLatin1Char('/')));
}

} // namespace qs
