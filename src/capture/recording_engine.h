#pragma once

#include "capture/awake_activity.h"
#include "capture/recording_request.h"
#include "capture/screen_recorder.h"

#include <QDBusConnection>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace qs {

class EventCollector;
class InputMonitor;

// The one way the rest of the system records a class. Main thread only; the
// futures finish on the main thread.
class RecordingEngine {
public:
    virtual ~RecordingEngine() = default;

    // Called at most once per run with the first problem; recording goes on.
    std::function<void(const QString &message)> onUnexpectedStop;

    virtual double elapsed() const = 0;   // pause-free seconds so far
    virtual double level() const = 0;     // microphone, 0…1
    virtual bool isPenActive() const = 0; // pen seen in the last 0.3 s

    // Fails with RecordingError, MovieWriter::Failure or the capture's QsError.
    virtual QFuture<void> start(const RecordingRequest &request) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Fails with MovieWriter::Failure.
    virtual QFuture<RecordingResult> stop() = 0;
};

class LiveRecordingEngine final : public QObject, public RecordingEngine {
public:
    static constexpr qint64 minimumFreeBytes = 1'000'000'000;
    static constexpr qint64 lowFreeBytes = 499'999'999;

    // Free bytes of the volume holding path (or its nearest existing ancestor).
    static std::optional<qint64> freeBytes(const QString &path);

    // What tests replace: the recorder, the free-space reading, the system log
    // and the buses the screen saver and logind are asked on.
    struct Seams {
        std::function<std::unique_ptr<ScreenRecorder>()> makeRecorder = &ScreenRecorder::create;
        std::function<std::optional<qint64>(const QString &)> freeBytes = &LiveRecordingEngine::freeBytes;
        std::function<void(const QString &)> systemLog;  // default: syslog
        std::function<QDBusConnection()> sessionBus = &QDBusConnection::sessionBus;
        std::function<QDBusConnection()> loginBus = &QDBusConnection::systemBus;
        bool runsTimer = true;                            // false: the test calls tick()
    };

    explicit LiveRecordingEngine(QObject *parent = nullptr);
    LiveRecordingEngine(Seams seams, QObject *parent = nullptr);
    ~LiveRecordingEngine() override;

    double elapsed() const override;
    double level() const override;
    bool isPenActive() const override;

    QFuture<void> start(const RecordingRequest &request) override;
    void pause() override;
    void resume() override;
    QFuture<RecordingResult> stop() override;

    // One 0.5 s step: keep-alive, window bounds, checkpoint, free space, writer health.
    void tick();
    bool isRecording() const { return recorder_ != nullptr; }

private:
    void report(const QString &message);
    void beginActivity();
    void endActivity();
    void writeCheckpoint();

    Seams seams_;
    std::shared_ptr<ScreenRecorder> recorder_;
    std::optional<RecordingRequest> request_;
    std::unique_ptr<InputMonitor> monitor_;
    std::shared_ptr<EventCollector> collector_;
    QTimer *timer_ = nullptr;
    std::unique_ptr<AwakeActivity> activity_;
    int ticks_ = 0;
    bool reportedProblem_ = false;
    bool pointerHidden_ = false;
    bool busy_ = false;
    // Checkpoints and the final "events.json" go through this one thread in order.
    QThreadPool eventLogWriter_;
};

} // namespace qs
