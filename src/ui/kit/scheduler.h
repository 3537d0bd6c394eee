#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>

class QTimer;

namespace qs {

// Every timer and delay of a view. A task belongs to an owner and is dropped
// with it; cancel() drops it earlier. Tests drive ManualScheduler.
class Scheduler {
public:
    using TaskId = std::uint64_t;

    virtual ~Scheduler() = default;

    // Runs task once, ms milliseconds from now.
    virtual TaskId after(QObject *owner, int ms, std::function<void()> task) = 0;
    // Runs task every ms milliseconds (at least 1) until cancelled.
    virtual TaskId every(QObject *owner, int ms, std::function<void()> task) = 0;
    // Unknown or finished tasks are ignored.
    virtual void cancel(TaskId id) = 0;
};

// The scheduler of the running application, on Qt timers of the calling thread.
class TimerScheduler final : public Scheduler {
public:
    TimerScheduler() = default;
    ~TimerScheduler() override;
    TimerScheduler(const TimerScheduler &) = delete;
    TimerScheduler &operator=(const TimerScheduler &) = delete;

    TaskId after(QObject *owner, int ms, std::function<void()> task) override;
    TaskId every(QObject *owner, int ms, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // The process's scheduler, for views made without one.
    static TimerScheduler &shared();

private:
    TaskId start(QObject *owner, int ms, bool repeat, std::function<void()> task);

    TaskId next_ = 1;
    QHash<TaskId, QPointer<QTimer>> timers_;
};

// A scheduler with a hand-moved clock: advance() runs what falls due, in time
// order (tasks due at the same moment in the order they were asked for).
class ManualScheduler final : public Scheduler {
public:
    TaskId after(QObject *owner, int ms, std::function<void()> task) override;
    TaskId every(QObject *owner, int ms, std::function<void()> task) override;
    void cancel(TaskId id) override;

    // Milliseconds since the scheduler was made.
    std::int64_t now() const { return now_; }
    // Moves the clock by ms, running every task due on the way, also tasks
    // that those tasks ask for.
    void advance(int ms);
    // Tasks still waiting (those of owners that are gone are not counted).
    int pending() const;

private:
    struct Task {
        std::int64_t due;
        int period; // 0: once
        bool owned;
        QPointer<QObject> owner;
        std::function<void()> run;
    };
    TaskId add(QObject *owner, int ms, int period, std::function<void()> task);

    std::int64_t now_ = 0;
    TaskId next_ = 1;
    std::map<TaskId, Task> tasks_;
};

} // namespace qs
