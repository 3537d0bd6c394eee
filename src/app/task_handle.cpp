#include "app/task_handle.h"

#include <QCoroSignal>

namespace qs {

std::shared_ptr<TaskHandle> TaskHandle::start(Body body)
{
    std::shared_ptr<TaskHandle> task(new TaskHandle);
    task->body_ = std::move(body);
    drive(task); // runs eagerly; the frame keeps itself alive until the end
    return task;
}

QCoro::Task<void> TaskHandle::drive(std::shared_ptr<TaskHandle> task)
{
    try {
        // body_ stays alive (and with it any captures of the closure) until the end.
        co_await task->body_(*task);
    } catch (...) {
    }
    task->body_ = nullptr;
    task->finished_ = true;
    emit task->finished();
}

void TaskHandle::cancel()
{
    if (cancel_.isCancelled() || finished_)
        return;
    cancel_.cancel();
    emit cancelRequested();
}

QCoro::Task<void> TaskHandle::wait(std::shared_ptr<TaskHandle> task)
{
    if (!task || task->isFinished())
        co_return;
    co_await qCoro(task.get(), &TaskHandle::finished);
}

} // namespace qs
