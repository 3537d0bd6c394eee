#include "speech/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <time.h>

using namespace qs::speech;

// Every index runs exactly once, on pools of every size, whether the workers
// are still spinning from the last job or have gone to sleep.
TEST(SpeechThreadPool, RunsEveryIndexOnce)
{
    for (int threads : {1, 3, 8}) {
        ThreadPool pool(threads);
        for (int n : {0, 1, 2, 7, 100, 5000}) {
            for (bool pauseFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, n " << n << (pauseFirst ? ", asleep" : ""));
                if (pauseFirst)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::vector<std::atomic<int>> runs(size_t(std::max(n, 1)));
                pool.parallelFor(n, [&](int i) { runs[size_t(i)].fetch_add(1); });
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ(runs[size_t(i)].load(), 1) << i;
            }
        }
    }
}

TEST(SpeechThreadPool, NestedCallsAndErrors)
{
    ThreadPool pool(4);
    std::atomic<int> total{0};
    pool.parallelFor(6, [&](int) { pool.parallelFor(50, [&](int i) { total += i; }); });
    EXPECT_EQ(total.load(), 6 * (49 * 50 / 2));

    EXPECT_THROW(pool.parallelFor(40, [](int i) {
        if (i == 17)
            throw std::runtime_error("task failed");
    }),
                 std::runtime_error);
    // The pool keeps working after a failed job.
    std::atomic<int> after{0};
    pool.parallelFor(40, [&](int) { ++after; });
    EXPECT_EQ(after.load(), 40);
}

// Several threads post jobs into one pool at once, more of them than the pool
// keeps open at a time, some of them nested: a job's place is handed on only
// when no late worker still looks into it, so every index of every job runs
// exactly once.
TEST(SpeechThreadPool, SeveralCallersAtOnce)
{
    ThreadPool pool(8);
    constexpr int kCallers = 80, kJobs = 60;
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int job = 0; job < kJobs; ++job) {
                constexpr int kSizes[] = {2, 3, 17, 64, 200};
                const int n = kSizes[(c + job) % 5];
                std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
                pool.parallelFor(n, [&](int i) {
                    runs[size_t(i)].fetch_add(1);
                    if (job % 7 == 0 && i % 16 == 0) {
                        std::atomic<int> inner{0};
                        pool.parallelFor(9, [&](int k) { inner += k + 1; });
                        if (inner.load() != 45)
                            ++wrong;
                    }
                });
                for (auto &r : runs)
                    if (r.load() != 1)
                        ++wrong;
            }
        });
    for (auto &t : callers)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Ranges cover [0, n) without gaps or overlaps, at most four per thread and
// none shorter than the grain unless n itself is.
TEST(SpeechThreadPool, RangesCoverTheWholeSpan)
{
    ThreadPool pool(8);
    for (auto [n, grain] : std::vector<std::pair<int, int>>{{1, 64}, {63, 64}, {768, 64}, {3072, 64}, {51865, 64},
                                                             {1500, 32}, {10, 1}}) {
        SCOPED_TRACE(testing::Message() << "n " << n << ", grain " << grain);
        std::mutex mutex;
        std::vector<std::pair<int, int>> ranges;
        pool.parallelRanges(n, grain, [&](int b, int e) {
            std::lock_guard lock(mutex);
            ranges.emplace_back(b, e);
        });
        std::sort(ranges.begin(), ranges.end());
        ASSERT_FALSE(ranges.empty());
        EXPECT_LE(int(ranges.size()), 4 * pool.size());
        int at = 0;
        for (auto [b, e] : ranges) {
            EXPECT_EQ(b, at);
            EXPECT_LT(b, e);
            if (n >= grain) {
                EXPECT_GE(e - b, grain);
            }
            at = e;
        }
        EXPECT_EQ(at, n);
    }
}

// One job in which the first index a worker (not the calling thread) runs sleeps.
void stallingJob(ThreadPool &pool)
{
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> slept{false};
    pool.parallelFor(16, [&](int) {
        if (std::this_thread::get_id() != caller && !slept.exchange(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Long enough for the workers to claim some of the indices.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
    });
}

// Workers that keep a job waiting after the caller has finished its share take
// fewer part, down to half of them; once the jobs run smoothly again, all of them come back, and long
// work brings them back at once.
TEST(SpeechThreadPool, StallingWorkersAreTakenOutAndComeBack)
{
    ThreadPool pool(4);
    ASSERT_EQ(pool.activeWorkers(), 3);
    // A busy machine may stretch the caller's share now and then, so this goes on until it shows.
    const auto stallUntil = [&](int active) {
        for (int job = 0; job < 5000 && pool.activeWorkers() > active; ++job)
            stallingJob(pool);
    };
    stallUntil(1);
    EXPECT_EQ(pool.activeWorkers(), 1);
    for (int job = 0; job < 20000 && pool.activeWorkers() < 3; ++job)
        pool.parallelFor(16, [](int) {});
    EXPECT_EQ(pool.activeWorkers(), 3);

    stallUntil(2);
    ASSERT_LT(pool.activeWorkers(), 3);
    pool.parallelFor(4, [](int) {
        // 8 ms of this thread's processor time, however the system shares the cores.
        const auto cpu = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
        };
        const double until = cpu() + 0.008;
        while (cpu() < until) {
        }
    });
    EXPECT_EQ(pool.activeWorkers(), 3);

    // However long the stalls go on, half of the workers stay.
    ThreadPool wide(8);
    const auto stallWide = [&](int jobs) {
        for (int job = 0; job < jobs; ++job)
            stallingJob(wide);
    };
    stallWide(400);
    EXPECT_EQ(wide.activeWorkers(), 3);
    // A loaded machine may let a run of these through without a stall, which
    // brings workers back; never fewer than half, though.
    for (int round = 0; round < 4; ++round) {
        stallWide(50);
        EXPECT_GE(wide.activeWorkers(), 3);
    }

    // Every index still runs once.
    std::vector<std::atomic<int>> runs(100);
    pool.parallelFor(100, [&](int i) { runs[size_t(i)].fetch_add(1); });
    for (auto &r : runs)
        EXPECT_EQ(r.load(), 1);
}

// The cores each thread may run on, while every thread of the pool holds one index.
std::vector<std::vector<int>> coresOfEveryThread(ThreadPool &pool)
{
    const int n = pool.size();
    std::atomic<int> arrived{0};
    std::mutex mutex;
    std::vector<std::vector<int>> seen;
    pool.parallelFor(n, [&](int) {
        arrived.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < n && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof(set), &set);
        std::vector<int> cores;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cores.push_back(c);
        std::lock_guard lock(mutex);
        seen.push_back(cores);
    });
    return seen;
}

// With as many threads as cores it may run on, each worker keeps one core of
// its own and the caller keeps what it had; with more threads than cores
// nobody is tied to a core.
TEST(SpeechThreadPool, WorkersKeepACoreEachWhenThereIsOneForEvery)
{
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    std::vector<int> allowed;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &before))
            allowed.push_back(c);
    if (allowed.size() < 3)
        GTEST_SKIP() << "needs three cores";
    cpu_set_t three;
    CPU_ZERO(&three);
    for (int i = 0; i < 3; ++i)
        CPU_SET(allowed[size_t(i)], &three);
    ASSERT_EQ(sched_setaffinity(0, sizeof(three), &three), 0);
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof(set), &set); }
    } restore{before};
    const std::vector<int> mine(allowed.begin(), allowed.begin() + 3);
    {
        ThreadPool pool(3);
        auto seen = coresOfEveryThread(pool);
        ASSERT_EQ(seen.size(), 3u);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::vector<int>>{mine, {mine[1]}, {mine[2]}}));
    }
    {
        ThreadPool pool(4);
        const auto seen = coresOfEveryThread(pool);
        ASSERT_EQ(seen.size(), 4u);
        for (const auto &cores : seen)
            EXPECT_EQ(cores, mine);
    }
}
