/*
 * Keeps lectures as folders on disk: makes them, lists them and writes edits back. A scan passes
 * each visible entry to lectureFrom, which needs readable metadata and a movie, then folds in the
 * notes and reels and defers the transcript. Saving goes the other way: under the folder's lock it
 * reads each document again and writes only what differs. The metadata writer takes no lock
 * itself, so code that reads, changes and writes must hold it throughout. The last part converts
 * the library setting between its "~" form and an absolute path.
 */
#include "library/lecture_folders.h"

#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace qs::LectureFolders {
namespace {

// Stable identity for a folder that repeats another's identifier, so it keeps
// the same id from scan to scan without anything being written.
const QUuid kDuplicateNamespace = QUuid::fromString(QStringLiteral("{5B0E3C52-2F7A-4C1E-9D6B-8A4F1E2C7D90}"));

// Gives nothing for an entry that is not a listable lecture. The seen set is shared by the whole
// scan and collects the stored identifiers met so far.
std::optional<Lecture> lectureFrom(const QString &folder, QSet<QUuid> &seen)
{
    auto metadata = meta(folder);
    if (!metadata)
        return std::nullopt;
    const QString movie = QDir(folder).filePath(movieName);
    if (!QFileInfo::exists(movie))
        return std::nullopt;
    if (metadata->state == LectureMeta::State::recording) {
        // A recording that never finished: listed only when its movie can be read.
        const double seconds = readableSeconds(movie);
        // Written as a negation so that NaN is refused too; a plain seconds <= 0 would let it
        // through.
        if (!(seconds > 0))
            return std::nullopt;
        metadata->duration = seconds;
        metadata->state = LectureMeta::State::recorded;
        // Storing the measured duration spares the next scan from probing the movie. A failed
        // write may be dropped: this scan lists the lecture from memory, and the next one finds
        // the state still recording and measures again.
        try {
            const auto guard = lockFolder(folder);
            write(*metadata, folder);
        } catch (const QsError &) {
        }
    }

    QUuid id = metadata->id;
    // Entries arrive in name order, so the first folder by name keeps the stored identifier. The
    // one derived for a repeat depends on its folder name and changes if the folder is renamed.
    if (seen.contains(id))
        id = QUuid::createUuidV5(kDuplicateNamespace, QFileInfo(folder).fileName());
    else
        seen.insert(id);

    Lecture lecture(id, metadata->title, metadata->recordedAt, metadata->duration, LectureStatus::recorded(),
                    BoardTopic::empty, NotesMode::ai, metadata->script, {}, {}, {}, 0, false, 0, folder,
                    metadata->source, metadata->inputLogged);
    lecture.creator = metadata->creator;

    // The transcript is the one large document: it is read when a part of the
    // lecture that comes from it is first asked for, not by the scan.
    std::shared_ptr<const TranscriptSource> transcript;
    if (isRegularFile(QDir(folder).filePath(Transcript::fileName))) {
        transcript = std::make_shared<TranscriptSource>(folder);
        lecture.apply(transcript);
    }
    if (const auto notes = NotesDocument::read(folder))
        lecture.apply(*notes);
    if (const auto reels = ReelsDocument::read(folder)) {
        if (transcript)
            lecture.apply(*reels, transcript);
        else
            lecture.apply(*reels, std::nullopt);
    }
    return lecture;
}

} // namespace

QString create(const QString &library, const QDateTime &date)
{
    if (!QDir().mkpath(library))
        throw FileError(QStringLiteral("The library folder couldn't be created."), library);
    // The C locale keeps the name the same whatever the user's language settings.
    const QString base = QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH-mm"));
    const QDir dir(library);
    QString name = base;
    // Starts at 2 because the bare name is the first: a third lecture in the same minute ends in "
    // 3". QFileInfo::exists follows links and reports false for a dangling one, so links are
    // tested separately.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) || QFileInfo(dir.filePath(name)).isSymLink(); ++n)
        name = base + QLatin1Char(' ') + QString::number(n);
    const QString path = dir.filePath(name);
    // mkdir fails when someone else made the folder between the test and now.
    if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0)
        throw FileError::fromErrno(errno, path);
    return path;
}

std::optional<LectureMeta> meta(const QString &folder)
{
    QByteArray data;
    if (!readWholeFile(QDir(folder).filePath(metaName), data, qint64(16) << 20))
        return std::nullopt;
    return LectureMeta::decode(data);
}

void write(const LectureMeta &metadata, const QString &folder)
{
    const QByteArray data = metadata.encode();
    writeFileAtomically(QDir(folder).filePath(metaName), data);
}

QList<Lecture> scan(const QString &library, const std::optional<QString> &excluding)
{
    const QDir dir(library);
    if (!dir.exists())
        return {};
    // Sorted by name: the file system's own order is not stable.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // cleanPath drops a trailing slash, after which fileName() would be empty: "/a/b/" gives "b".
    // Only this last component is compared with the entries.
    const QString excludedName = excluding ? QFileInfo(QDir::cleanPath(*excluding)).fileName() : QString();

    QSet<QUuid> seen;
    QList<Lecture> lectures;
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().startsWith(QLatin1Char('.')) || entry.isHidden())
            continue;
        if (excluding && entry.fileName() == excludedName)
            continue;
        // Plain files need no test of their own: no metadata can be read beneath them, so
        // lectureFrom gives nothing.
        if (auto lecture = lectureFrom(entry.absoluteFilePath(), seen))
            lectures.append(std::move(*lecture));
    }
    // The stable sort leaves lectures with equal dates in name order, so repeated scans agree.
    std::stable_sort(lectures.begin(), lectures.end(),
                     [](const Lecture &a, const Lecture &b) { return a.recordedAt > b.recordedAt; });
    return lectures;
}

// Whether sections are edits of the document's notes: every section is one of
// them. Notes made again meanwhile have new identifiers and are not written over.
static bool editsOf(const NotesDocument &notes, const QList<NotesSection> &sections)
{
    // The sections may be a subset: against known identifiers 1, 2 and 3, a list of 1 and 3
    // passes, while 1 and 4 fails.
    return std::all_of(sections.begin(), sections.end(), [&](const NotesSection &section) {
        return std::any_of(notes.sections.begin(), notes.sections.end(),
                           [&](const NotesSection &known) { return known.id == section.id; });
    });
}

// Each document is handled on its own: a failure clears ok but the others are still tried.
// Unreadable metadata ends the save before anything is written.
bool save(const Lecture &lecture)
{
    if (!lecture.folder)
        return true;
    const QString folder = *lecture.folder;
    // Taken before the first read, so no other holder can change a document between the read and
    // the write. The mutex is not recursive: a caller that already holds this folder's lock must
    // not call save().
    const auto guard = lockFolder(folder);
    auto metadata = meta(folder);
    if (!metadata)
        return false;
    bool ok = true;

    // An empty list means there is nothing to write; it does not clear the sections on disk.
    if (!lecture.sections.isEmpty()) {
        auto notes = NotesDocument::read(folder);
        if (!notes || !editsOf(*notes, lecture.sections)) {
            ok = false;
        } else if (notes->sections != lecture.sections) {
            notes->sections = lecture.sections;
            try {
                notes->write(folder);
            } catch (const QsError &) {
                ok = false;
            }
        }
    }

    if (!lecture.reels.isEmpty()) {
        auto reels = ReelsDocument::read(folder);
        if (!reels) {
            ok = false;
        } else {
            // Kept to tell whether the loop changed anything. Only title and decision come from
            // the lecture; other clip fields, and clips without a matching reel, stay as read.
            const QList<ReelClip> before = reels->clips;
            for (ReelClip &clip : reels->clips) {
                const auto it = std::find_if(lecture.reels.begin(), lecture.reels.end(),
                                             [&](const Reel &r) { return r.id == clip.id; });
                if (it != lecture.reels.end()) {
                    clip.title = it->title;
                    clip.decision = it->decision;
                }
            }
            if (reels->clips != before) {
                try {
                    reels->write(folder);
                } catch (const QsError &) {
                    ok = false;
                }
            }
        }
    }

    // The remaining metadata, such as duration and state, keeps the values just read under the
    // lock, not those of the lecture in memory.
    if (metadata->title != lecture.title || metadata->script != lecture.script
        || metadata->creator != lecture.creator) {
        metadata->title = lecture.title;
        metadata->script = lecture.script;
        metadata->creator = lecture.creator;
        try {
            write(*metadata, folder);
        } catch (const QsError &) {
            ok = false;
        }
    }
    return ok;
}

// The registry lock covers only the lookup and is released before the wait for the folder's own
// lock, so one busy folder does not hold up the others. Entries are not removed, and each mutex
// sits behind a pointer, so its address stays valid after the registry is unlocked.
std::unique_lock<std::mutex> lockFolder(const QString &folder)
{
    static std::mutex registryLock;
    static std::map<QString, std::unique_ptr<std::mutex>> locks;
    // Different spellings must share one lock: "/a/b/" and "/a/x/../b" both become "/a/b".
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    std::mutex *lock = nullptr;
    {
        const std::lock_guard<std::mutex> guard(registryLock);
        auto &slot = locks[key];
        if (!slot)
            slot = std::make_unique<std::mutex>();
        lock = slot.get();
    }
    return std::unique_lock<std::mutex>(*lock);
}

} // namespace qs::LectureFolders

namespace qs::LibraryLocation {

QString defaultSetting()
{
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty())
        movies = QDir::home().filePath(QStringLiteral("Videos"));
    return abbreviate(QDir(movies).filePath(QStringLiteral("Quillstead")));
}

std::optional<QString> expand(const QString &setting)
{
    QString path = setting;
    // With home "/home/u", "~/Videos" becomes "/home/u/Videos", as mid(1) keeps the slash.
    // "~other/x" is not expanded and, being relative, gives nothing.
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return QDir::cleanPath(path);
}

QString abbreviate(const QString &path)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString clean = QDir::cleanPath(path);
    if (clean == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/u2" from counting as inside "/home/u". Cutting at home.size()
    // leaves the slash in place, giving "~/Videos".
    if (home != QLatin1String("/") && clean.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + clean.mid(home.size());
    return clean;
}

} // namespace qs::LibraryLocation
