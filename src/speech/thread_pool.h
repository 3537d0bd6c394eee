#pragma once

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
class ThreadPool {
public:
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool &) = delete;
    ThreadPool &operator=(const ThreadPool &) = delete;

    int size() const { return int(workers_.size()) + 1; }

    // Runs fn(i) for every i in [0, n); the first exception thrown is rethrown here.
    void parallelFor(int n, const std::function<void(int)> &fn);

    // Splits [0, n) into about size() contiguous ranges of at least grain items.
    void parallelRanges(int n, int grain, const std::function<void(int begin, int end)> &fn);

private:
    struct Job;
    void workerLoop();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    bool stopping_ = false;
};

// Threads the engine uses: the machine's cores, at most eight.
int defaultThreadCount();

} // namespace qs::speech
