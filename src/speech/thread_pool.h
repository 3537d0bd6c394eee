#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qs::speech {

// One fixed set of worker threads for all of an engine's parallel work. A
// parallelFor may be called from inside another one: the caller always works
// on its own job too, so nested calls never wait on work nobody runs.
//
// Idle workers spin on a counter of queued jobs for a short while before they
// sleep, so the many small steps of a decoding token start on every thread at
// once instead of waiting for sleeping threads to wake.
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    int size() const { return int(workers_.size()) + 1; }

    // Runs fn(i) for every i in [0, n); the first exception thrown is rethrown here.
    void parallelFor(int n, const std::function<void(int)> &fn);

    // Splits [0, n) into about four ranges per thread, each of at least grain
    // items, so that one thread the system holds back delays only a small part.
    void parallelRanges(int n, int grain, const std::function<void(int begin, int end)> &fn);

    // Workers that currently take part in jobs (the caller comes on top).
    int activeWorkers() const { return active_.load(std::memory_order_relaxed); }

private:
    struct Job;
    void workerLoop(int index);
    std::shared_ptr<Job> takeJob();
    void adapt(bool stalled, bool longShare);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::atomic<int> queued_{0}; // jobs in queue_, read without the lock by spinning workers
    int sleeping_ = 0;           // workers waiting on wake_, under mutex_
    bool stopping_ = false;
    // On a machine whose other work keeps taking the cores, a worker the system
    // holds back stalls every short step; fewer workers then take part, and
    // one more is tried whenever a run of steps went without a stall; long
    // work brings all of them back at once.
    std::atomic<int> active_{0};
    std::atomic<int> seen_{0};
    std::atomic<int> stalls_{0};
};

// Threads the engine uses: the machine's cores, at most eight.
int defaultThreadCount();

} // namespace qs::speech
