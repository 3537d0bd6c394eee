#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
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
// Idle workers spin on a mask of open jobs for a short while before they
// sleep, so the many small steps of a decoding token start on every thread at
// once instead of waiting for sleeping threads to wake. Finding and claiming
// work takes no lock: a thread blocks only when it goes to sleep.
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
    struct Slot;
    static constexpr int kSlots = 64; // jobs open at once (nested or from several callers)

    void workerLoop(int index);
    Slot *acquireSlot();
    bool helpOpenJob();
    void adapt(bool stalled, bool longShare);
    int fewestWorkers() const { return std::max(1, int(workers_.size()) / 2); }

    std::vector<std::thread> workers_;
    std::unique_ptr<Slot[]> slots_;
    std::atomic<uint64_t> open_{0}; // one bit per slot whose job may have indices left
    std::mutex mutex_;              // for sleeping and waking only
    std::condition_variable wake_;
    std::atomic<int> sleeping_{0}; // workers waiting on wake_
    bool stopping_ = false;        // under mutex_
    // On a machine whose other work keeps taking the cores, a worker the system
    // holds back stalls every short step; fewer workers (down to half) then take part, and
    // one more is tried whenever a run of steps went without a stall; long
    // work brings all of them back at once.
    std::atomic<int> active_{0};
    std::atomic<int> seen_{0};
    std::atomic<int> stalls_{0};
};

// Threads the engine uses: the machine's cores, at most eight.
int defaultThreadCount();

} // namespace qs::speech
