/*
 * Checks how a coroutine started as a TaskHandle can be awaited, cancelled and left to fail. The
 * body runs at once up to its first wait, so one that never waits is finished when start returns;
 * the sleeping ones finish while qWaitFor turns the event loop.
 */
#include "app/task_handle.h"

#include <QCoroTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

using namespace qs;
using namespace std::chrono_literals;

TEST(TaskHandle, SeveralPartiesAwaitOneTask)
{
    int steps = 0;
    auto task = TaskHandle::start([&](TaskHandle &) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(30ms);
        ++steps;
    });
    EXPECT_FALSE(task->isFinished());

    int resumed = 0;
    // Captures nothing and takes what it needs as parameters, which a coroutine copies into its
    // own frame; captures would stay in the lambda object.
    auto waiter = [](std::shared_ptr<TaskHandle> t, int *count) -> QCoro::Task<void> {
        co_await TaskHandle::wait(t);
        ++*count;
    };
    auto first = TaskHandle::start([&](TaskHandle &) { return waiter(task, &resumed); });
    auto second = TaskHandle::start([&](TaskHandle &) { return waiter(task, &resumed); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->isFinished() && second->isFinished(); }, 2000));
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(resumed, 2);

    // Awaiting a finished task (or none) returns at once.
    auto late = TaskHandle::start([&](TaskHandle &) { return waiter(task, &resumed); });
    EXPECT_TRUE(late->isFinished());
    auto none = TaskHandle::start([&](TaskHandle &) { return waiter(nullptr, &resumed); });
    EXPECT_TRUE(none->isFinished());
    EXPECT_EQ(resumed, 4);
}

TEST(TaskHandle, CancellingRaisesTheFlagTheBodyLooksAt)
{
    bool sawCancel = false;
    auto task = TaskHandle::start([&](TaskHandle &self) -> QCoro::Task<void> {
        const CancelToken token = self.token();
        co_await QCoro::sleepFor(20ms);
        sawCancel = token.isCancelled() && self.isCancelled();
    });
    // Comes during the 20 ms sleep. Cancelling doesn't break the body off: it still runs to its
    // end, where the token taken earlier shows the flag.
    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->isFinished(); }, 2000));
    EXPECT_TRUE(sawCancel);
}

TEST(TaskHandle, AFailingBodyEndsQuietly)
{
    auto task = TaskHandle::start([](TaskHandle &) -> QCoro::Task<void> {
        co_await QCoro::sleepFor(1ms);
        throw std::runtime_error("boom");
    });
    // The exception goes no further than the task, which simply counts as finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task->isFinished(); }, 2000));
    auto sync = TaskHandle::start([](TaskHandle &) -> QCoro::Task<void> { co_return; });
    EXPECT_TRUE(sync->isFinished());
}
