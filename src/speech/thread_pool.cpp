#include "speech/thread_pool.h"

#include "speech/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include <time.h>

namespace qs::speech {
namespace {

// How long an idle thread spins before it sleeps: longer than the gaps between
// the steps of one decoding token, also when a step waits on its slowest thread
// (a thread finished early would otherwise sleep and be woken for nearly every
// step), far shorter than a scheduler time slice.
constexpr auto kSpinTime = std::chrono::microseconds(300);
constexpr int kPausesPerCheck = 16;
constexpr int kChecksPerYield = 8;
constexpr int kRangesPerThread = 4;
// A job stalls when a worker or the caller itself was held back by the system:
// after the caller ran out of indices it waited this long, and longer than its
// own share took; or its own share took this much longer than its processor time.
constexpr auto kStall = std::chrono::microseconds(150);
constexpr int kAdaptWindow = 32;    // jobs between two adjustments
// Stalls in a window that take one worker out: a quarter of its jobs, so the
// odd stall of a quiet machine (an interrupt, a timer) costs no worker.
constexpr int kStallsToShrink = kAdaptWindow / 4;
// A job whose caller's share took this much processor time is long work (the
// encoder's), which every worker shortens whatever the machine does: it brings
// them all back. Processor time, so that a caller the system held back does not count.
constexpr auto kLongShare = std::chrono::milliseconds(5);

std::chrono::nanoseconds threadCpuTime()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

inline void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Spins until done() holds or the spin time is over; true when it held. Now
// and then it yields, so that on a busy machine a thread with work to do
// (often one of ours) gets the core instead of the spinning one.
template <typename Done>
bool spinUntil(Done &&done)
{
    const auto until = std::chrono::steady_clock::now() + kSpinTime;
    for (int round = 1;; ++round) {
        for (int i = 0; i < kPausesPerCheck; ++i) {
            if (done())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() >= until)
            return done();
        if (round % kChecksPerYield == 0)
            std::this_thread::yield();
    }
}

} // namespace

struct ThreadPool::Job {
    const std::function<void(int)> *fn = nullptr;
    int count = 0;
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable done;
    bool waiting = false; // the caller sleeps on done, under mutex
    std::exception_ptr error;

    bool exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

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
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard lock(mutex);
                if (waiting)
                    done.notify_all();
            }
        }
    }
};

ThreadPool::ThreadPool(int threads)
{
    // The pool owns the cores; BLAS calls run on whichever of its threads makes them.
    useSingleThreadedBlas();
    active_ = std::max(0, threads - 1);
    for (int i = 1; i < std::max(1, threads); ++i)
        workers_.emplace_back([this, i] { workerLoop(i - 1); });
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

// The oldest job that still has indices to claim; jobs that have none leave the queue.
std::shared_ptr<ThreadPool::Job> ThreadPool::takeJob()
{
    std::lock_guard lock(mutex_);
    while (!queue_.empty()) {
        if (!queue_.front()->exhausted())
            return queue_.front();
        queue_.pop_front();
        queued_.fetch_sub(1, std::memory_order_relaxed);
    }
    return nullptr;
}

void ThreadPool::workerLoop(int index)
{
    const auto taking = [this, index] { return index < active_.load(std::memory_order_relaxed); };
    for (;;) {
        if (taking()) {
            if (auto job = takeJob()) {
                job->work();
                continue;
            }
            if (spinUntil([&] { return queued_.load(std::memory_order_acquire) > 0 && taking(); }))
                continue;
        }
        std::unique_lock lock(mutex_);
        if (stopping_)
            return;
        if (!queue_.empty() && taking())
            continue;
        ++sleeping_;
        wake_.wait(lock, [&] { return stopping_ || (!queue_.empty() && taking()); });
        --sleeping_;
        if (stopping_)
            return;
    }
}

void ThreadPool::adapt(bool stalled, bool longShare)
{
    if (longShare && active_.load(std::memory_order_relaxed) < int(workers_.size())) {
        {
            std::lock_guard lock(mutex_);
            active_.store(int(workers_.size()), std::memory_order_relaxed);
        }
        wake_.notify_all();
        return;
    }
    if (stalled)
        stalls_.fetch_add(1, std::memory_order_relaxed);
    if (seen_.fetch_add(1, std::memory_order_relaxed) % kAdaptWindow != kAdaptWindow - 1)
        return;
    const int stalls = stalls_.exchange(0, std::memory_order_relaxed);
    const int active = active_.load(std::memory_order_relaxed);
    if (stalls >= kStallsToShrink && active > 1) {
        active_.store(active - 1, std::memory_order_relaxed);
    } else if (stalls == 0 && active < int(workers_.size())) {
        {
            std::lock_guard lock(mutex_);
            active_.store(active + 1, std::memory_order_relaxed);
        }
        wake_.notify_all();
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
    const auto posted = std::chrono::steady_clock::now();
    const auto cpuPosted = threadCpuTime();
    int sleepers = 0;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
        queued_.fetch_add(1, std::memory_order_release);
        sleepers = sleeping_;
    }
    // Spinning workers see the job by themselves; sleeping ones are woken for
    // what the spinning ones cannot cover.
    const int wanted = std::min<int>(n - 1, active_.load(std::memory_order_relaxed));
    const int spinning = int(workers_.size()) - sleepers;
    if (sleepers > 0 && spinning < wanted)
        wake_.notify_all(); // one notification could reach a worker that takes no part now
    job->work();
    const auto ownDone = std::chrono::steady_clock::now();
    const auto share = threadCpuTime() - cpuPosted;
    const auto finished = [&] { return job->finished.load(std::memory_order_acquire) == n; };
    if (!finished() && !spinUntil(finished)) {
        std::unique_lock lock(job->mutex);
        job->waiting = true;
        job->done.wait(lock, finished);
    }
    const auto own = ownDone - posted, waited = std::chrono::steady_clock::now() - ownDone;
    adapt((waited > kStall && waited > own) || own - share > kStall, share > kLongShare);
    if (job->error)
        std::rethrow_exception(job->error);
}

void ThreadPool::parallelRanges(int n, int grain, const std::function<void(int, int)> &fn)
{
    if (n <= 0)
        return;
    grain = std::max(1, grain);
    const int parts = std::max(1, std::min(kRangesPerThread * size(), (n + grain - 1) / grain));
    parallelFor(parts, [&](int p) {
        // Even ranges: the first n % parts of them one item longer.
        const int b = int(long(n) * p / parts);
        const int e = int(long(n) * (p + 1) / parts);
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
