/*
 * Runs delayed and repeating tasks, either on real Qt timers or on a clock moved by hand. In both
 * schedulers after() and every() funnel into one private method that hands out rising ids. A task
 * goes with its owner: QObject parenting deletes the real timer, while advance() erases a manual
 * task once it finds the owner's QPointer cleared.
 */
#include "ui/kit/scheduler.h"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace qs {

TimerScheduler::~TimerScheduler()
{
    // Deleting a timer takes it out of timers_, so walk a copy.
    const QHash<TaskId, QPointer<QTimer>> timers = std::exchange(timers_, {});
    for (const QPointer<QTimer> &timer : timers)
        delete timer.data();
}

TimerScheduler &TimerScheduler::shared()
{
    // Never deleted, because the timers' destroyed handlers hold this pointer and may still run
    // late in shutdown.
    static TimerScheduler *scheduler = new TimerScheduler;
    return *scheduler;
}

Scheduler::TaskId TimerScheduler::after(QObject *owner, int ms, std::function<void()> task)
{
    return start(owner, ms, false, std::move(task));
}

Scheduler::TaskId TimerScheduler::every(QObject *owner, int ms, std::function<void()> task)
{
    // A repeating QTimer with interval 0 would fire on each pass of the event loop.
    return start(owner, std::max(ms, 1), true, std::move(task));
}

void TimerScheduler::cancel(TaskId id)
{
    // An unknown id yields a null pointer, and deleting that does nothing.
    const QPointer<QTimer> timer = timers_.take(id);
    delete timer.data();
}

Scheduler::TaskId TimerScheduler::start(QObject *owner, int ms, bool repeat, std::function<void()> task)
{
    const TaskId id = next_++;
    // Parented to the owner, so the timer goes when the owner goes.
    auto *timer = new QTimer(owner);
    timer->setSingleShot(!repeat);
    timer->setInterval(std::max(ms, 0));
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, timer, task = std::move(task)] {
        if (!repeat) {
            // Forgotten before the task runs, so a task that cancels its own id finds nothing. The
            // timer is still emitting timeout here, hence deleteLater().
            timers_.remove(id);
            timer->deleteLater();
        }
        task();
    });
    QObject::connect(timer, &QObject::destroyed, [this, id] { timers_.remove(id); });
    timers_.insert(id, timer);
    timer->start();
    return id;
}

Scheduler::TaskId ManualScheduler::after(QObject *owner, int ms, std::function<void()> task)
{
    return add(owner, std::max(ms, 0), 0, std::move(task));
}

Scheduler::TaskId ManualScheduler::every(QObject *owner, int ms, std::function<void()> task)
{
    const int period = std::max(ms, 1);
    return add(owner, period, period, std::move(task));
}

void ManualScheduler::cancel(TaskId id) { tasks_.erase(id); }

Scheduler::TaskId ManualScheduler::add(QObject *owner, int ms, int period, std::function<void()> task)
{
    const TaskId id = next_++;
    // A null QPointer alone could not tell a task made without an owner from one whose owner is
    // gone, so that is stored apart.
    tasks_.emplace(id, Task{now_ + ms, period, owner != nullptr, owner, std::move(task)});
    return id;
}

void ManualScheduler::advance(int ms)
{
    const std::int64_t end = now_ + std::max(ms, 0);
    for (;;) {
        // The earliest due task; ids break ties, so earlier requests run first.
        auto best = tasks_.end();
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            if (it->second.owned && !it->second.owner) {
                it = tasks_.erase(it);
                continue;
            }
            if (it->second.due <= end && (best == tasks_.end() || it->second.due < best->second.due))
                best = it;
            ++it;
        }
        if (best == tasks_.end())
            break;
        now_ = std::max(now_, best->second.due);
        // Copied because the task is erased or may cancel itself while running. The next due time
        // counts from the last one: every 10 ms, advance(35) runs at 10, 20 and 30 and leaves 40
        // waiting.
        std::function<void()> run = best->second.run;
        if (best->second.period > 0)
            best->second.due += best->second.period;
        else
            tasks_.erase(best);
        run();
    }
    now_ = end;
}

int ManualScheduler::pending() const
{
    return int(std::count_if(tasks_.begin(), tasks_.end(),
                             [](const auto &t) { return !t.second.owned || t.second.owner; }));
}

} // namespace qs
