#pragma once

#include "library/lecture.h"
#include "library/lecture_meta.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <mutex>
#include <optional>

namespace qs {

// The lecture folder on disk: its metadata, the scan of the library folder and
// the write-back of a lecture's edits. All paths are absolute file-system paths.
namespace LectureFolders {

inline const QString metaName = QStringLiteral("meta.json");
inline const QString movieName = QStringLiteral("original.mov");

// Makes the library folder when needed and a new, empty lecture folder in it named
// "yyyy-MM-dd HH-mm" (then " 2", " 3", …). Throws FileError.
QString create(const QString &library, const QDateTime &date);

// Absent when "meta.json" is missing, unreadable or does not decode.
std::optional<LectureMeta> meta(const QString &folder);

// Atomic; throws JsonError before the disk is touched, FileError after it.
void write(const LectureMeta &meta, const QString &folder);

// The lectures of the library folder, newest first; leaves out the folder being recorded.
QList<Lecture> scan(const QString &library, const std::optional<QString> &excluding = std::nullopt);

// Writes edited sections, reel titles and decisions, title, caption script and
// creator back to the documents that differ. Sections go only over the notes
// they were read from (the same section identifiers). True when nothing needed
// writing or every write succeeded; false when an edit was not written (also
// when its document is missing or unreadable). The in-memory lecture is the
// caller's either way.
bool save(const Lecture &lecture);

// The movie's duration in seconds: the audio stream's, else the container's, else
// what the packets reach; only a finite positive count. 0 when unknown.
double readableSeconds(const QString &movie);

// One lock per lecture folder, so read-modify-write of its documents never
// interleaves with a job installing its results. The document writers
// themselves do not take it; save(), the notes and the reel makers do.
[[nodiscard]] std::unique_lock<std::mutex> lockFolder(const QString &folder);

} // namespace LectureFolders

// The library folder setting ("outputFolder"): stored with "~" for the home folder.
namespace LibraryLocation {

// The Videos folder joined with "Quillstead", abbreviated ("~/Videos/Quillstead").
QString defaultSetting();
// "~" or "~/…" expanded; absent when the result is not an absolute path.
std::optional<QString> expand(const QString &setting);
// The home folder at the start of path written as "~".
QString abbreviate(const QString &path);

} // namespace LibraryLocation

} // namespace qs
