/*
 * Checks how the app model deletes classes, notes, sections, key points and reels, and what it
 * tells the user before and after. Typically a test writes a class folder to disk, builds the
 * model so that it loads that folder, calls one delete method and then compares the disk, the
 * store and the toast. Moves to the Trash go through the replaceable moveToTrash hook, so a test
 * can record the paths or throw in its place; the last test instead runs the command line tool
 * against a Trash folder on disk. Delete methods that return a task have to be run to their end
 * before the final state is checked.
 */
#include "jobs_fixture.h"

#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include "platform/json.h"

#include <QCoroTask>

#include <map>

using namespace qs;
using namespace apptest;

namespace {

// Builds a section with a fresh id and, by default, three key points. The key point tests rely on
// that default: valid positions are 0 to 2, and 3 is the first one out of range.
NotesSection section(const QString &heading, QStringList points = {"one", "two", "three"})
{
    return NotesSection{QUuid::createUuid(), heading, std::move(points), 0, 1, BoardTopic::empty, {}};
}

Reel reel(const QString &title)
{
    Reel r(QUuid::createUuid(), title, 0, 10, {}, 0, KeepDecision::undecided, BoardTopic::empty, 0.5);
    r.end = 10;
    return r;
}

// Blocks until the coroutine has finished while still running the event loop, so timers and job
// callbacks that the deletion waits for can fire. A task can't be copied, so a named one has to be
// passed with std::move.
void runToEnd(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace

// The prompt is looked up from ids alone, so this test needs a store but no files. The recorded
// class and the sample differ in having a folder or not, and that decides which class message
// appears.
TEST(AppModelDelete, ConfirmationTexts)
{
    Lecture recorded;
    recorded.id = QUuid::createUuid();
    recorded.title = "Sorting";
    // Having a folder is what makes this a recorded class. The sample below leaves it unset and so
    // gets the shorter message.
    recorded.folder = "/tmp/somewhere";
    recorded.sections = {section("Bubble sort"), section("Merge sort")};
    // The empty title of the second reel covers the fallback wording without a name in quotes.
    recorded.reels = {reel("Why merge wins"), reel("")};
    Lecture sample;
    sample.id = QUuid::createUuid();
    sample.title = "Sample";
    sample.sections = {section("Only one")};
    ModelFixture f;
    f.store = std::make_shared<LectureStore>(QList<Lecture>{recorded, sample});
    auto model = f.make(false);
    // A fresh id that matches nothing in the store, for the rows where the item or its class can't
    // be found.
    const QUuid unknown = QUuid::createUuid();

    const QString trash =
        "The recording, notes and reels of this class move to the Trash. You can put them back from there.";
    const QString notes =
        "The notes, notes.pdf and board pictures move to the Trash. The recording stays, so you can make notes again.";
    const QString reelText = "The recording stays, and so do videos you have already exported.";
    struct Row {
        DeleteRequest request;
        DeletePrompt prompt;
    };
    // Ids that aren't found fall back to wording without a name, and an unknown class gets the
    // message of a class without a folder. The section message depends on what would remain:
    // "Sorting" has two sections, so deleting one leaves one and only the section goes, while
    // "Sample" has one, so the prompt warns that the notes go too. An unknown section never gets
    // that warning here.
    const Row rows[] = {
        {DeleteRequest::ofLecture(recorded.id), {"Delete “Sorting”?", trash, "Delete class"}},
        {DeleteRequest::ofLecture(sample.id), {"Delete “Sample”?", "This removes the sample class.", "Delete class"}},
        {DeleteRequest::ofLecture(unknown), {"Delete this class?", "This removes the sample class.", "Delete class"}},
        {DeleteRequest::ofNotes(recorded.id), {"Delete the notes of “Sorting”?", notes, "Delete notes"}},
        {DeleteRequest::ofNotes(unknown), {"Delete the notes of this class?", notes, "Delete notes"}},
        {DeleteRequest::ofSection(recorded.sections[1].id, recorded.id),
         {"Delete “Merge sort” from the notes?", "The section leaves the notes and notes.pdf.", "Delete section"}},
        {DeleteRequest::ofSection(sample.sections[0].id, sample.id),
         {"Delete “Only one” from the notes?", "It is the only section, so the notes are deleted with it.",
          "Delete section"}},
        {DeleteRequest::ofSection(unknown, recorded.id),
         {"Delete this section from the notes?", "The section leaves the notes and notes.pdf.", "Delete section"}},
        {DeleteRequest::ofSection(unknown, unknown),
         {"Delete this section from the notes?", "The section leaves the notes and notes.pdf.", "Delete section"}},
        {DeleteRequest::ofReel(recorded.reels[0].id, recorded.id),
         {"Delete the reel “Why merge wins”?", reelText, "Delete reel"}},
        {DeleteRequest::ofReel(recorded.reels[1].id, recorded.id), {"Delete this reel?", reelText, "Delete reel"}},
        {DeleteRequest::ofReel(unknown, recorded.id), {"Delete this reel?", reelText, "Delete reel"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.prompt.title.toStdString());
        const DeletePrompt prompt = model->prompt(row.request);
        EXPECT_EQ(prompt.title, row.prompt.title);
        EXPECT_EQ(prompt.message, row.prompt.message);
        EXPECT_EQ(prompt.button, row.prompt.button);
    }
}

// The reel itself is deleted in every row; only the fate of its still differs. The picture path
// comes from reels.json and can hold anything, so a still is trashed only when it is a regular
// .jpg file lying directly in the reels folder of its own class.
TEST(AppModelDelete, AReelsStillGoesToTheTrashOnlyFromInsideItsReelsFolder)
{
    struct Row {
        const char *name;
        QString picture;
        bool trashed;
    };
    const Row rows[] = {
        {"its own still", "reels/still.jpg", true},
        {"a parent path", "../x", false},
        {"a parent path with the right end", "../x.jpg", false},
        {"out through the reels folder", "reels/../../x.jpg", false},
        {"an absolute path", "/tmp/x.jpg", false},
        {"a deeper folder", "reels/deeper/x.jpg", false},
        {"a link to a file outside", "reels/link.jpg", false},
        {"a folder", "reels/folder.jpg", false},
        {"another extension", "reels/still.png", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own fixture, since the deletion rewrites reels.json and adds to the
        // list of trashed paths.
        JobsFixture f;
        const auto meta = f.addLecture("a", "Class", 1);
        const QDir folder(f.folderOf("a"));
        QDir().mkpath(folder.filePath("reels/deeper"));
        // A folder with a .jpg name passes a check on the extension, so this row shows that the
        // kind of entry is looked at too.
        QDir().mkpath(folder.filePath("reels/folder.jpg"));
        // The files of the refused rows really exist. Otherwise a still could be left alone just
        // because nothing was found there, and the row would prove nothing about the path rule.
        for (const QString &file : {"reels/still.jpg", "reels/still.png", "reels/deeper/x.jpg"})
            qstest::writeFile(folder.filePath(file), "jpeg");
        qstest::writeFile(f.dir.filePath("x.jpg"), "outside");
        // These two are what the parent path rows aim at: "../x", "../x.jpg" and
        // "reels/../../x.jpg" all climb out of the class folder to its parent.
        qstest::writeFile(f.library + "/x", "outside");
        qstest::writeFile(f.library + "/x.jpg", "outside");
        // The link has a good name in the right folder, so only the fact that it is a link can
        // keep it out of the Trash.
        QFile::link(f.dir.filePath("x.jpg"), folder.filePath("reels/link.jpg"));
        const ReelClip kept{QUuid::createUuid(), "Kept", 0, 0.5, 0.5, KeepDecision::kept, "reels/other.jpg"};
        const ReelClip gone{QUuid::createUuid(), "Gone", 0.5, 1, 0.5, KeepDecision::undecided, row.picture};
        // Written before the model is made, because the model picks up the reels when it loads the
        // library.
        ReelsDocument({kept, gone}).write(folder.path());
        auto model = f.makeWith({});

        // This call returns no task to wait for; the document, the store and the toast are all up
        // to date when it returns.
        model->deleteReel(gone.id, meta.id);
        EXPECT_EQ(model->toast()->text, "Reel deleted.");
        EXPECT_EQ(ReelsDocument::read(folder.path())->clips, QList<ReelClip>{kept});
        // A fatal check, since the next line indexes the list.
        ASSERT_EQ(model->store()->lecture(meta.id)->reels.size(), 1);
        EXPECT_EQ(model->store()->lecture(meta.id)->reels[0].id, kept.id);
        // In the other branch the streamed front() is evaluated only when the expectation fails,
        // which means the list has an element, so it never reads an empty vector.
        if (row.trashed)
            EXPECT_EQ(f.trashed, std::vector<QString>{folder.filePath(row.picture)});
        else
            EXPECT_TRUE(f.trashed.empty()) << f.trashed.front().toStdString();
    }
}

// A reels job that has yet to finish would write the same reels document, so the deletion is
// refused with an info toast and nothing changes. A failed job is still listed for the class but
// no longer blocks.
TEST(AppModelDelete, AReelWaitsForACuttingReelsJobButNotForAFailedOne)
{
    JobsFixture f;
    const auto meta = f.addLecture("a", "Class", 1);
    const ReelClip gone{QUuid::createUuid(), "Gone", 0.5, 1, 0.5, KeepDecision::undecided, std::nullopt};
    ReelsDocument({gone}).write(f.folderOf("a"));
    Transcript({}, {{CaptionScript::hinglish, {{"word", 0.2, 0.5, false}}}}, {}).write(f.folderOf("a"));
    auto model = f.makeWith({});
    // Set before the request, so that the job is still pending when the first deletion is tried.
    // The test waits for a running job only after the phase is back to idle.
    model->setPhase(RecordingPhase::recording());
    model->requestReels(meta.id);

    model->deleteReel(gone.id, meta.id);
    EXPECT_EQ(model->toast()->text, "Wait until Quillstead has finished cutting reels.");
    EXPECT_EQ(model->toast()->kind, ToastKind::info);
    EXPECT_EQ(ReelsDocument::read(f.folderOf("a"))->clips.size(), 1);

    // The class is too short for reels: the job fails, and then the reel can go.
    model->setPhase(RecordingPhase::idle());
    // Waiting for the start first makes sure the queue is drained with the job under way, not
    // before it was picked up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->runningJobLecture().has_value(); }, 5000));
    ASSERT_TRUE(drain(*model));
    ASSERT_EQ(jobOf(*model, meta.id)->state.which, TranscriptionJob::State::Case::failed);
    model->deleteReel(gone.id, meta.id);
    EXPECT_EQ(model->toast()->text, "Reel deleted.");
    EXPECT_TRUE(ReelsDocument::read(f.folderOf("a"))->clips.isEmpty());
}

// Covers the order of a class deletion: the class leaves the store at once, its job is stopped,
// the folder moves after the job has ended, and the queue goes on with the next class.
TEST(AppModelDelete, DeletingAClassStopsItsRunningJobFirstAndTheNextClassStarts)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "First", 3);
    const auto b = f.addLecture("b", "Second", 3);
    auto model = f.makeWith({.notes = false, .reels = false});
    // The closed gate holds the first job in the middle of its speech step. A waiter at the gate
    // proves that the job is really running and not just queued, while the second class waits
    // behind it.
    f.speechGate->close();
    model->requestTranscript(a.id);
    model->requestTranscript(b.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.speechGate->hasWaiter(); }, 10000));
    // Opened so that the test can see the deletion close the class as well.
    model->setOpenLectureID(a.id);

    // The folder moves only once the job has ended.
    const auto job = model->runningJobTask();
    f.trashed.clear();
    std::vector<bool> endedBeforeTrash;
    // Only records the path and leaves the folder in place. That matters further down, where the
    // class folder can still be searched for a transcript.
    model->moveToTrash = [&](const QString &path) {
        endedBeforeTrash.push_back(job->isFinished());
        f.trashed.push_back(path);
    };
    // The coroutine runs up to its first wait as soon as it is called. The checks below therefore
    // see the class already gone from the store and from the open id, while the folder hasn't
    // moved because the job is still held at the gate.
    auto deletion = model->deleteLecture(a.id);
    EXPECT_FALSE(model->openLectureID());
    EXPECT_FALSE(model->store()->lecture(a.id));
    EXPECT_TRUE(f.trashed.empty());
    // Opened only after the checks above; earlier, the job could end and the folder move before
    // the test looked.
    f.speechGate->release();
    runToEnd(std::move(deletion));

    EXPECT_EQ(f.trashed, std::vector<QString>{f.folderOf("a")});
    // One entry that is true means one move, made when the job had already finished.
    EXPECT_EQ(endedBeforeTrash, std::vector<bool>{true});
    EXPECT_EQ(model->toast()->text, "Deleted “First”.");
    EXPECT_EQ(model->toast()->kind, ToastKind::success);
    // The folder was not really moved, so a missing transcript shows that the stopped job saved
    // nothing into it.
    EXPECT_FALSE(QFileInfo::exists(QDir(f.folderOf("a")).filePath(Transcript::fileName)));
    ASSERT_TRUE(drain(*model));
    // Only the second class reports its transcript. The deleted one must not announce anything,
    // even though its job was the first to run.
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: Second"});
}

// The class leaves the store before its folder moves, so a failed move has to put it back. The
// text of the thrown FileError ends up after the colon in the toast.
TEST(AppModelDelete, AClassFolderThatCannotMoveComesBackWithTheErrorToast)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "First", 1);
    auto model = f.makeWith({});
    model->moveToTrash = [](const QString &) { throw FileError("The Trash is full."); };
    runToEnd(model->deleteLecture(a.id));
    EXPECT_EQ(model->toast()->text, "That class couldn't be moved to the Trash: The Trash is full.");
    EXPECT_EQ(model->toast()->kind, ToastKind::error);
    EXPECT_TRUE(model->store()->lecture(a.id));
}

// Unlike deleting a class, deleting the notes doesn't wait for a transcript job or stop it: the
// notes are gone while the job is still held at the gate.
TEST(AppModelDelete, DeletingTheNotesMovesTheirFilesAndLeavesOtherJobsRunning)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    const QDir folder(f.folderOf("a"));
    NotesDocument(NotesMode::basic, CaptionScript::hinglish, {section("One")}, false, 1).write(folder.path());
    QDir().mkpath(folder.filePath("snapshots"));
    auto model = f.makeWith({.notes = false});
    f.speechGate->close();
    model->requestTranscript(a.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.speechGate->hasWaiter(); }, 10000));

    runToEnd(model->deleteNotes(a.id)); // no "notes.pdf": skipped
    // The order is part of the expectation: notes.json first, then notes.pdf if there is one, then
    // the snapshots folder. The second half of the test relies on it.
    EXPECT_EQ(f.trashed, (std::vector<QString>{folder.filePath("notes.json"), folder.filePath("snapshots")}));
    EXPECT_EQ(model->toast()->text, "Notes deleted.");
    EXPECT_EQ(model->runningJobLecture(), a.id);
    EXPECT_EQ(jobOf(*model, a.id)->kind, TranscriptionJob::Kind::transcript);
    f.speechGate->release();
    ASSERT_TRUE(drain(*model));

    // A failed move stops there: the earlier item stays in the Trash, the later in place.
    f.trashed.clear();
    // The second pass expects notes.json to be moved again without writing it anew, so the
    // fixture's own hook has to leave files where they are.
    qstest::writeFile(folder.filePath("notes.pdf"), "%PDF");
    // Fails on the second of three items. notes.json is recorded, notes.pdf throws, and snapshots
    // is never tried, which leaves exactly one path in the list.
    model->moveToTrash = [&](const QString &path) {
        if (path.endsWith("notes.pdf"))
            throw FileError("No permission.");
        f.trashed.push_back(path);
    };
    runToEnd(model->deleteNotes(a.id));
    EXPECT_EQ(f.trashed, std::vector<QString>{folder.filePath("notes.json")});
    EXPECT_EQ(model->toast()->text, "The notes couldn't be moved to the Trash: No permission.");
}

// Links among the notes items go themselves: what they point to is neither
// followed, trashed nor touched, and a dangling one never blocks the deletion.
TEST(AppModelDelete, NotesItemsThatAreLinksAreRemovedThemselves)
{
    struct Row {
        const char *name;
        QString item;
        bool dangling;
    };
    const Row rows[] = {
        {"a dangling snapshots link", "snapshots", true},
        {"snapshots linked to a folder outside", "snapshots", false},
        {"notes.pdf linked to a file outside", "notes.pdf", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        JobsFixture f;
        const auto a = f.addLecture("a", "Class", 1);
        const QDir folder(f.folderOf("a"));
        NotesDocument(NotesMode::basic, CaptionScript::hinglish, {section("One")}, false, 1).write(folder.path());
        // One path serves all rows: it becomes a folder, a file or, for the dangling link, nothing
        // at all.
        const QString outside = f.dir.filePath("outside");
        if (!row.dangling) {
            if (row.item == "snapshots") {
                QDir().mkpath(outside);
                qstest::writeFile(QDir(outside).filePath("001.jpg"), "picture");
            } else {
                qstest::writeFile(outside, "%PDF elsewhere");
            }
        }
        // The system creates a symbolic link even if its target doesn't exist, so this also
        // succeeds in the dangling row.
        ASSERT_TRUE(QFile::link(outside, folder.filePath(row.item)));
        auto model = f.makeWith({});

        runToEnd(model->deleteNotes(a.id));
        EXPECT_EQ(model->toast()->text, "Notes deleted.");
        // The link is absent from this list because it is removed directly, without passing
        // through the Trash hook.
        EXPECT_EQ(f.trashed, std::vector<QString>{folder.filePath("notes.json")});
        // Both checks are needed. exists() follows links, so it is false for a dangling link that
        // is still there, and only isSymLink() would notice it.
        EXPECT_FALSE(QFileInfo(folder.filePath(row.item)).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(row.item)));
        if (row.dangling)
            EXPECT_FALSE(QFileInfo::exists(outside));
        else if (row.item == "snapshots")
            EXPECT_EQ(qstest::readFile(QDir(outside).filePath("001.jpg")), "picture");
        else
            EXPECT_EQ(qstest::readFile(outside), "%PDF elsewhere");
    }
}

// A deletion whose write fails (also for the super-user) says so, and the
// class shows what its folder still holds.
TEST(AppModelDelete, ASectionOrKeyPointThatCannotBeWrittenIsReported)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 2);
    const QDir folder(f.folderOf("a"));
    const NotesSection first = section("First");
    const NotesSection second = section("Second");
    NotesDocument(NotesMode::basic, CaptionScript::hinglish, {first, second}, false, 0).write(folder.path());
    // The exact bytes, since a failed save must not leave a shortened or partly written file.
    const QByteArray before = qstest::readFile(folder.filePath("notes.json"));
    auto model = f.makeWith({});

    {
        // The guard covers just the deletion and is gone at the end of the block, so files can
        // grow again for the rest of the test.
        const qstest::NoFileGrowth full;
        runToEnd(model->deleteSection(first.id, a.id));
    }
    EXPECT_EQ(model->toast()->text, "The section couldn't be deleted: notes.json couldn't be saved.");
    EXPECT_EQ(model->toast()->kind, ToastKind::error);
    EXPECT_EQ(qstest::readFile(folder.filePath("notes.json")), before);
    // The store keeps both sections too: what the user sees must match the file that could not be
    // changed.
    EXPECT_EQ(model->store()->lecture(a.id)->sections.size(), 2);

    {
        const qstest::NoFileGrowth full;
        // Position 0 is valid, so the call gets as far as saving and fails there; all three key
        // points remain.
        model->deleteKeyPoint(0, second.id, a.id);
    }
    EXPECT_EQ(model->toast()->text, "The key point couldn't be deleted: notes.json couldn't be saved.");
    EXPECT_EQ(qstest::readFile(folder.filePath("notes.json")), before);
    EXPECT_EQ(model->store()->lecture(a.id)->sections[1].keyPoints.size(), 3);
}

// On a full disk a deleted reel or section fails with a clear message and
// every document of the class keeps its bytes.
TEST(AppModelDelete, OnAFullDiskDeletionsFailAndTheDocumentsStay)
{
    QString whyNot;
    // Declared ahead of the fixture and the model, so it is destroyed after them and they never
    // outlive the disk they read from.
    const auto disk = qstest::SmallDisk::mount(whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot.toStdString();
    const QDir folder(QDir(disk->path()).filePath("2026-12-14 10-00"));
    for (const QString &name : {QString("meta.json"), QString("notes.json"), QString("reels/reels.json"),
                                QString("transcript.json"), QString("original.mov")}) {
        // QFile::copy doesn't create folders, and reels/reels.json needs its subfolder first.
        QDir().mkpath(QFileInfo(folder.filePath(name)).path());
        ASSERT_TRUE(QFile::copy(qstest::fixturePath("lib-lecture/" + name), folder.filePath(name)));
    }
    JobsFixture f;
    auto model = f.makeWith({});
    // Points the model at the small disk, where the copied folder is the only class.
    model->setOutputFolder(disk->path());
    ASSERT_EQ(model->store()->lectures().size(), 1);
    // A copy, so the ids used below don't depend on what the deletions do to the store.
    const Lecture lecture = model->store()->lectures()[0];
    ASSERT_EQ(lecture.reels.size(), 2);
    ASSERT_EQ(lecture.sections.size(), 2);
    std::map<QString, QByteArray> before;
    for (const QString &name : {"meta.json", "notes.json", "reels/reels.json", "transcript.json"})
        before[name] = qstest::readFile(folder.filePath(name));
    // Filled last, after the library was loaded and the bytes were read, so that the deletions are
    // what meets the full disk.
    disk->fill();

    model->deleteReel(lecture.reels[0].id, lecture.id);
    EXPECT_EQ(model->toast()->kind, ToastKind::error);
    // The reel message passes on the reason for the failure, while the section message below names
    // only the file that couldn't be saved.
    EXPECT_EQ(model->toast()->text,
              "The reel couldn't be deleted: Your computer ran out of space while saving. Free some space and retry.");
    EXPECT_EQ(model->store()->lecture(lecture.id)->reels.size(), 2);

    runToEnd(model->deleteSection(lecture.sections[0].id, lecture.id));
    EXPECT_EQ(model->toast()->text, "The section couldn't be deleted: notes.json couldn't be saved.");
    EXPECT_EQ(model->store()->lecture(lecture.id)->sections.size(), 2);

    for (const auto &[name, bytes] : before)
        EXPECT_EQ(qstest::readFile(folder.filePath(name)), bytes) << name.toStdString();
    EXPECT_TRUE(f.trashed.empty());
    // Hidden files are listed as well, so a temporary file left behind by a failed save would show
    // up here. Folders are not listed, which is why reels is missing from the expected names.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"meta.json", "notes.json", "original.mov", "transcript.json"}));
}

TEST(AppModelDelete, SectionsAndKeyPoints)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 2);
    const QDir folder(f.folderOf("a"));
    const NotesSection first = section("First");
    const NotesSection second = section("Second");
    NotesDocument(NotesMode::basic, CaptionScript::hinglish, {first, second}, false, 0).write(folder.path());
    qstest::writeFile(folder.filePath("notes.pdf"), "old pdf, both sections");
    auto model = f.makeWith({});

    // Key points: positions out of range change nothing.
    for (const int position : {-1, 3, 1}) {
        SCOPED_TRACE(position);
        model->deleteKeyPoint(position, second.id, a.id);
    }
    EXPECT_EQ(NotesDocument::read(folder.path())->sections[1].keyPoints, (QStringList{"one", "three"}));
    EXPECT_FALSE(model->toast());

    // One of two sections leaves the document, and notes.pdf is drawn again without it.
    runToEnd(model->deleteSection(first.id, a.id));
    const auto notes = NotesDocument::read(folder.path());
    ASSERT_EQ(notes->sections.size(), 1);
    EXPECT_EQ(notes->sections[0].id, second.id);
    EXPECT_NE(qstest::readFile(folder.filePath("notes.pdf")), "old pdf, both sections");
    // The number comes from the document read back from disk, so it has to be saved there and not
    // just held in memory.
    EXPECT_GE(notes->pageCount, 1);
    EXPECT_FALSE(model->toast());
    EXPECT_TRUE(f.trashed.empty());

    // The only section takes the whole notes with it.
    runToEnd(model->deleteSection(second.id, a.id));
    EXPECT_EQ(f.trashed, (std::vector<QString>{folder.filePath("notes.json"), folder.filePath("notes.pdf")}));
    EXPECT_EQ(model->toast()->text, "Notes deleted.");
}

// Without a folder there is nothing to move, so both deletions change the store alone and the
// recording hook must stay unused.
TEST(AppModelDelete, ASampleClassLeavesTheLibraryWithoutTouchingTheDisk)
{
    Lecture sample;
    sample.id = QUuid::createUuid();
    sample.title = "Sample";
    sample.sections = {section("One")};
    ModelFixture f;
    f.store = std::make_shared<LectureStore>(QList<Lecture>{sample});
    auto model = f.make(false);
    std::vector<QString> trashed;
    model->moveToTrash = [&](const QString &path) { trashed.push_back(path); };

    runToEnd(model->deleteNotes(sample.id));
    EXPECT_TRUE(model->store()->lecture(sample.id)->sections.isEmpty());
    EXPECT_EQ(model->toast()->text, "Notes deleted.");
    // Goes through the general entry point that takes a request, where the other tests call the
    // specific method. The outcome has to be the same.
    runToEnd(model->performDelete(DeleteRequest::ofLecture(sample.id)));
    EXPECT_FALSE(model->store()->lecture(sample.id));
    EXPECT_EQ(model->toast()->text, "Deleted “Sample”.");
    EXPECT_TRUE(trashed.empty());
}

// An export reads from the class folder, so it has to end before that folder moves. The second
// half makes sure that only an export of the deleted class is cancelled.
TEST(AppModelDelete, DeletingAClassCancelsItsExportButNotAnotherClasss)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "First", 3);
    const auto b = f.addLecture("b", "Second", 3);
    auto model = f.makeWith({});
    const QString video = f.dir.filePath("first.mp4");

    model->exportVideo(*model->store()->lecture(a.id), video);
    // Taken before the deletion, because the model lets go of the job and the test still needs to
    // ask whether the task ended.
    const auto task = model->exportTask();
    ASSERT_TRUE(task);
    runToEnd(model->deleteLecture(a.id));
    EXPECT_TRUE(task->isFinished());
    EXPECT_FALSE(model->exportJob());
    EXPECT_EQ(f.trashed, std::vector<QString>{f.folderOf("a")});
    EXPECT_EQ(model->toast()->text, "Deleted “First”.");
    EXPECT_TRUE(f.revealed.empty());
    // A cancelled export leaves no partial video at the chosen path.
    EXPECT_FALSE(QFileInfo::exists(video));

    model->exportVideo(*model->store()->lecture(b.id), f.dir.filePath("second.mp4"));
    ASSERT_TRUE(model->exportJob());
    // The id no longer matches a class, and the call must not take the running export of the other
    // class for its own.
    runToEnd(model->deleteLecture(a.id)); // gone already: nothing happens
    EXPECT_TRUE(model->exportJob());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->exportJob(); }, 30000));
    EXPECT_EQ(model->toast()->text, "Saved the video and its subtitles.");
}

TEST(AppModelDelete, QsdevDeleteMovesTheStillAndTheClassToTheTrash)
{
    JobsFixture f;
    const auto meta = f.addLecture("a", "Class", 1);
    const QDir folder(f.folderOf("a"));
    // A data folder that does not exist yet: the Trash is made inside it.
    const QString trash = f.dir.filePath("data/Trash");
    // The Trash of the desktop lives under this variable, so the tool moves files into the test
    // folder and not into the user's own Trash. It has to be set before the tool is started.
    qputenv("XDG_DATA_HOME", QFile::encodeName(f.dir.filePath("data")));
    const ReelClip kept{QUuid::createUuid(), "Kept", 0, 0.5, 0.5, KeepDecision::kept, std::nullopt};
    const QUuid goneID = QUuid::createUuid();
    // The still is named after the id of its reel, and the same text form of the id goes to the
    // command line below.
    const QString still = "reels/" + qs::uuidText(goneID) + ".jpg";
    ReelsDocument({kept, ReelClip{goneID, "Gone", 0.5, 1, 0.5, KeepDecision::undecided, still}}).write(folder.path());
    qstest::writeFile(folder.filePath(still), "jpeg");

    const auto removed = qstest::runQsdev({"delete", folder.path(), "--reel", qs::uuidText(goneID)});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    EXPECT_EQ(removed.out, "Reel deleted.\n");
    EXPECT_EQ(ReelsDocument::read(folder.path())->clips, QList<ReelClip>{kept});
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(still)));
    // The desktop Trash keeps the moved item under files and a record with the same name plus
    // .trashinfo under info. Both must exist for a file manager to be able to restore it.
    EXPECT_EQ(qstest::readFile(trash + "/files/" + QFileInfo(still).fileName()), "jpeg");
    EXPECT_TRUE(QFileInfo::exists(trash + "/info/" + QFileInfo(still).fileName() + ".trashinfo"));

    // An id that can't be parsed ends with exit code 2, and the class is still there for the next
    // command.
    const auto wrong = qstest::runQsdev({"delete", folder.path(), "--reel", "not-an-id"});
    EXPECT_EQ(wrong.exitCode, 2);

    const auto whole = qstest::runQsdev({"delete", folder.path(), "--class"});
    EXPECT_EQ(whole.exitCode, 0) << whole.err.toStdString();
    EXPECT_EQ(whole.out, "Deleted “Class”.\n");
    EXPECT_FALSE(QFileInfo::exists(folder.path()));
    // The folder moves as a whole under its own name, with its contents inside.
    EXPECT_TRUE(QFileInfo(trash + "/files/a/meta.json").isFile());
}
