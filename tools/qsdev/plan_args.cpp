/*
 * Turns command line text into checked values and loads the lecture folder that plan-building
 * commands work on. A nullopt answer means the input was refused, and loadLecture alone also
 * prints the reason.
 */
#include "plan_args.h"

#include "command.h"

#include "library/lecture_folders.h"

#include <QStringList>

#include <cmath>

namespace qsdev {

std::optional<double> finiteNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qs::TimeRange> sourceRange(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return std::nullopt;
    const auto lower = finiteNumber(parts[0]);
    const auto upper = finiteNumber(parts[1]);
    // 3:7.5 passes and so does the empty range 5:5, while 7:3 is refused.
    if (!lower || !upper || *upper < *lower)
        return std::nullopt;
    return qs::TimeRange{*lower, *upper};
}

std::optional<LoadedLecture> loadLecture(const QString &command, const QString &folder)
{
    const auto meta = qs::LectureFolders::meta(folder);
    if (!meta) {
        err() << "qsdev " << command << ": no readable " << qs::LectureFolders::metaName << " in “" << folder
              << "”\n";
        return std::nullopt;
    }
    return LoadedLecture{*meta, qs::ClassMaterial(folder, *meta)};
}

} // namespace qsdev
