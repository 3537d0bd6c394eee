#pragma once

#include "platform/cancel_token.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace qs {

// A running asynchronous operation of the app model: a coroutine started at
// once on the GUI thread that can be asked to stop and be awaited by any
// number of parties. Cancelling only raises the flag; the body looks at it
// where it chooses to. Exceptions that escape the body end it quietly.
class TaskHandle final : public QObject {
    Q_OBJECT

public:
    using Body = std::function<QCoro::Task<void>(TaskHandle &task)>;

    // Runs body until its first suspension before returning.
    static std::shared_ptr<TaskHandle> start(Body body);

    void cancel();
    bool isCancelled() const { return cancel_.isCancelled(); }
    CancelToken token() const { return cancel_.token(); }
    bool isFinished() const { return finished_; }

    // Returns once the task has ended; at once when it already has (or when
    // there is no task).
    static QCoro::Task<void> wait(std::shared_ptr<TaskHandle> task);

signals:
    void cancelRequested();
    void finished();

private:
    TaskHandle() = default;
    static QCoro::Task<void> drive(std::shared_ptr<TaskHandle> task);

    Body body_;
    CancelSource cancel_;
    bool finished_ = false;
};

} // namespace qs
