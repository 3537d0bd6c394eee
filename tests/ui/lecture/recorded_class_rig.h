/*
 * Writes recorded classes to a temporary library, makes an app model over them and shows the class
 * screen with fakes in place of the player, the builder and the file dialogs. A test describes its
 * classes as ClassFiles, the Rig constructor turns them into folders and a model, and open()
 * builds and shows the view. The rig keeps pointers to the fakes and every dialog request, so a
 * test can inspect them and give the answer later. Anything the screen must find at its first
 * refresh, such as the tab, the jobs or the account, is set between construction and open().
 */
#pragma once

#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "ui/lecture/recorded_lecture_view.h"

#include "../views/views_fixture.h"
#include "playback_fakes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace recordedtest {

// One recorded class folder: its metadata and, when given, its documents.
struct ClassFiles {
    qs::LectureMeta meta;
    std::optional<qs::NotesDocument> notes;
    std::optional<qs::ReelsDocument> reels;
    std::optional<qs::Transcript> transcript;
};

// The recording time is fixed at 09:30 UTC on 2 March 2026, so two calls with the same title and
// duration differ only in their id.
inline qs::LectureMeta recordedMeta(const QString &title, double duration = 600)
{
    return qs::LectureMeta(QUuid::createUuid(), title, QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC), duration,
                           qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, QString(), false,
                           std::nullopt);
}

inline QString writeClass(const QString &library, const ClassFiles &files)
{
    const QString folder = qs::LectureFolders::create(library, files.meta.recordedAt);
    qs::LectureFolders::write(files.meta, folder);
    // The scan lists a class only with its movie; the fake player never reads it.
    QFile movie(QDir(folder).filePath(qs::LectureFolders::movieName));
    movie.open(QIODevice::WriteOnly);
    if (files.notes)
        files.notes->write(folder);
    if (files.reels)
        files.reels->write(folder);
    if (files.transcript)
        files.transcript->write(folder);
    return folder;
}

// A live app model over a library of the given classes, and the screen of
// the first one with a fake player and builder and recorded dialogs.
struct Rig {
    explicit Rig(std::vector<ClassFiles> classes, bool live = true)
    {
        // The folders go to disk before the model is made, so whatever it reads at the start
        // already includes them.
        for (const ClassFiles &c : classes)
            folders.push_back(writeClass(fixture.dir.filePath(QStringLiteral("library")), c));
        model = fixture.make(live);
        // An empty list leaves the id empty, which suits tests that use only the model and its
        // store.
        id = classes.empty() ? QString() : classes.front().meta.id.toString(QUuid::WithoutBraces);
    }
    // A model over a store the test fills, not over a folder.
    explicit Rig(QList<qs::Lecture> lectures)
    {
        // The store has to be in the fixture before make(), so that the model is built over it.
        fixture.store = std::make_shared<qs::LectureStore>(lectures);
        model = fixture.make(false);
        id = lectures.isEmpty() ? QString() : lectures.front().id.toString(QUuid::WithoutBraces);
    }

    qs::RecordedLectureView &open()
    {
        qs::RecordedLectureView::Seams seams;
        seams.makePlayer = [this] {
            // The view owns the fake through the returned pointer. The rig keeps only a raw one,
            // valid as long as the view keeps its player.
            auto p = std::make_unique<playbacktest::FakePlayer>();
            player = p.get();
            return p;
        };
        seams.makeBuilder = [this] {
            auto b = std::make_unique<playbacktest::FakeBuilder>();
            builder = b.get();
            return b;
        };
        // The dialog stays open until the test calls folderAnswer: a path accepts, nullopt
        // cancels. The file chooser below works the same way.
        seams.chooseFolder = [this](QWidget *, const qs::FolderRequest &request,
                                    std::function<void(std::optional<QString>)> done) {
            folderRequests.push_back(request);
            folderAnswer = std::move(done);
        };
        seams.chooseFile = [this](QWidget *, const qs::SaveFileRequest &request,
                                  std::function<void(std::optional<QString>)> done) {
            fileRequests.push_back(request);
            fileAnswer = std::move(done);
        };
        view = std::make_unique<qs::RecordedLectureView>(*model, *model->store(), scheduler, id, std::move(seams));
        view->resize(1200, 900);
        view->show();
        view->activateWindow();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return *view;
    }
    // Runs the queued refreshes.
    void settle()
    {
        // Posted events run first, then the view is flushed. The null check lets a test settle
        // before open() or after it has reset the view.
        QCoreApplication::processEvents();
        if (view)
            view->flush();
    }
    // Looks the class up again on each call, so a test sees what is stored and not what the screen
    // shows.
    std::optional<qs::Lecture> lecture() const { return model->store()->lecture(QUuid::fromString(id)); }

    viewstest::ModelFixture fixture;
    std::unique_ptr<qs::AppModel> model;
    qs::ManualScheduler scheduler;
    std::vector<QString> folders;
    QString id;
    playbacktest::FakePlayer *player = nullptr;
    playbacktest::FakeBuilder *builder = nullptr;
    std::vector<qs::FolderRequest> folderRequests;
    std::function<void(std::optional<QString>)> folderAnswer;
    std::vector<qs::SaveFileRequest> fileRequests;
    std::function<void(std::optional<QString>)> fileAnswer;
    // Declared last, so it is destroyed first, while the model, store and scheduler it holds
    // references to still exist.
    std::unique_ptr<qs::RecordedLectureView> view;
};

} // namespace recordedtest
