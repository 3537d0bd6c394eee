#pragma once

#include "library/lecture_meta.h"
#include "reels/class_material.h"
#include "reels/edit_timeline.h"

#include <QString>

#include <optional>

// Arguments shared by the commands that build plans of a lecture folder.
namespace qsdev {

// A finite number, or nullopt.
std::optional<double> finiteNumber(const QString &text);

// "A:B" in source seconds with A at most B, or nullopt.
std::optional<qs::TimeRange> sourceRange(const QString &text);

struct LoadedLecture {
    qs::LectureMeta meta;
    qs::ClassMaterial material;
};

// The folder's metadata and class material; prints why and gives nullopt when
// the folder has no readable metadata.
std::optional<LoadedLecture> loadLecture(const QString &command, const QString &folder);

} // namespace qsdev
