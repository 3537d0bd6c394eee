/*
 * Runs one recording at a time, from start through periodic upkeep to the finished movie and event
 * log. start() prepares the recorder and input monitor, starts the recorder on a pool thread, and
 * fills the engine's members back on its own thread once that succeeded. While recording, tick()
 * keeps the recorder going, saves the event log and looks for trouble, which report() passes on
 * once. stop() empties the members first and then finishes the files on the event-log thread.
 * busy_ covers both transitions and recorder_ the time between them, so a second start is refused
 * throughout.
 */
#include "capture/recording_engine.h"

#include "capture/event_collector.h"
#include "capture/capture_permissions.h"
#include "capture/event_log_document.h"
#include "capture/input_monitor.h"
#include "capture/movie_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QStorageInfo>

#include <syslog.h>

namespace qs {
namespace {

constexpr double kPenWindow = 0.3;
constexpr char kMicrophoneStopped[] = "The microphone stopped working, so the rest of this class has no sound.";

void writeToSystemLog(const QString &line)
{
    // The line is passed as an argument, not as the format, so a percent sign in it stays plain
    // text.
    syslog(LOG_ERR, "%s", line.toUtf8().constData());
}

// Runs work on pool and settles the promise on context's thread.
template <class T, class Work, class Done>
QFuture<T> runThen(QThreadPool *pool, QObject *context, Work work, Done done)
{
    // QPromise can't be copied, so the pool task and the queued call share one.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QPointer<QObject> guard(context);
    pool->start([promise, guard, work = std::move(work), done = std::move(done)]() mutable {
        // Holds either the value or the exception. The value is kept in an optional, so work must
        // return something other than void.
        auto outcome = std::make_shared<std::pair<std::optional<decltype(work())>, std::exception_ptr>>();
        {
            // The work and what it holds are gone before its outcome is reported.
            auto job = std::move(work);
            try {
                // An exception must not leave a pool task, so it is carried over to done instead.
                outcome->first.emplace(job());
            } catch (...) {
                outcome->second = std::current_exception();
            }
        }
        // If the context is already gone, the application object takes the call, so that the
        // future is still settled.
        QMetaObject::invokeMethod(
            guard.data() ? guard.data() : QCoreApplication::instance(),
            [promise, guard, outcome, done = std::move(done)]() mutable {
                // done learns whether the context still exists and must not touch it otherwise. It
                // only sets a result or an exception; finishing the promise is left to the next
                // line.
                done(guard.data() != nullptr, *promise, std::move(*outcome));
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

} // namespace

// Measures the volume that path is on, or would be on once created. An empty result means unknown,
// and both callers then carry on as if there were room.
std::optional<qint64> LiveRecordingEngine::freeBytes(const QString &path)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs to the nearest folder that exists: with only /home present, /home/a/b is measured at
    // /home. The root is its own parent, so the loop must stop there.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

LiveRecordingEngine::LiveRecordingEngine(QObject *parent) : LiveRecordingEngine(Seams{}, parent) {}

LiveRecordingEngine::LiveRecordingEngine(Seams seams, QObject *parent) : QObject(parent), seams_(std::move(seams))
{
    if (!seams_.systemLog)
        seams_.systemLog = writeToSystemLog;
    // A single thread makes the queued jobs run one after the other, which stop() relies on to
    // write its log after the checkpoints.
    eventLogWriter_.setMaxThreadCount(1);
    // A negative timeout keeps that thread alive between jobs.
    eventLogWriter_.setExpiryTimeout(-1);
}

LiveRecordingEngine::~LiveRecordingEngine()
{
    if (monitor_)
        monitor_->stop();
    endActivity();
    // Blocks until queued checkpoints are written and a stop() under way has closed its movie,
    // since both run on this pool.
    eventLogWriter_.waitForDone();
}

double LiveRecordingEngine::elapsed() const
{
    return recorder_ ? recorder_->timeline().duration(InputMonitor::hostSeconds()) : 0;
}

double LiveRecordingEngine::level() const
{
    return recorder_ ? recorder_->latestLevel() : 0;
}

bool LiveRecordingEngine::isPenActive() const
{
    // Asks about the last 0.3 seconds. Without a running input monitor there is no collector, and
    // the answer is false.
    return collector_ && collector_->penWasActive(InputMonitor::hostSeconds() - kPenWindow);
}

QFuture<void> LiveRecordingEngine::start(const RecordingRequest &request)
{
    // Refusals come through the future, not as a throw. Both early returns happen before busy_ is
    // set, so they have nothing to undo.
    if (busy_ || recorder_) {
        QPromise<void> refused;
        refused.start();
        refused.setException(std::make_exception_ptr(QsError(QStringLiteral("A recording is already running."))));
        refused.finish();
        return refused.future();
    }
    if (const auto free = seams_.freeBytes(request.folder); free && *free < minimumFreeBytes) {
        QPromise<void> full;
        full.start();
        full.setException(std::make_exception_ptr(RecordingError(RecordingError::Case::diskFull)));
        full.finish();
        return full.future();
    }
    busy_ = true;
    std::shared_ptr<ScreenRecorder> recorder = seams_.makeRecorder();
    QPointer<LiveRecordingEngine> self(this);
    // The callbacks only queue a call to the application's thread, and the engine pointer is
    // tested there, when the call runs. A message that arrives before the start has succeeded is
    // dropped by report(), as recorder_ is still empty.
    recorder->onStreamStopped = [self](const QString &why) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, why] {
                if (self)
                    self->report(QStringLiteral("The screen or window you were recording went away. ") + why);
            },
            Qt::QueuedConnection);
    };
    recorder->onMicrophoneStopped = [self] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self] {
                if (self)
                    self->report(QString::fromUtf8(kMicrophoneStopped));
            },
            Qt::QueuedConnection);
    };
    // The area isn't known until the recorder has started; the outcome handler below sets it.
    auto collector = std::make_shared<EventCollector>(QRectF());
    auto monitor = std::make_unique<InputMonitor>([collector](const RawInput &raw) { collector->add(raw); });
    const bool monitoring = monitor->start();
    RecordingRequest asked = request;
    // Without the monitor no event log will be written, so the request to hide the pointer is
    // dropped as well.
    asked.hidesPointer = request.hidesPointer && monitoring;

    auto monitorHolder = std::make_shared<std::unique_ptr<InputMonitor>>(std::move(monitor));
    // The one reference the outcome holds, so that a failed start can drop it.
    auto recorderHolder = std::make_shared<std::shared_ptr<ScreenRecorder>>(recorder);
    ScreenRecorder *starting = recorder.get();
    // Leaves the holder as the sole owner here. The raw pointer stays valid during the work,
    // because the outcome handler that keeps the holder outlives it.
    recorder.reset();
    return runThen<void>(
        QThreadPool::globalInstance(), this,
        [starting, asked] {
            starting->start(asked);
            return true;
        },
        [self, recorderHolder, asked, collector, monitorHolder, monitoring](
            bool alive, QPromise<void> &promise, std::pair<std::optional<bool>, std::exception_ptr> outcome) {
            std::shared_ptr<ScreenRecorder> recorder = std::move(*recorderHolder);
            // An engine destroyed during the start counts as a failure too: the recorder is
            // dropped and the future reports Cancelled.
            if (!alive || outcome.second) {
                if (*monitorHolder)
                    (*monitorHolder)->stop();
                if (self)
                    self->busy_ = false;
                // Dropping the recorder tears down its capture, microphone and
                // movie, before the failure is reported.
                recorder.reset();
                promise.setException(outcome.second ? outcome.second
                                                    : std::make_exception_ptr(Cancelled()));
                return;
            }
            LiveRecordingEngine &e = *self;
            // From here recorder_ takes over from busy_ in refusing another start; nothing else
            // can run on this thread in between.
            e.busy_ = false;
            collector->setArea(recorder->area());
            e.pointerHidden_ = asked.hidesPointer;
            e.recorder_ = recorder;
            e.request_ = asked;
            e.reportedProblem_ = false;
            e.ticks_ = 0;
            if (monitoring) {
                e.monitor_ = std::move(*monitorHolder);
                e.collector_ = collector;
            } else {
                e.monitor_.reset();
                e.collector_.reset();
            }
            e.beginActivity();
            if (e.seams_.runsTimer) {
                e.timer_ = new QTimer(&e);
                e.timer_->setInterval(500);
                QObject::connect(e.timer_, &QTimer::timeout, &e, &LiveRecordingEngine::tick);
                e.timer_->start();
            }
        });
}

// Runs every 500 ms when the engine has its own timer; the counts below are multiples of that.
void LiveRecordingEngine::tick()
{
    if (!recorder_ || !request_)
        return;
    ++ticks_;
    recorder_->keepAlive(InputMonitor::hostSeconds());
    if (activity_)
        activity_->poke();
    // A recorded window may move or change size, so its area is refreshed on each tick. When no
    // bounds come back, the last area stays in force.
    if (recorder_->windowID() && collector_) {
        if (const auto bounds = recorder_->currentWindowBounds())
            collector_->setArea(*bounds);
    }
    // 60 ticks of 500 ms make a checkpoint every 30 seconds. The counter is raised before the
    // test, so the first one comes after 30 seconds, not at once.
    if (ticks_ % 60 == 0 && collector_)
        writeCheckpoint();
    // Free space is looked up every 5 seconds, that is every tenth tick.
    if (ticks_ % 10 == 0) {
        if (const auto free = seams_.freeBytes(request_->folder); free && *free <= lowFreeBytes) {
            report(QStringLiteral("Your computer is almost out of space."));
            return;
        }
    }
    if (const auto failure = recorder_->writerFailure())
        report(QStringLiteral("The video couldn't be written. ") + *failure);
}

void LiveRecordingEngine::writeCheckpoint()
{
    // The document is built on the engine's thread and copied into the job, so the pool thread
    // needs neither the recorder nor the collector and only does the slow writing.
    const EventLogDocument document({recorder_->pixelWidth(), recorder_->pixelHeight()},
                                    collector_->events(recorder_->timeline()));
    const QString path = request_->eventsURL();
    eventLogWriter_.start([document, path] {
        try {
            document.write(path);
        } catch (const QsError &) {
            // The next checkpoint or the stop writes the file again.
        }
    });
}

void LiveRecordingEngine::report(const QString &message)
{
    // Only the first problem of a recording gets through; the next successful start clears the
    // flag. After stop() there is no recorder, so late messages end here.
    if (reportedProblem_ || !recorder_)
        return;
    reportedProblem_ = true;
    // From the event loop: the receiver stops the engine, which must not
    // happen in the middle of a tick.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            if (onUnexpectedStop)
                onUnexpectedStop(message);
        },
        Qt::QueuedConnection);
}

void LiveRecordingEngine::pause()
{
    if (recorder_)
        recorder_->pause(InputMonitor::hostSeconds());
}

void LiveRecordingEngine::resume()
{
    if (recorder_)
        recorder_->resume(InputMonitor::hostSeconds());
}

// Ends the recording in two steps: the engine's state is cleared at once, and the movie and log
// are finished in the background. The future settles when both are done.
QFuture<RecordingResult> LiveRecordingEngine::stop()
{
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
        timer_ = nullptr;
    }
    if (monitor_) {
        monitor_->stop();
        monitor_.reset();
    }
    // With recorder_ empty, elapsed() and level() return 0 and pause(), resume() and tick() do
    // nothing while the files are being finished.
    std::shared_ptr<ScreenRecorder> recorder = std::move(recorder_);
    std::shared_ptr<EventCollector> collector = std::move(collector_);
    const std::optional<RecordingRequest> request = std::move(request_);
    recorder_.reset();
    collector_.reset();
    // Needed although request_ was moved from: a moved-from optional still counts as holding a
    // value.
    request_.reset();
    // Also reached when stop() comes before a start has completed. busy_ is left as it is, because
    // it then belongs to that start.
    if (!recorder || !request) {
        endActivity();
        QPromise<RecordingResult> none;
        none.start();
        none.setException(std::make_exception_ptr(MovieWriter::Failure::nothingRecorded()));
        none.finish();
        return none.future();
    }
    // Copied so that the pool job needs nothing from the engine, which may be destroyed meanwhile.
    const bool pointerHidden = pointerHidden_;
    busy_ = true;
    QPointer<LiveRecordingEngine> self(this);
    // On the event-log thread, after any checkpoint still queued: the file
    // left at the end is the one written here.
    struct Stopped {
        RecordingResult result;
        bool wroteLog = false;
        std::optional<QString> logLine;
    };
    return runThen<RecordingResult>(
        &eventLogWriter_, this,
        [recorder, collector, request, pointerHidden] {
            const int width = recorder->pixelWidth();
            const int height = recorder->pixelHeight();
            // Completes the movie first, as the log needs the final timeline. If this throws, no
            // final log is written and the exception becomes the future's.
            const auto [duration, timeline] = recorder->stop();
            Stopped stopped{RecordingResult{duration, false, pointerHidden}, false, std::nullopt};
            if (collector) {
                // A log that can't be written doesn't cost the user the movie: the error becomes a
                // line for the system log and the result is still delivered.
                try {
                    EventLogDocument({width, height}, collector->events(timeline)).write(request->eventsURL());
                    stopped.wroteLog = true;
                } catch (const QsError &e) {
                    stopped.logLine = QStringLiteral("Quillstead: couldn't write the event log: %1").arg(e.message());
                }
            }
            return stopped;
        },
        [self](bool alive, QPromise<RecordingResult> &promise,
               std::pair<std::optional<Stopped>, std::exception_ptr> outcome) {
            // The activity is held until the movie has been closed, not just until stop() was
            // called.
            if (alive) {
                self->busy_ = false;
                self->endActivity();
            }
            if (outcome.second) {
                promise.setException(outcome.second);
                return;
            }
            // Logging waits until this point because the replaceable systemLog belongs to the
            // engine; if that is gone, the default function is used.
            if (outcome.first->logLine) {
                if (alive)
                    self->seams_.systemLog(*outcome.first->logLine);
                else
                    writeToSystemLog(*outcome.first->logLine);
            }
            RecordingResult result = outcome.first->result;
            // A written log alone isn't enough: without the input monitoring permission it doesn't
            // count as logged input.
            result.loggedInput = outcome.first->wroteLog
                                 && Permissions::state(CapturePermission::inputMonitoring) == PermissionState::granted;
            promise.addResult(result);
        });
}

void LiveRecordingEngine::beginActivity()
{
    activity_ = std::make_unique<AwakeActivity>(QStringLiteral("Recording a class"), seams_.sessionBus(),
                                                seams_.loginBus());
}

void LiveRecordingEngine::endActivity()
{
    activity_.reset();
}

} // namespace qs
