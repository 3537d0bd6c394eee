#include "speech/thread_pool.h"

#include "speech/kernels.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace qs::speech {

struct ThreadPool::Job {
    const std::function<void(int)> *fn = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable done;
    std::exception_ptr error;

    // Claims and runs indices until none is left.
    void work()
    {
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                (*fn)(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
            }
            if (finished.fetch_add(1) + 1 == count) {
                std::lock_guard lock(mutex);
                done.notify_all();
            }
        }
    }
};

ThreadPool::ThreadPool(int threads)
{
    // The pool owns the cores; BLAS calls run on whichever of its threads makes them.
    useSingleThreadedBlas();
    for (int i = 1; i < std::max(1, threads); ++i)
        workers_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto &t : workers_)
        t.join();
}

void ThreadPool::workerLoop()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job->work();
    }
}

void ThreadPool::parallelFor(int n, const std::function<void(int)> &fn)
{
    if (n <= 0)
        return;
    if (n == 1 || workers_.empty()) {
        for (int i = 0; i < n; ++i)
            fn(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->fn = &fn;
    job->count = n;
    const int helpers = std::min<int>(n - 1, int(workers_.size()));
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < helpers; ++i)
            queue_.push_back(job);
    }
    if (helpers == 1)
        wake_.notify_one();
    else
        wake_.notify_all();
    job->work();
    {
        std::unique_lock lock(job->mutex);
        job->done.wait(lock, [&] { return job->finished.load() == n; });
    }
    if (job->error)
        std::rethrow_exception(job->error);
}

void ThreadPool::parallelRanges(int n, int grain, const std::function<void(int, int)> &fn)
{
    if (n <= 0)
        return;
    const int parts = std::max(1, std::min(size(), (n + std::max(1, grain) - 1) / std::max(1, grain)));
    const int per = (n + parts - 1) / parts;
    parallelFor(parts, [&](int p) {
        const int b = p * per;
        const int e = std::min(n, b + per);
        if (b < e)
            fn(b, e);
    });
}

int defaultThreadCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores == 0 ? 4u : cores, 1u, 8u));
}

} // namespace qs::speech
