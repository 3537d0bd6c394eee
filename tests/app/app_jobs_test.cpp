/*
 * Drives the app model's job queue from request to result: a test adds lectures, builds a model
 * over them, asks for transcripts, English, notes or reels, and checks the queue, the job states,
 * the files and the hooks that report finished work. A request starts at once, waits behind
 * another job or a recording, or is dropped because its lecture already has an active job. Tests
 * hold work still in two ways: a closed speech gate stops a transcript midway, and a recording
 * phase keeps waiting jobs from starting. drain() then lets the work run out, after which finished
 * jobs are gone and failed ones remain.
 */
#include "jobs_fixture.h"

#include "app/live_services.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include <QSignalSpy>

using namespace qs;
using namespace apptest;
using Case = TranscriptionJob::State::Case;
using Kind = TranscriptionJob::Kind;

namespace {

bool exists(const QString &folder, const QString &name)
{
    return QFileInfo::exists(QDir(folder).filePath(name));
}

} // namespace

// The lectures are asked for in the order b, a, the reverse of how they were added and named, so a
// queue that sorted them or followed the store would fail here.
TEST(AppModelJobs, TwoLecturesRunOneAtATimeInTheOrderAsked)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "First class", 4);
    const auto b = f.addLecture("b", "Second class", 4);
    // Without notes and reels a finished transcript has no follow-up, so the two transcripts are
    // the whole run.
    auto model = f.makeWith({.notes = false, .reels = false});
    ASSERT_EQ(model->store()->lectures().size(), 2);

    model->requestTranscript(b.id);
    model->requestTranscript(a.id);
    // Checked with no event loop turn since the request: the first job is running as soon as
    // requestTranscript returns.
    EXPECT_EQ(model->runningJobLecture(), b.id);
    EXPECT_EQ(jobOf(*model, b.id)->state, TranscriptionJob::State::running(TranscriptionStage::loadingModel()));
    EXPECT_EQ(jobOf(*model, a.id)->state.which, Case::waiting);
    // The queue lists waiting lectures; the running one isn't in it.
    EXPECT_EQ(model->jobQueue(), QList<QUuid>{a.id});

    ASSERT_TRUE(drain(*model));
    EXPECT_EQ(f.ready, (std::vector<QString>{"transcript: Second class", "transcript: First class"}));
    // Success removes a job, so an empty map also means that neither of them failed.
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_TRUE(exists(f.folderOf("a"), Transcript::fileName));
    EXPECT_TRUE(exists(f.folderOf("b"), Transcript::fileName));
    // The store was read again: both are transcribed now.
    EXPECT_TRUE(model->store()->lecture(a.id)->isTranscribed);
    EXPECT_TRUE(model->store()->lecture(b.id)->isTranscribed);
    EXPECT_EQ(f.backend->configurations.back().model, "openai_whisper-small");
}

// One lecture has at most one active job. While it runs, a request of the same or another kind
// neither replaces it nor lines up behind it.
TEST(AppModelJobs, ARequestWhileTheLecturesJobIsActiveIsDropped)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    auto model = f.makeWith({.notes = false});
    // Closed before the request, so the job is sure to stop at the gate and still be running for
    // the checks below.
    f.speechGate->close();

    model->requestTranscript(a.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.speechGate->hasWaiter(); }, 10000));
    // The three requests share one signature, so pointers to them can be called in a loop. The
    // transcript is among them: asking for the same kind again is dropped too.
    for (const auto request : {&AppModel::requestEnglish, &AppModel::requestTranscript, &AppModel::requestReels}) {
        (model.get()->*request)(a.id);
        EXPECT_EQ(jobOf(*model, a.id)->kind, Kind::transcript);
        EXPECT_EQ(jobOf(*model, a.id)->state.which, Case::running);
        EXPECT_TRUE(model->jobQueue().isEmpty());
    }
    // Progress reaches the running job on the GUI thread.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return jobOf(*model, a.id)->state.stage.kind == TranscriptionStage::Kind::transcribing; }, 5000));
    f.speechGate->release();
    ASSERT_TRUE(drain(*model));
    // A single entry shows that the dropped requests weren't kept for later either.
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: Class"});
}

// A failed job stays in the map with its message, to be replaced by the next request or removed by
// a cancel. Unlike an active job, it doesn't block a new request for its lecture.
TEST(AppModelJobs, AFailedJobIsReplacedByTheNextRequestAndKeptOtherwise)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    auto model = f.makeWith({.notes = false, .reels = false});
    // Removed after the model is made, so the lecture is already in the store and the request is
    // accepted; the job itself then fails.
    QFile::remove(QDir(f.folderOf("a")).filePath(LectureFolders::movieName));

    model->requestTranscript(a.id);
    ASSERT_TRUE(drain(*model));
    const auto failed = jobOf(*model, a.id);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, Kind::transcript);
    EXPECT_EQ(failed->state.which, Case::failed);
    EXPECT_FALSE(failed->state.message.isEmpty());
    // A failure is told through the job's state alone: no ready hook and no toast.
    EXPECT_TRUE(f.ready.empty());
    EXPECT_FALSE(model->toast());

    // English needs a transcript: the new request replaces the failure and fails on its own.
    model->requestEnglish(a.id);
    ASSERT_TRUE(drain(*model));
    // Both the kind and the message have changed, so this is the English job's own failure and not
    // the transcript's left in place.
    EXPECT_EQ(jobOf(*model, a.id)->kind, Kind::english);
    EXPECT_EQ(jobOf(*model, a.id)->state.message,
              "The file “transcript.json” couldn't be opened because there is no such file.");

    // For a job that has already failed, cancelling just clears it away.
    model->cancelTranscription(a.id);
    EXPECT_TRUE(model->jobs().empty());
}

// Each phase from countdown to saving holds the queue back, and the return to idle starts it
// without another request.
TEST(AppModelJobs, AJobWaitsWhileARecordingIsUnderWay)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    auto model = f.makeWith({.notes = false, .reels = false});

    for (const RecordingPhase phase : {RecordingPhase::countdown(3), RecordingPhase::recording(),
                                       RecordingPhase::paused(), RecordingPhase::saving()}) {
        SCOPED_TRACE(describe(phase).toStdString());
        model->setPhase(phase);
        // From the second phase on the lecture already has a waiting job, so this request is
        // dropped. That is why the queue below holds the identifier once each time and not up to
        // four times.
        model->requestTranscript(a.id);
        // Gives the event loop time to start the job by mistake; without it a late start would go
        // unseen.
        QTest::qWait(50);
        EXPECT_FALSE(model->runningJobLecture());
        EXPECT_EQ(jobOf(*model, a.id)->state.which, Case::waiting);
        EXPECT_EQ(model->jobQueue(), QList<QUuid>{a.id});
    }
    // Back at idle (a cancelled countdown says nothing more), the queue starts by itself.
    model->setPhase(RecordingPhase::idle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->runningJobLecture().has_value(); }, 5000));
    ASSERT_TRUE(drain(*model));
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: Class"});
}

// A recording keeps new jobs from starting but doesn't interrupt one under way: a finishes during
// the recording, and b waits for idle.
TEST(AppModelJobs, ARunningJobGoesOnThroughARecording)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "A", 3);
    const auto b = f.addLecture("b", "B", 3);
    auto model = f.makeWith({.notes = false, .reels = false});
    f.speechGate->close();
    model->requestTranscript(a.id);
    // The phase may change only after a has reached the gate, so that a is truly in the middle of
    // its work when the recording begins.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.speechGate->hasWaiter(); }, 10000));
    model->setPhase(RecordingPhase::recording());
    model->requestTranscript(b.id);
    f.speechGate->release();
    // Waits for a alone, as b can't start before the phase is idle again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->runningJobLecture(); }, 30000));
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: A"});
    EXPECT_EQ(jobOf(*model, b.id)->state.which, Case::waiting);
    model->setPhase(RecordingPhase::idle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.ready.size() == 2; }, 30000));
}

// Asking for notes on a fresh lecture sets off a chain in which each finished job queues the next.
// Reels join it from 60 seconds on: 60 gives three ready messages, 59.9 gives two.
TEST(AppModelJobs, TranscriptThenNotesThenReelsButNoReelsUnderAMinute)
{
    struct Row {
        const char *name;
        double duration;
        std::vector<QString> ready;
    };
    for (const Row &row : {Row{"a full minute", 60, {"transcript: Class", "notes: Class", "reels: Class"}},
                           Row{"59.9 s", 59.9, {"transcript: Class", "notes: Class"}}}) {
        SCOPED_TRACE(row.name);
        JobsFixture f;
        // The 61 is the same in both rows and the last argument alone differs, so the choice about
        // reels must come from that value.
        const auto a = f.addLecture("a", "Class", 61, row.duration);
        auto model = f.makeWith({});
        QList<Kind> kinds;
        QObject::connect(model.get(), &AppModel::jobsChanged, [&] {
            // Notes each kind once as it starts running, however often the signal repeats for it.
            // The job may already be gone when the signal arrives, hence the check on the
            // optional.
            if (const auto job = jobOf(*model, a.id); job && job->state.which == Case::running
                && (kinds.isEmpty() || kinds.last() != job->kind))
                kinds.append(job->kind);
        });

        model->askForNotes(a.id); // not transcribed yet: a transcript first
        // Waits for the expected number of messages and an idle queue together, since between two
        // jobs of the chain there may be no running job for a moment.
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.ready.size() >= row.ready.size() && !model->runningJobLecture(); },
                                    90000));
        // Lets an unexpected further job run to its end too, so that a reels job in the 59.9 row
        // would show up in the comparison below.
        ASSERT_TRUE(drain(*model));
        EXPECT_EQ(f.ready, row.ready);
        // gtest evaluates the streamed text only when the check fails, so begin() isn't
        // dereferenced on an empty map.
        EXPECT_TRUE(model->jobs().empty()) << rawValue(model->jobs().begin()->second.kind).toStdString() << ": "
                                           << model->jobs().begin()->second.state.message.toStdString();
        const QString folder = f.folderOf("a");
        EXPECT_TRUE(exists(folder, Transcript::fileName));
        EXPECT_TRUE(exists(folder, NotesDocument::fileName));
        EXPECT_TRUE(exists(folder, NotesDocument::pdfName));
        const auto lecture = model->store()->lecture(a.id);
        // Read from the model's store and not from the folder: the new notes have reached the
        // store as well.
        EXPECT_FALSE(lecture->sections.isEmpty());
        if (row.ready.size() == 3) {
            EXPECT_EQ(kinds, (QList<Kind>{Kind::transcript, Kind::notes, Kind::reels}));
            EXPECT_TRUE(exists(folder, ReelsDocument::fileName));
            EXPECT_FALSE(lecture->reels.isEmpty());
        } else {
            EXPECT_EQ(kinds, (QList<Kind>{Kind::transcript, Kind::notes}));
            EXPECT_FALSE(exists(folder, ReelsDocument::fileName));
        }
    }
}

// Notes follow a transcript only when the lecture has no sections yet, so a new transcript doesn't
// replace notes that are already there.
TEST(AppModelJobs, ATranscriptOfALectureWithSectionsQueuesNoNotes)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    NotesDocument notes(NotesMode::basic, CaptionScript::hinglish,
                        {NotesSection{QUuid::createUuid(), "Heading", {"point"}, 0, 3, BoardTopic::empty, {}}}, false,
                        1);
    // Written before the model is made, so the store finds the section when it first reads the
    // folder.
    notes.write(f.folderOf("a"));
    // Notes are left switched on here, so their absence below is due to the existing section and
    // not to a missing service.
    auto model = f.makeWith({});
    model->requestTranscript(a.id);
    ASSERT_TRUE(drain(*model));
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: Class"});
}

// Cancelling a running job takes it out of the map at once, but its task still holds the running
// place until it ends. The next lecture has to wait for that, and the cancelled job leaves no
// file, message or toast.
TEST(AppModelJobs, CancellingARunningTranscriptLeavesNoTraceAndTheNextStarts)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "A", 3);
    const auto b = f.addLecture("b", "B", 3);
    auto model = f.makeWith({.notes = false, .reels = false});
    f.speechGate->close();
    model->requestTranscript(a.id);
    model->requestTranscript(b.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.speechGate->hasWaiter(); }, 10000));
    // Fetched before the cancel, so that the test can wait for this very task afterwards.
    const auto task = model->runningJobTask();

    model->cancelTranscription(a.id);
    EXPECT_FALSE(jobOf(*model, a.id));
    EXPECT_EQ(model->runningJobLecture(), a.id); // until its task ends
    EXPECT_EQ(jobOf(*model, b.id)->state.which, Case::waiting);
    // Asked again meanwhile: queued behind b, after the cancelled task.
    model->requestTranscript(a.id);
    EXPECT_EQ(model->jobQueue(), (QList<QUuid>{b.id, a.id}));
    // Cancelling a waiting job takes it off the queue. Without this, a would be transcribed after
    // b and the checks for no trace would fail.
    model->cancelTranscription(a.id);

    f.speechGate->release();
    // The cancelled task ends only after the gate is released; until then b can't start.
    ASSERT_TRUE(finish(task));
    ASSERT_TRUE(drain(*model));
    EXPECT_FALSE(exists(f.folderOf("a"), Transcript::fileName));
    EXPECT_TRUE(exists(f.folderOf("b"), Transcript::fileName));
    EXPECT_EQ(f.ready, std::vector<QString>{"transcript: B"});
    EXPECT_TRUE(model->jobs().empty());
    EXPECT_FALSE(model->toast());
}

// Covers both kinds of job against both documents they read. The job must fail with the name of
// the missing file, not succeed with empty content.
TEST(AppModelJobs, NotesAndReelsWithoutTheirDocumentsFailWithTheFileNotFoundText)
{
    struct Row {
        Kind kind;
        QString missing;
    };
    for (const Row &row : {Row{Kind::notes, "transcript.json"}, Row{Kind::notes, "meta.json"},
                           Row{Kind::reels, "transcript.json"}, Row{Kind::reels, "meta.json"}}) {
        SCOPED_TRACE((rawValue(row.kind) + " without " + row.missing).toStdString());
        JobsFixture f;
        const auto a = f.addLecture("a", "Class", 3);
        Transcript({}, {{CaptionScript::hinglish, {{"word", 0.5, 1, false}}}}, {}).write(f.folderOf("a"));
        auto model = f.makeWith({});
        ASSERT_TRUE(model->store()->lecture(a.id)->isTranscribed);
        // Deleted once the store has read the folder. The lecture still counts as transcribed, so
        // the request is accepted and the loss is found when the job runs.
        QFile::remove(QDir(f.folderOf("a")).filePath(row.missing));

        if (row.kind == Kind::notes)
            model->requestNotes(a.id, false);
        else
            model->requestReels(a.id);
        ASSERT_TRUE(drain(*model));
        const auto job = jobOf(*model, a.id);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->kind, row.kind);
        // Compares the whole state, so the case and the exact message both have to match.
        EXPECT_EQ(job->state,
                  TranscriptionJob::State::failed("The file “" + row.missing
                                                  + "” couldn't be opened because there is no such file."));
        EXPECT_TRUE(f.ready.empty());
    }
}

// The basic-only wish is kept per lecture beside the job, not in it. The latest request decides it
// even when that request is dropped, and the start of the notes job uses it up.
TEST(AppModelJobs, BasicOnlyIsSetBeforeQueueingAndConsumedWhenNotesStart)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    Transcript({}, {{CaptionScript::hinglish, {{"word", 0.5, 1, false}}}}, {}).write(f.folderOf("a"));
    auto model = f.makeWith({.transcriber = false, .reels = false});
    // Keeps the notes job waiting, so the flag can be watched before anything consumes it.
    model->setPhase(RecordingPhase::recording());
    model->requestNotes(a.id, true);
    model->requestNotes(a.id, false); // dropped, but clears the flag
    EXPECT_TRUE(model->basicOnlyJobs().empty());
    model->requestNotes(a.id, true); // dropped, sets it again
    EXPECT_EQ(model->basicOnlyJobs(), std::set<QUuid>{a.id});
    model->setPhase(RecordingPhase::idle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->runningJobLecture().has_value(); }, 5000));
    // Already gone while the job runs, so the wish can't carry over to a later request.
    EXPECT_TRUE(model->basicOnlyJobs().empty());
    ASSERT_TRUE(drain(*model));
}

// Two folders with the same metadata can't share an identifier, so the one the store hands out
// differs from the one in the copied file. The flag has to be set and taken under the store's
// identifier, or the copy's notes would try the server.
TEST(AppModelJobs, BasicOnlyOfACopiedFolderIsKeptAndTakenByTheStoresIdentifier)
{
    JobsFixture f;
    // Nothing listens on this port: notes that may use the server say why they didn't.
    f.notes = std::make_shared<NotesMaker>(
        [] { return std::optional<ServerAccess>(ServerAccess(QUrl("http://127.0.0.1:9"), "session")); });
    const auto a = f.addLecture("a", "Class", 3);
    const Transcript transcript({}, {{CaptionScript::hinglish, {{"Recursion", 0.2, 0.8, false}}}}, {});
    transcript.write(f.folderOf("a"));
    // A copy of the folder: the same metadata, so the store gives it an identifier of its own.
    QDir().mkpath(f.folderOf("b"));
    // QFile::copy doesn't create folders, so the target had to be made first.
    for (const QString &name : QDir(f.folderOf("a")).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(f.folderOf("a")).filePath(name), QDir(f.folderOf("b")).filePath(name)));
    auto model = f.makeWith({.transcriber = false, .reels = false});
    // Found by its folder, because the new identifier isn't known in advance.
    std::optional<Lecture> copy;
    for (const Lecture &l : model->store()->lectures())
        if (l.folder == f.folderOf("b"))
            copy = l;
    ASSERT_TRUE(copy);
    ASSERT_NE(copy->id, a.id);

    model->requestNotes(copy->id, true);
    ASSERT_TRUE(drain(*model));
    EXPECT_TRUE(model->basicOnlyJobs().empty());
    const auto notes = NotesDocument::read(f.folderOf("b"));
    ASSERT_TRUE(notes);
    // Basic mode alone proves little, since an unreachable server also ends in basic notes. The
    // missing reason in the next check is what shows that the server wasn't asked.
    EXPECT_EQ(notes->mode, NotesMode::basic);
    EXPECT_FALSE(notes->aiSkipped) << "made basic-only, without asking the server";
}

// Redrawing the PDF and a notes job work on the same notes, so the redraw is refused while such a
// job is active, even one that is just waiting. A reels job doesn't stand in its way.
TEST(AppModelJobs, RedrawIsRefusedWhileTheLecturesNotesJobIsActiveButNotForReels)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    Transcript({}, {{CaptionScript::hinglish, {{"word", 0.5, 1, false}}}}, {}).write(f.folderOf("a"));
    NotesDocument notes(NotesMode::basic, CaptionScript::hinglish,
                        {NotesSection{QUuid::createUuid(), "Heading", {"point one", "point two"}, 0, 3,
                                      BoardTopic::empty, {}}},
                        false, 0);
    notes.write(f.folderOf("a"));
    auto model = f.makeWith({});
    model->setPhase(RecordingPhase::recording()); // the jobs stay waiting

    model->requestNotes(a.id, false);
    EXPECT_FALSE(model->redrawNotesPDF(a.id));
    EXPECT_FALSE(exists(f.folderOf("a"), NotesDocument::pdfName));

    // The notes job has to go first; with it still active, the request for reels would be dropped.
    model->cancelTranscription(a.id);
    model->requestReels(a.id);
    ASSERT_EQ(jobOf(*model, a.id)->kind, Kind::reels);
    // Set up right before the redraw, so the count further down covers nothing but the redraw.
    QSignalSpy lectures(model->store(), &LectureStore::lecturesChanged);
    EXPECT_TRUE(model->redrawNotesPDF(a.id));
    EXPECT_TRUE(exists(f.folderOf("a"), NotesDocument::pdfName));
    // The new page count reaches the document and the store.
    const int pages = NotesDocument::read(f.folderOf("a"))->pageCount;
    EXPECT_GE(pages, 1);
    EXPECT_EQ(model->store()->lecture(a.id)->notesPageCount, pages);
    EXPECT_EQ(lectures.count(), 1);
    // Cancelled before the phase goes back to idle, which would otherwise start the waiting reels
    // job.
    model->cancelTranscription(a.id);
    model->setPhase(RecordingPhase::idle());
}

// The export returns the path it wrote, or nothing on failure, and a toast tells the user in both
// cases.
TEST(AppModelJobs, SubtitlesAreWrittenOrTheFailureToastShown)
{
    JobsFixture f;
    const auto a = f.addLecture("a", "Class", 3);
    Transcript({}, {{CaptionScript::hinglish, {{"Namaste", 0.5, 1, false}, {"sabko.", 1.1, 1.6, false}}}}, {})
        .write(f.folderOf("a"));
    auto model = f.makeWith({});
    // A copy, so changing its script further down doesn't touch the lecture in the store.
    auto lecture = *model->store()->lecture(a.id);

    const auto path = model->exportSubtitles(lecture);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QDir(f.folderOf("a")).filePath("captions.srt"));
    // The two words are 0.1 seconds apart (1 to 1.1) and end up together in one caption.
    EXPECT_TRUE(QString::fromUtf8(qstest::readFile(*path)).contains("Namaste sabko."));
    EXPECT_EQ(model->toast()->text, "Saved captions.srt (Hinglish) in the class folder.");
    EXPECT_EQ(model->toast()->kind, ToastKind::success);

    // The transcript holds Hinglish words alone, so there is nothing to write for this script. The
    // error toast takes the place of the success toast.
    lecture.script = CaptionScript::hindi; // no Hindi words
    EXPECT_FALSE(model->exportSubtitles(lecture));
    EXPECT_EQ(model->toast()->text, "The captions couldn't be saved.");
    EXPECT_EQ(model->toast()->kind, ToastKind::error);
}

// Puts the services the app really uses into the fixture, with no server access given, and checks
// that notes are still made.
TEST(AppModelJobs, TheLiveServicesWithoutAServerMakeBasicNotesOnThisComputer)
{
    JobsFixture f;
    const LiveServices live = makeLiveServices(std::nullopt);
    ASSERT_TRUE(live.transcriber && live.notes && live.reels);
    EXPECT_EQ(live.transcriber->translationModel(), "openai_whisper-small");
    f.transcriber = live.transcriber;
    f.notes = live.notes;
    f.reels = live.reels;
    const auto a = f.addLecture("a", "Class", 3);
    Transcript({}, {{CaptionScript::hinglish, {{"Recursion", 0.2, 0.8, false}, {"samjho.", 0.9, 1.5, false}}}}, {})
        .write(f.folderOf("a"));
    auto model = f.makeWith({.reels = false});
    model->askForNotes(a.id);
    ASSERT_TRUE(drain(*model));
    // The lecture already has a transcript, so askForNotes goes straight to the notes and no
    // transcript message comes first.
    EXPECT_EQ(f.ready, std::vector<QString>{"notes: Class"});
    const auto notes = NotesDocument::read(f.folderOf("a"));
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->mode, NotesMode::basic);
    // Having no server set up isn't a skipped attempt: no reason is stored and, as checked next,
    // no toast appears.
    EXPECT_FALSE(notes->aiSkipped);
    EXPECT_FALSE(model->toast());
}

// When the server was tried and couldn't be reached, the reason must be on screen by the time the
// ready hook runs, so that the hook can see it.
TEST(AppModelJobs, NotesWithoutTheServerSayWhyBeforeTheReadyHook)
{
    JobsFixture f;
    // Nothing listens on this port: the notes maker falls back to basic notes.
    f.notes = std::make_shared<NotesMaker>(
        [] { return std::optional<ServerAccess>(ServerAccess(QUrl("http://127.0.0.1:9"), "session")); });
    const auto a = f.addLecture("a", "Class", 3);
    Transcript({}, {{CaptionScript::hinglish, {{"Recursion", 0.2, 0.8, false}, {"samjho.", 0.9, 1.5, false}}}}, {})
        .write(f.folderOf("a"));
    auto model = f.makeWith({.reels = false});
    // Holds the toast's text as it was inside the hook; looking after drain() wouldn't show which
    // of the two came first.
    std::optional<QString> toastAtHook;
    model->notesReady = [&](const QString &) {
        if (model->toast())
            toastAtHook = model->toast()->text;
    };
    model->requestNotes(a.id, false);
    ASSERT_TRUE(drain(*model));
    const QString expected = "AI notes weren't used: The Quillstead server can't be reached. Basic notes are ready.";
    EXPECT_EQ(toastAtHook, expected);
    EXPECT_EQ(model->toast()->kind, ToastKind::info);

    // Basic-only never asks the server: no reason, no toast.
    model->setToast(std::nullopt);
    // The lecture has notes by now, and asking again makes them anew. The stored reason from the
    // first run must be gone from the new document.
    model->requestNotes(a.id, true);
    ASSERT_TRUE(drain(*model));
    EXPECT_FALSE(model->toast());
    EXPECT_FALSE(NotesDocument::read(f.folderOf("a"))->aiSkipped);
}
