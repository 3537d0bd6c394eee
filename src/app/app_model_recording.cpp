/*
 * Takes a recording from the user's toggle through permission checks, countdown, capture and
 * saving, and back to idle. The current phase decides which requests are accepted, so it is often
 * set before a task starts. With an engine, one task runs prepareToRecord, countDown and
 * beginLiveRecording, and stopRecording starts another for finishLiveRecording; without an engine,
 * the simulated recording takes their place. recordingFolder_ and recordingMeta_ carry what the
 * start wrote over to the save. The coroutines hold a QPointer to the model and test it after a
 * wait, because the model may be gone by then.
 */
#include "app/app_model.h"

#include "capture/capture_catalog.h"
#include "library/lecture_folders.h"
#include "platform/qs_error.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <exception>

namespace qs {
namespace {

const QString didntStart = QStringLiteral("Recording didn't start");
const QString wasntSaved = QStringLiteral("Recording wasn't saved");

// The user-facing text of whatever a failed step threw.
QString errorText(const std::exception_ptr &error)
{
    // Throws the stored error again to sort it by type. The pointer must not be null, as
    // rethrowing an empty one is undefined; callers pass only an error they have caught.
    try {
        std::rethrow_exception(error);
    } catch (const QsError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

void removeFolder(const QString &folder)
{
    QDir(folder).removeRecursively(); // a failure to remove is ignored
}

} // namespace

bool AppModel::isRecordingActive() const
{
    return phase_.is(RecordingPhase::Kind::recording) || phase_.is(RecordingPhase::Kind::paused);
}

void AppModel::toggleRecording()
{
    const double now = seams_.clock.monotonic();
    // A toggle within toggleDebounce of the last accepted one is dropped, so a double press
    // doesn't start and stop at once. Dropped toggles don't move lastToggle_, so repeated presses
    // can't hold the gate shut.
    if (now - lastToggle_ <= toggleDebounce)
        return;
    lastToggle_ = now;
    switch (phase_.kind) {
    case RecordingPhase::Kind::idle:
        startRecording();
        break;
    case RecordingPhase::Kind::recording:
    case RecordingPhase::Kind::paused:
        stopRecording();
        break;
    case RecordingPhase::Kind::countdown:
        if (startTask_)
            startTask_->cancel();
        // The phase goes back to idle without waiting for the task. The sleeping countDown sees
        // the cancel when its current step ends and returns false.
        setPhase(RecordingPhase::idle());
        break;
    case RecordingPhase::Kind::starting:
    case RecordingPhase::Kind::saving:
        break;
    }
}

void AppModel::startRecording()
{
    // Other callers than toggleRecording are held to the same rule: a start from any phase but
    // idle does nothing.
    if (!phase_.is(RecordingPhase::Kind::idle))
        return;
    if (requiresSignIn()) {
        showAccount();
        show(QStringLiteral("Sign in to record a class."), ToastKind::info);
        return;
    }
    if (simulated_.contains(SimulatedState::permissionMissing)) {
        refuseForScreenPermission();
        return;
    }
    setElapsed(0);
    setLastRecordingFailed(false);

    QPointer<AppModel> self(this);
    if (!engine_) {
        if (!countdownEnabled_) {
            beginSimulatedRecording();
            return;
        }
        startTask_ = TaskHandle::start([self](TaskHandle &task) -> QCoro::Task<void> {
            if (!self)
                co_return;
            const bool counted = co_await self->countDown(task);
            if (self && counted)
                self->beginSimulatedRecording();
        });
        return;
    }

    // Set before the task starts, so that a second start fails the idle test while permission
    // questions are still open.
    setPhase(RecordingPhase::starting());
    startTask_ = TaskHandle::start([self](TaskHandle &task) -> QCoro::Task<void> {
        if (!self)
            co_return;
        const bool prepared = co_await self->prepareToRecord();
        if (!self)
            co_return;
        // prepareToRecord has already told the user the reason, so only the phase is left to
        // reset.
        if (!prepared) {
            self->setPhase(RecordingPhase::idle());
            co_return;
        }
        if (self->countdownEnabled_) {
            // After a cancel the phase is left alone: toggleRecording and cancelCountdown have set
            // it to idle themselves.
            const bool counted = co_await self->countDown(task);
            if (!self || !counted)
                co_return;
        }
        co_await self->beginLiveRecording();
    });
}

// Returns true only with screen recording and microphone granted and at least one source found. A
// refusal shows its own message before false is returned; when the model is gone, false comes back
// silently.
QCoro::Task<bool> AppModel::prepareToRecord()
{
    QPointer<AppModel> self(this);
    const auto request = environment_.request; // kept in this frame across the waits

    refreshPermissions();
    if (permission(CapturePermission::screenRecording) != PermissionState::granted) {
        // The system is asked only if it never was. A permission denied earlier goes straight to
        // the refusal below.
        if (permission(CapturePermission::screenRecording) == PermissionState::notAsked) {
            co_await request(CapturePermission::screenRecording);
            if (!self)
                co_return false;
        }
        // The answer to the request isn't used; the permission is read again, and that reading
        // decides.
        refreshPermissions();
        if (permission(CapturePermission::screenRecording) != PermissionState::granted) {
            refuseForScreenPermission();
            co_return false;
        }
    }

    if (permission(CapturePermission::microphone) == PermissionState::notAsked) {
        co_await request(CapturePermission::microphone);
        if (!self)
            co_return false;
    }
    refreshPermissions();
    if (permission(CapturePermission::microphone) != PermissionState::granted) {
        fail(didntStart,
             QStringLiteral("Quillstead can't hear you. Turn on Microphone for Quillstead in Settings."));
        co_return false;
    }

    if (permission(CapturePermission::inputMonitoring) == PermissionState::notAsked) {
        co_await request(CapturePermission::inputMonitoring); // never stops the start
        if (!self)
            co_return false;
    }
    refreshPermissions();

    // The sources are listed after the permission questions, so that a grant given just now can
    // count.
    co_await refreshSources();
    if (!self)
        co_return false;
    if (sources_.isEmpty()) {
        fail(didntStart, QStringLiteral("Quillstead couldn't find a screen to record. If you just allowed Screen "
                                        "Recording, quit Quillstead and open it again."));
        co_return false;
    }
    co_return true;
}

// Shows 3, 2 and 1 for one countdownStep each. Returns false if the task was cancelled or the
// model went away, and the caller must then not begin.
QCoro::Task<bool> AppModel::countDown(TaskHandle &task)
{
    QPointer<AppModel> self(this);
    const auto sleep = seams_.clock.sleep;
    for (int number = 3; number >= 1; --number) {
        // Tested before the phase is touched: a cancel during the last sleep has already set idle,
        // and the next number would overwrite it.
        if (task.isCancelled() || !self)
            co_return false;
        setPhase(RecordingPhase::countdown(number));
        // A sleep that throws counts as a step that has passed. Only the task's cancel flag ends
        // the countdown early.
        try {
            co_await sleep(countdownStep);
        } catch (...) {
        }
    }
    co_return self && !task.isCancelled();
}

QCoro::Task<void> AppModel::beginLiveRecording()
{
    QPointer<AppModel> self(this);
    // Looked up again after the countdown, during which the chosen source may have changed or
    // gone.
    const std::optional<CaptureSourceInfo> source = currentSource();
    if (!engine_ || !source) {
        setPhase(RecordingPhase::idle());
        co_return;
    }
    // This copy keeps the engine alive across the waits, even if the model is destroyed meanwhile.
    const std::shared_ptr<RecordingEngine> engine = engine_;
    // Leaves the countdown phase, so from here on toggleRecording and cancelCountdown no longer
    // interrupt the start.
    setPhase(RecordingPhase::starting());
    levelMonitor_->stop();
    const QDateTime startTime = seams_.clock.now();

    QString folder;
    try {
        folder = LectureFolders::create(outputURL(), startTime);
    } catch (...) {
        fail(didntStart, QStringLiteral("Quillstead couldn't create a folder in ") + outputFolder_
                             + QStringLiteral(". Choose another folder in Settings."));
        setPhase(RecordingPhase::idle());
        co_return;
    }

    const QString typed = lectureTitle_.trimmed();
    // The metadata is written before capture begins, with duration 0 and the state "recording", so
    // a folder left by a crash can still be told apart from a finished one. A title of only spaces
    // counts as none.
    LectureMeta meta(QUuid::createUuid(), typed.isEmpty() ? untitledClass : typed, startTime, 0,
                     LectureMeta::State::recording, defaultScript_, source->name, false,
                     showsSampleData_ ? std::nullopt : store_->account().creator());
    try {
        LectureFolders::write(meta, folder);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        removeFolder(folder);
        setPhase(RecordingPhase::idle());
        startNextJob();
        fail(didntStart, text);
        co_return;
    }

    // The webcam window is opened only for a screen source; its number goes into the request as a
    // window to include. If no window comes back, the recording starts without it.
    std::vector<std::uint32_t> included;
    if (webcamEnabled_ && !source->isWindow && showWebcam) {
        const ShowWebcam open = showWebcam;
        const std::optional<quint32> window = co_await open();
        if (!self)
            co_return;
        if (window)
            included.push_back(*window);
    }

    // Input monitoring is optional. Without it the recording still starts, but the pointer isn't
    // hidden.
    const bool inputGranted = permission(CapturePermission::inputMonitoring) == PermissionState::granted;
    RecordingRequest request;
    request.sourceID = source->id;
    if (const auto microphone = currentMicrophone())
        request.microphoneID = microphone->id;
    request.folder = folder;
    request.excludedBundleID = CaptureCatalog::ownBundleID();
    request.includedWindowIDs = included;
    request.hidesPointer = inputGranted;

    // The error is only noted in the handler, because the model must be tested before any member
    // is touched.
    std::exception_ptr startError;
    try {
        co_await engine->start(request);
    } catch (...) {
        startError = std::current_exception();
    }
    if (!self)
        co_return;
    if (startError) {
        // A start that failed leaves nothing worth keeping, so the folder goes together with the
        // metadata already in it.
        removeFolder(folder);
        setPhase(RecordingPhase::idle());
        startNextJob();
        fail(didntStart, errorText(startError));
        co_return;
    }

    // finishLiveRecording gives up without this folder, so it is set before the phase allows a
    // stop.
    recordingFolder_ = folder;
    meta.inputLogged = inputGranted;
    meta.pointerHidden = inputGranted;
    recordingMeta_ = meta;
    try {
        LectureFolders::write(meta, folder);
    } catch (...) {
        // The recording goes on; the file keeps the first write.
    }

    setPhase(RecordingPhase::recording());
    startTicker(liveTickInterval, [](AppModel &model) { model.liveTick(); });
}

void AppModel::liveTick()
{
    if (!engine_ || !isRecordingActive())
        return;
    setElapsed(engine_->elapsed());
    // The meter drops to zero while paused, whatever level the engine reports.
    setMicLevel(phase_.is(RecordingPhase::Kind::paused) ? 0.0 : engine_->level());
    setPenActive(engine_->isPenActive());
    // The pretend failure comes at three seconds. It moves the phase to saving, so later ticks
    // return at the top.
    if (simulated_.contains(SimulatedState::recordingFailed) && elapsed_ >= 3)
        recordingStoppedByItself(QStringLiteral("Simulated from the Debug menu."));
}

void AppModel::startTicker(std::chrono::milliseconds interval, std::function<void(AppModel &)> action)
{
    // One ticker serves both live and simulated recordings. The old one is removed first, so two
    // never tick side by side.
    if (ticker_) {
        ticker_->stop();
        delete ticker_;
    }
    // A child of the model: it goes with the model and never outlives it.
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<AppModel> self(this);
    connect(timer, &QTimer::timeout, this, [self, action = std::move(action)] {
        if (self)
            action(*self);
    });
    timer->start();
    ticker_ = timer;
}

void AppModel::togglePause()
{
    if (phase_.is(RecordingPhase::Kind::recording)) {
        setPhase(RecordingPhase::paused());
        if (engine_)
            engine_->pause();
    } else if (phase_.is(RecordingPhase::Kind::paused)) {
        setPhase(RecordingPhase::recording());
        if (engine_)
            engine_->resume();
    }
}

void AppModel::cancelCountdown()
{
    // Only the countdown can be cancelled: a start past it runs to its end.
    if (!phase_.is(RecordingPhase::Kind::countdown))
        return;
    if (startTask_)
        startTask_->cancel();
    setPhase(RecordingPhase::idle());
}

void AppModel::stopRecording()
{
    if (!isRecordingActive())
        return;
    // The ticks end before the save begins, so the elapsed time shown stays put while the engine
    // stops.
    if (ticker_)
        ticker_->stop();
    if (!engine_) {
        finishSimulatedRecording();
        return;
    }
    // Set before the task starts, so that a second stop is turned away by isRecordingActive.
    setPhase(RecordingPhase::saving());
    QPointer<AppModel> self(this);
    saveTask_ = TaskHandle::start([self](TaskHandle &) -> QCoro::Task<void> {
        if (self)
            co_await self->finishLiveRecording();
    });
}

// Stops the engine, completes the metadata, shows the library and returns to idle. The phase stays
// at saving until the library has been brought up to date, so a new recording can't start in
// between.
QCoro::Task<void> AppModel::finishLiveRecording()
{
    QPointer<AppModel> self(this);
    if (!engine_ || !recordingFolder_) {
        setPhase(RecordingPhase::idle());
        co_return;
    }
    const std::shared_ptr<RecordingEngine> engine = engine_;
    const QString folder = *recordingFolder_;

    std::optional<RecordingResult> result;
    std::exception_ptr stopError;
    try {
        result = co_await engine->stop();
    } catch (...) {
        stopError = std::current_exception();
    }
    if (!self)
        co_return;

    // Stays false if the engine's stop or the metadata write threw. In both cases stopError holds
    // the reason shown below.
    bool saved = false;
    if (result) {
        // Written from what the start wrote, not from the file read back: a
        // "meta.json" that can't be read must not hide a saved class.
        std::optional<LectureMeta> meta = recordingMeta_;
        if (!meta)
            meta = LectureFolders::meta(folder);
        if (meta) {
            // A title typed during the recording replaces the one from the start; an empty field
            // keeps the old one.
            const QString typed = lectureTitle_.trimmed();
            if (!typed.isEmpty())
                meta->title = typed;
            meta->duration = result->duration;
            meta->state = LectureMeta::State::recorded;
            meta->inputLogged = result->loggedInput;
            meta->pointerHidden = result->pointerHidden;
            try {
                LectureFolders::write(*meta, folder);
                saved = true;
            } catch (...) {
                stopError = std::current_exception();
            }
        } else {
            // With no metadata to complete, the engine's result alone counts as saved.
            saved = true;
        }
        if (saved)
            setLectureTitle(QString());
    }

    if (!saved) {
        fail(wasntSaved, errorText(stopError));
        // A failed save keeps the folder if the movie has any content, so the footage isn't lost.
        // A missing or zero-byte movie takes the folder with it.
        const QFileInfo movie(QDir(folder).filePath(LectureFolders::movieName));
        if (!(movie.exists() && movie.size() > 0))
            removeFolder(folder);
    }

    recordingFolder_.reset();
    recordingMeta_.reset();
    setElapsed(0);
    setPenActive(false);
    setShowsEmptyLibrary(false);
    // setShowsSampleData(false) reloads the library itself, so one branch or the other does it,
    // not both.
    if (showsSampleData_)
        setShowsSampleData(false);
    else
        reloadLibrary();
    setSidebar(SidebarItem::library);
    setOpenLectureID(std::nullopt);
    // The new class is found by its folder's name rather than its full path, so another spelling
    // of the parent path doesn't matter.
    const QString folderName = QFileInfo(folder).fileName();
    std::optional<QUuid> found;
    for (const Lecture &lecture : store_->lectures())
        if (lecture.folder && QFileInfo(*lecture.folder).fileName() == folderName) {
            found = lecture.id;
            break;
        }

    if (!saved) {
        setPhase(RecordingPhase::idle());
        startNextJob();
        co_return;
    }
    // A recording that stopped by itself is saved, but its failure flag is still set. The class is
    // then not opened, which keeps the failure in view.
    if (!lastRecordingFailed_)
        setOpenLectureID(found);
    setPhase(RecordingPhase::idle());
    // A transcript is queued only if the chosen model is already downloaded; otherwise the jobs
    // already waiting get their turn.
    if (found && transcriber_ && transcriber_->isDownloaded(repositoryName(whisperModel_)))
        enqueue(TranscriptionJob::Kind::transcript, *found);
    else
        startNextJob();
}

void AppModel::recordingStoppedByItself(const QString &message)
{
    if (!isRecordingActive())
        return;
    // The failure is set before the stop, because finishLiveRecording reads the flag to decide
    // whether to open the class.
    fail(QStringLiteral("Recording stopped unexpectedly"), message + QStringLiteral(" We saved everything up to that moment."));
    stopRecording();
}

void AppModel::fail(const QString &title, const QString &message)
{
    setFailureTitle(title);
    setFailureMessage(message);
    setLastRecordingFailed(true);
    setSidebar(SidebarItem::library);
    setOpenLectureID(std::nullopt);
    // A counter rather than a flag, so a second identical failure is still a change.
    setAttention(attention_ + 1);
}

// Shown as a toast, not through fail(), so the last recording isn't marked as failed.
void AppModel::refuseForScreenPermission()
{
    setSidebar(SidebarItem::library);
    setOpenLectureID(std::nullopt);
    show(QStringLiteral("Quillstead needs Screen Recording permission first."), ToastKind::error);
    setAttention(attention_ + 1);
}

} // namespace qs
