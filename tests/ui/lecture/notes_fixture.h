/*
 * Sets up a temporary library of recorded lectures and an app model over it, with capture, trash
 * and file reveal replaced by stubs. A test adds lectures as folders on disk, calls make() to get
 * the model, and lets settle() run the queued work before it looks at the views. Library and
 * settings file lie in one temporary directory that goes away with the rig.
 */
#pragma once

#include "ui/views/views_fixture.h"

#include "app/app_model.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "notes/notes_maker.h"
#include "ui/kit/scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace notestest {

// Each call makes a fresh id, so two sections with the same heading and points can still be told
// apart.
inline qs::NotesSection section(const QString &heading, QStringList points, double start = 0, double end = 65,
                                QStringList snapshots = {})
{
    qs::NotesSection s;
    s.id = QUuid::createUuid();
    s.heading = heading;
    s.keyPoints = std::move(points);
    s.start = start;
    s.end = end;
    s.topic = qs::BoardTopic::recursion;
    s.snapshots = std::move(snapshots);
    return s;
}

// A library folder of recorded classes with their notes, and a live app model
// over it whose notes service draws "notes.pdf" on this computer.
struct NotesRig {
    // Declared first since the members below build their paths from it; being destroyed last, it
    // removes the files only after the model is gone.
    QTemporaryDir dir;
    QString library = dir.filePath("library");
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<qs::LectureStore> store = std::make_shared<qs::LectureStore>(QList<qs::Lecture>());
    qs::ManualScheduler scheduler;
    std::unique_ptr<qs::AppModel> model;
    QWidget window; // the tab's window, for focus

    NotesRig() { QDir().mkpath(library); }

    // A class folder with metadata and, when sections are given, notes.
    QUuid addLecture(const QString &title, const QList<qs::NotesSection> &sections,
                     qs::NotesMode mode = qs::NotesMode::ai, bool withNotes = true)
    {
        const QUuid id = QUuid::createUuid();
        const QString folder = QDir(library).filePath(id.toString(QUuid::WithoutBraces));
        QDir().mkpath(folder);
        const qs::LectureMeta meta(id, title, QDateTime(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC), 1800,
                                   qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, "Display", false,
                                   std::nullopt);
        qs::LectureFolders::write(meta, folder);
        // The scan lists a folder with a movie; nothing here reads it.
        QFile movie(QDir(folder).filePath(qs::LectureFolders::movieName));
        // Opening for writing creates the file empty, which is enough for it to exist.
        movie.open(QIODevice::WriteOnly);
        if (withNotes)
            qs::NotesDocument(mode, qs::CaptionScript::hinglish, sections, false, 0).write(folder);
        return id;
    }
    QString folderOf(const QUuid &id) const { return QDir(library).filePath(id.toString(QUuid::WithoutBraces)); }

    // Calling this again replaces the model and leaves earlier references dangling.
    qs::AppModel &make()
    {
        // The folder goes into the settings before the model is built on them, so it is there from
        // the constructor on.
        settings->setValue(qs::AppModel::Keys::outputFolder, library);
        settings->sync();
        qs::AppModel::Seams seams;
        seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
        seams.levelMonitor = std::make_shared<viewstest::NullMeter>();
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        qs::AppModel::Collaborators c;
        c.store = store;
        c.engine = std::make_shared<viewstest::NullEngine>();
        c.notes = std::make_shared<qs::NotesMaker>([] { return std::optional<qs::ServerAccess>(); });
        c.defaults = settings;
        c.environment = qs::CaptureEnvironment{
            .permission = [](qs::CapturePermission) { return qs::PermissionState::granted; },
            .request = [](qs::CapturePermission) -> QCoro::Task<bool> { co_return true; },
            .sources = []() -> QCoro::Task<QList<qs::CaptureSourceInfo>> { co_return QList<qs::CaptureSourceInfo>(); },
            .microphones = [] { return QList<qs::MicrophoneInfo>(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        model = std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
        return *model;
    }

    // The lookup is dereferenced unchecked: the store starts empty, so the lecture must have been
    // listed by then.
    qs::Lecture lecture(const QUuid &id) const { return *store->lecture(id); }
    // One event-loop turn: the views' coalesced refreshes run.
    static void settle()
    {
        // An event handled in one round can post another, so a single round could leave a refresh
        // waiting.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace notestest
