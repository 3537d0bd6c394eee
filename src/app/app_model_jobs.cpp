/*
 * Runs transcript, translation, notes and reels jobs for classes, one at a time and only while no
 * recording is under way. A request passes through enqueue into jobs_, which holds the state
 * shown, and jobQueue_, which holds the order; startNextJob takes the first and starts runJob.
 * That awaits run, which lets a service work on a worker, and then requests what follows: notes
 * after a transcript, reels after notes. runningJob_ is the live task and jobSerial_ marks its
 * progress reports. Two further methods redraw notes.pdf and save captions, outside the queue.
 */
#include "app/app_model.h"

#include "app/jobs_worker.h"

#include <QCoroFuture>
#include "library/lecture_folders.h"
#include "platform/atomic_file.h"
#include "platform/qs_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

namespace qs {
namespace {

using Kind = TranscriptionJob::Kind;

// The stage shown from the start of a job until its first progress report arrives.
TranscriptionStage startingStage(Kind kind)
{
    switch (kind) {
    case Kind::transcript:
    case Kind::english: return TranscriptionStage::loadingModel();
    case Kind::notes: return TranscriptionStage::findingBoard(0);
    case Kind::reels: return TranscriptionStage::cuttingReels(0);
    }
    return TranscriptionStage::loadingModel();
}

// The file system's "no such file" for a lecture document.
FileError missingFile(const QString &name)
{
    return FileError(QStringLiteral("The file “%1” couldn't be opened because there is no such file.").arg(name));
}

// The metadata and transcript a notes or reels job works from.
std::pair<LectureMeta, Transcript> lectureDocuments(const QString &folder)
{
    // Throws instead of returning something empty, so the job ends as failed with the missing
    // file's name in its message.
    auto meta = LectureFolders::meta(folder);
    if (!meta)
        throw missingFile(LectureFolders::metaName);
    auto transcript = Transcript::read(folder);
    if (!transcript)
        throw missingFile(Transcript::fileName);
    return {std::move(*meta), std::move(*transcript)};
}

} // namespace

bool AppModel::hasService(TranscriptionJob::Kind kind) const
{
    switch (kind) {
    case Kind::transcript:
    case Kind::english: return transcriber_ != nullptr;
    case Kind::notes: return notesService_ != nullptr;
    case Kind::reels: return reelService_ != nullptr;
    }
    return false;
}

// Keeps at most one job per class. A request without a service, or for a class whose job is still
// active, is dropped, whatever its kind.
void AppModel::enqueue(TranscriptionJob::Kind kind, const QUuid &lecture)
{
    if (!hasService(kind))
        return;
    const auto it = jobs_.find(lecture);
    if (it != jobs_.end() && it->second.isActive())
        return;
    watchPhase();
    // The entry must exist before the queue is served: startNextJob discards an identifier that
    // has no entry in jobs_.
    setJob(lecture, TranscriptionJob{kind, TranscriptionJob::State::waiting()});
    // A leftover place in the queue is removed first, so a class is never queued twice.
    jobQueue_.removeAll(lecture);
    jobQueue_.append(lecture);
    startNextJob();
}

// A job queued while a countdown was cancelled or a start refused would wait
// for the next request otherwise: every return to idle restarts the queue.
void AppModel::watchPhase()
{
    // Connected once, on the first accepted request; a second connection would start the queue
    // twice for each return to idle.
    if (watchesPhase_)
        return;
    watchesPhase_ = true;
    connect(this, &AppModel::phaseChanged, this, [this] {
        // Queued, so the next job starts from the event loop and not in the middle of the phase
        // change.
        if (phase_.is(RecordingPhase::Kind::idle))
            QMetaObject::invokeMethod(this, &AppModel::startNextJob, Qt::QueuedConnection);
    });
}

void AppModel::requestTranscript(const QUuid &lecture)
{
    enqueue(Kind::transcript, lecture);
}

void AppModel::requestEnglish(const QUuid &lecture)
{
    enqueue(Kind::english, lecture);
}

void AppModel::requestNotes(const QUuid &lecture, bool basicOnly)
{
    const auto found = store_->lecture(lecture);
    if (!found || !notesService_)
        return;
    // The set changes even when the request is then dropped.
    if (basicOnly)
        basicOnlyJobs_.insert(lecture);
    else
        basicOnlyJobs_.erase(lecture);
    // Notes need a transcript, so a class without one gets a transcript job instead. When that is
    // done, runJob requests notes if the class has no sections.
    enqueue(found->isTranscribed ? Kind::notes : Kind::transcript, lecture);
}

void AppModel::requestReels(const QUuid &lecture)
{
    const auto found = store_->lecture(lecture);
    if (!found || !reelService_)
        return;
    // As with notes, the transcript comes first. The wish for reels isn't stored; runJob decides
    // what follows.
    enqueue(found->isTranscribed ? Kind::reels : Kind::transcript, lecture);
}

std::optional<QUuid> AppModel::runningJobLecture() const
{
    if (!runningJob_)
        return std::nullopt;
    return runningJob_->first;
}

std::shared_ptr<TaskHandle> AppModel::runningJobTask() const
{
    return runningJob_ ? runningJob_->second : nullptr;
}

// Sets the class's entry, or removes it when given none. If there is nothing to remove, setJobs
// isn't called.
void AppModel::setJob(const QUuid &lecture, const std::optional<TranscriptionJob> &job)
{
    JobMap next = jobs_;
    if (job)
        next[lecture] = *job;
    else if (next.erase(lecture) == 0)
        return;
    setJobs(next);
}

// Starts the first queued job if none is running and the recording phase is idle. It can be called
// at any time; when a condition isn't met, the queue stays as it is.
void AppModel::startNextJob()
{
    if (runningJob_ || !phase_.is(RecordingPhase::Kind::idle) || jobQueue_.isEmpty())
        return;
    const QUuid id = jobQueue_.takeFirst();
    const auto job = jobs_.find(id);
    const auto lecture = store_->lecture(id);
    // The job may have been cancelled or the class deleted while it waited. The identifier is
    // dropped and the next one tried; the queue shrinks with each call, so this ends.
    if (job == jobs_.end() || !lecture || !lecture->folder) {
        setJob(id, std::nullopt);
        startNextJob();
        return;
    }
    const Kind kind = job->second.kind;
    const QString folder = *lecture->folder;
    const QString movie = QDir(folder).filePath(LectureFolders::movieName);
    // Read at the start, so choosing another model later doesn't affect this job.
    const QString model = repositoryName(whisperModel_);
    // Set before the task starts, because a task that ends at once sets the final state itself,
    // and this would overwrite it.
    setJob(id, TranscriptionJob{kind, TranscriptionJob::State::running(startingStage(kind))});
    // From here on, reports still queued from an earlier job carry an old number and are dropped.
    const quint64 serial = ++jobSerial_;
    auto task = TaskHandle::start([this, kind, id, started = *lecture, folder, movie, model,
                                   serial](TaskHandle &handle) {
        return runJob(handle, kind, id, started, folder, movie, model, serial);
    });
    // A task that ended before its first suspension has cleared up already.
    if (!task->isFinished())
        runningJob_ = std::make_pair(id, task);
}

// Awaits the work, then settles the state, requests the follow-up job and restarts the queue. The
// parameters are copies, as the class may change or vanish during the wait.
QCoro::Task<void> AppModel::runJob(TaskHandle &task, TranscriptionJob::Kind kind, QUuid id, Lecture started,
                                   QString folder, QString movie, QString model, quint64 serial)
{
    QPointer<AppModel> self(this);
    // Reports hop to the GUI thread; one that arrives after its job ended is dropped.
    const StageProgress progress = [self, id, serial](const TranscriptionStage &stage) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, serial, stage] {
                if (self && self->jobSerial_ == serial)
                    self->note(stage, id);
            },
            Qt::QueuedConnection);
    };

    bool succeeded = false;
    std::exception_ptr failure;
    try {
        // Arguments with destructors stay out of the co_await expression:
        // GCC 12 destroys such temporaries twice.
        QCoro::Task<void> work = run(kind, id, folder, movie, model, progress, task.token());
        co_await work;
        succeeded = true;
    } catch (const Cancelled &) {
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    // A cancelled job takes neither branch, even if its work was completed; cancelTranscription
    // has already removed its entry.
    if (succeeded && !task.isCancelled()) {
        // Removed before any follow-up is requested: enqueue refuses a class whose job is still
        // active.
        setJob(id, std::nullopt);
        // The results are in the folder, so the store has to read them before sections and reels
        // are examined below.
        reloadLibrary();
        if (kind == Kind::notes) {
            const auto lecture = store_->lecture(id);
            if (lecture && lecture->folder)
                if (const auto notes = NotesDocument::read(*lecture->folder); notes && notes->aiSkipped)
                    show(QStringLiteral("AI notes weren't used: ") + *notes->aiSkipped
                             + QStringLiteral(" Basic notes are ready."),
                         ToastKind::info);
        }
        // Looked up again because the title may have changed during the job; if the class has
        // gone, the title from the start is used.
        const auto now = store_->lecture(id);
        const QString title = now ? now->title : started.title;
        switch (kind) {
        case Kind::transcript:
        case Kind::english:
            if (transcriptReady)
                transcriptReady(title);
            if (kind == Kind::transcript)
                if (const auto lecture = store_->lecture(id); lecture && lecture->sections.isEmpty())
                    requestNotes(id, false);
            break;
        case Kind::notes:
            if (notesReady)
                notesReady(title);
            if (const auto lecture = store_->lecture(id)) {
                bool spoken = false;
                // One script with paragraphs is enough to count as spoken.
                for (const auto &[script, paragraphs] : lecture->transcripts)
                    spoken = spoken || !paragraphs.isEmpty();
                // Reels follow only where there are none yet, the duration is at least 60 and
                // something was said: 59 is too short, 60 is enough.
                if (lecture->reels.isEmpty() && lecture->duration >= 60 && spoken)
                    requestReels(id);
            }
            break;
        case Kind::reels:
            if (reelsReady)
                reelsReady(title);
            break;
        }
    } else if (failure && !task.isCancelled()) {
        // The failed entry stays in jobs_ with its message, where the next accepted request
        // replaces it.
        setJob(id, TranscriptionJob{kind, TranscriptionJob::State::failed(userMessage(failure, QStringLiteral("The job couldn't be finished.")))});
    }

    // The callbacks above run code from outside this class, so the model is tested again before
    // its members are used.
    if (!self)
        co_return;
    // While this was set, follow-up requests could only queue. Without the reset startNextJob
    // would return at once and the queue would stand still.
    if (runningJob_ && runningJob_->second.get() == &task)
        runningJob_.reset();
    startNextJob();
}

// Does the work of one job and reports failure or cancellation by throwing, which runJob sorts
// out. The transcript and translation are written here; notes and reels services receive the
// folder and return no result.
QCoro::Task<void> AppModel::run(TranscriptionJob::Kind kind, QUuid lecture, QString folder, QString movie,
                                QString model, StageProgress progress, CancelToken cancel)
{
    // enqueue() queues only kinds whose service exists; the services never change.
    switch (kind) {
    case Kind::transcript: {
        auto service = transcriber_;
        if (!service)
            throw Cancelled();
        auto future = startOnWorker(
            [service, movie, model, progress, cancel] { return service->transcribe(movie, model, progress, cancel); });
        auto outcome = co_await future;
        Transcript transcript = outcome.take();
        // The last chance to stop: past this line the transcript replaces what the folder holds.
        cancel.throwIfCancelled();
        // Taken only for the write, so the folder isn't locked during the long transcription.
        const auto lock = LectureFolders::lockFolder(folder);
        transcript.write(folder);
        break;
    }
    case Kind::english: {
        auto service = transcriber_;
        if (!service)
            throw Cancelled();
        // Tested before the work as well, so a missing transcript fails at once and not after a
        // whole translation.
        if (!Transcript::read(folder))
            throw missingFile(Transcript::fileName);
        auto future = startOnWorker(
            [service, movie, progress, cancel] { return service->translate(movie, progress, cancel); });
        auto outcome = co_await future;
        const QList<TranscriptWord> words = outcome.take();
        cancel.throwIfCancelled();
        // Read again under the folder's lock, so edits made meanwhile stay.
        const auto lock = LectureFolders::lockFolder(folder);
        auto transcript = Transcript::read(folder);
        if (!transcript)
            throw missingFile(Transcript::fileName);
        // Sets the words for the english script alone, on the copy just read.
        transcript->setWords(words, CaptionScript::english);
        transcript->write(folder);
        break;
    }
    case Kind::notes: {
        auto service = notesService_;
        if (!service)
            throw Cancelled();
        const auto [meta, transcript] = lectureDocuments(folder);
        // The request was made under the store's identifier, which differs
        // from the metadata's for a copied folder.
        const bool basicOnly = basicOnlyJobs_.erase(lecture) > 0;
        auto future =
            startOnWorker([service, folder, meta, transcript, basicOnly, progress, cancel] {
                service->makeNotes(folder, meta, transcript, basicOnly, progress, cancel);
            });
        auto outcome = co_await future;
        outcome.take();
        break;
    }
    case Kind::reels: {
        auto service = reelService_;
        if (!service)
            throw Cancelled();
        const auto [meta, transcript] = lectureDocuments(folder);
        // The reel service reports a bare fraction; this wraps it in a stage so it takes the same
        // way to note as other reports.
        const FractionProgress fraction = [progress](double f) { progress(TranscriptionStage::cuttingReels(f)); };
        auto future = startOnWorker([service, folder, meta, transcript, fraction, cancel] {
            service->pickReels(folder, meta, transcript, fraction, cancel);
        });
        auto outcome = co_await future;
        outcome.take();
        break;
    }
    }
}

// Updates the stage and keeps the kind. A report for a job that was cancelled or has failed is
// ignored, or it would bring the entry back as running.
void AppModel::note(const TranscriptionStage &stage, const QUuid &lecture)
{
    const auto it = jobs_.find(lecture);
    if (it == jobs_.end() || it->second.state.which != TranscriptionJob::State::Case::running)
        return;
    setJob(lecture, TranscriptionJob{it->second.kind, TranscriptionJob::State::running(stage)});
}

// Works for jobs of each kind, waiting or running. It returns without waiting for the task to end;
// stopWork does that where it matters.
void AppModel::cancelTranscription(const QUuid &lecture)
{
    jobQueue_.removeAll(lecture);
    setJob(lecture, std::nullopt);
    if (runningJob_ && runningJob_->first == lecture)
        runningJob_->second->cancel();
}

// Draws notes.pdf from the stored notes and returns whether that succeeded. It does nothing while
// a transcript, translation or notes job is active; a reels job is no obstacle.
bool AppModel::redrawNotesPDF(const QUuid &lecture)
{
    if (const auto it = jobs_.find(lecture);
        it != jobs_.end() && it->second.isActive() && it->second.kind != Kind::reels)
        return false;
    const auto found = store_->lecture(lecture);
    if (!notesService_ || !found || !found->folder)
        return false;
    const QString folder = *found->folder;
    int pages = 0;
    {
        // Covers reading the notes, drawing and saving the page count, so the PDF and the count
        // belong to the same notes.
        const auto lock = LectureFolders::lockFolder(folder);
        const auto meta = LectureFolders::meta(folder);
        auto notes = NotesDocument::read(folder);
        if (!meta || !notes)
            return false;
        try {
            pages = notesService_->writePDF(*notes, folder, *meta);
            // The document and the store are changed only if the count did: going from 4 pages to
            // 3 saves 3 in both, while an equal count returns early.
            if (pages != notes->pageCount) {
                notes->pageCount = pages;
                notes->write(folder);
            } else {
                return true;
            }
        } catch (const std::exception &) {
            show(QStringLiteral("notes.pdf couldn't be saved."), ToastKind::error);
            return false;
        }
    }
    if (!store_->update(lecture, [pages](Lecture &l) { l.notesPageCount = pages; })) {
        show(QStringLiteral("notes.pdf couldn't be saved."), ToastKind::error);
        return false;
    }
    return true;
}

// Writes captions.srt in the class's current script and returns its path. Without a folder or
// transcript it returns nothing and shows no toast.
std::optional<QString> AppModel::exportSubtitles(const Lecture &lecture)
{
    if (!lecture.folder)
        return std::nullopt;
    const auto transcript = Transcript::read(*lecture.folder);
    if (!transcript)
        return std::nullopt;
    const QString text = transcript->srt(lecture.script);
    const QString path = QDir(*lecture.folder).filePath(QStringLiteral("captions.srt"));
    try {
        // Thrown to share the failure path below, which shows its own text, so the empty message
        // is never seen.
        if (text.isEmpty())
            throw FileError(QString());
        writeFileAtomically(path, text.toUtf8());
    } catch (const QsError &) {
        show(QStringLiteral("The captions couldn't be saved."), ToastKind::error);
        return std::nullopt;
    }
    show(QStringLiteral("Saved captions.srt (") + spokenName(lecture.script) + QStringLiteral(") in the class folder."),
         ToastKind::success);
    return path;
}

} // namespace qs
