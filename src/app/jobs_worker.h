#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace qs {

// Runs blocking work on the global thread pool and resumes the awaiting
// coroutine on its own thread with the result, or rethrows there what the
// work threw (Cancelled included).
template <typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using T = std::invoke_result_t<Work>;
    if constexpr (std::is_void_v<T>) {
        const std::exception_ptr error = co_await QtConcurrent::run([work = std::move(work)]() -> std::exception_ptr {
            try {
                work();
                return nullptr;
            } catch (...) {
                return std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        struct Outcome {
            std::optional<T> value;
            std::exception_ptr error;
        };
        Outcome outcome = co_await QtConcurrent::run([work = std::move(work)]() -> Outcome {
            try {
                return Outcome{work(), nullptr};
            } catch (...) {
                return Outcome{std::nullopt, std::current_exception()};
            }
        });
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        T value = std::move(*outcome.value);
        co_return value;
    }
}

} // namespace qs
