#pragma once

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace qs {

// The end of blocking work run on a worker thread: its value, or what it threw.
template <typename T>
struct WorkOutcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The value, or rethrows on the caller's thread what the work threw.
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }
};

template <>
struct WorkOutcome<void> {
    std::exception_ptr error;
    void take()
    {
        if (error)
            std::rethrow_exception(error);
    }
};

// Starts blocking work on the global thread pool; a coroutine awaits the
// future (it resumes on its own thread) and calls take(). A plain function, so
// the work's closure never becomes a coroutine parameter.
template <typename Work>
auto startOnWorker(Work work) -> QFuture<WorkOutcome<std::invoke_result_t<Work>>>
{
    using T = std::invoke_result_t<Work>;
    return QtConcurrent::run([work = std::move(work)]() -> WorkOutcome<T> {
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                return {};
            } else {
                return {work(), nullptr};
            }
        } catch (...) {
            WorkOutcome<T> failed;
            failed.error = std::current_exception();
            return failed;
        }
    });
}

} // namespace qs
