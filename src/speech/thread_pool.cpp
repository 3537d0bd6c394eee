#include "speech/thread_pool.h"

#include "speech/kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <exception>

#include <pthread.h>
#include <sched.h>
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
// odd stall of a quiet machine (an interrupt, a timer) costs no worker. Half
// of the workers always stay: on a shared machine each thread of ours is a
// share of the cores, and with fewer the short steps only get slower.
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

// One job's place. The pool owns its slots for its whole life, so a worker may
// look into any slot at any time; a slot is handed to a new job only while no
// worker is inside it (users), so what a worker reads there belongs to the job
// whose open bit it saw.
struct alignas(64) ThreadPool::Slot {
    std::atomic<bool> owned{false}; // a caller holds the slot for its job
    std::atomic<int> users{0};      // workers inside the slot
    std::atomic<const std::function<void(int)> *> fn{nullptr};
    std::atomic<int> count{0};
    alignas(64) std::atomic<int> next{0};
    alignas(64) std::atomic<int> finished{0};
    std::mutex mutex;
    std::condition_variable done;
    bool waiting = false; // the caller sleeps on done, under mutex
    std::exception_ptr error; // under mutex

    // Claims and runs indices until none is left; then closes the slot's bit.
    void work(std::atomic<uint64_t> &open, uint64_t bit)
    {
        const int n = count.load(std::memory_order_relaxed);
        const auto *f = fn.load(std::memory_order_relaxed);
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= n) {
                open.fetch_and(~bit, std::memory_order_relaxed);
                return;
            }
            try {
                (*f)(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error)
                    error = std::current_exception();
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == n) {
                std::lock_guard lock(mutex);
                if (waiting)
                    done.notify_all();
            }
        }
    }
};

ThreadPool::ThreadPool(int threads) : slots_(new Slot[kSlots])
{
    // The pool owns the cores; BLAS calls run on whichever of its threads makes them.
    useSingleThreadedBlas();
    active_ = std::max(0, threads - 1);
    // With a thread for every core it may run on, each worker keeps a core of
    // its own: left to the system, two of ours may share a core while another
    // process's thread has one to itself, and every step then runs at half speed
    // on that pair. The first core is left to the caller.
    std::vector<int> cores;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0 && CPU_COUNT(&allowed) == threads)
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed))
                cores.push_back(c);
    for (int i = 1; i < std::max(1, threads); ++i)
        workers_.emplace_back([this, i, core = cores.empty() ? -1 : cores[size_t(i)]] {
            if (core >= 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(core, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
            }
            workerLoop(i - 1);
        });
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

// A free slot, or none when every one holds a job.
ThreadPool::Slot *ThreadPool::acquireSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        Slot &s = slots_[size_t(i)];
        if (s.owned.exchange(true, std::memory_order_seq_cst))
            continue;
        if (s.users.load(std::memory_order_seq_cst) == 0)
            return &s;
        s.owned.store(false, std::memory_order_release); // a late worker is still looking in
    }
    return nullptr;
}

// Joins the oldest open job; false when none is open.
bool ThreadPool::helpOpenJob()
{
    const uint64_t mask = open_.load(std::memory_order_acquire);
    if (mask == 0)
        return false;
    const int i = __builtin_ctzll(mask);
    const uint64_t bit = uint64_t(1) << i;
    Slot &s = slots_[size_t(i)];
    s.users.fetch_add(1, std::memory_order_seq_cst);
    // Seen again after entering: the bit now stands for a job the slot cannot leave while we are inside.
    if (open_.load(std::memory_order_seq_cst) & bit)
        s.work(open_, bit);
    s.users.fetch_sub(1, std::memory_order_release);
    return true;
}

void ThreadPool::workerLoop(int index)
{
    const auto taking = [this, index] { return index < active_.load(std::memory_order_relaxed); };
    for (;;) {
        if (taking()) {
            if (helpOpenJob())
                continue;
            if (spinUntil([&] { return open_.load(std::memory_order_relaxed) != 0 && taking(); }))
                continue;
        }
        std::unique_lock lock(mutex_);
        if (stopping_)
            return;
        sleeping_.fetch_add(1, std::memory_order_seq_cst);
        wake_.wait(lock, [&] { return stopping_ || (open_.load(std::memory_order_seq_cst) != 0 && taking()); });
        sleeping_.fetch_sub(1, std::memory_order_relaxed);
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
    if (stalls >= kStallsToShrink && active > fewestWorkers()) {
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
    Slot *slot = n == 1 || workers_.empty() ? nullptr : acquireSlot();
    if (!slot) {
        for (int i = 0; i < n; ++i)
            fn(i);
        return;
    }
    const uint64_t bit = uint64_t(1) << (slot - slots_.get());
    slot->fn.store(&fn, std::memory_order_relaxed);
    slot->count.store(n, std::memory_order_relaxed);
    slot->next.store(0, std::memory_order_relaxed);
    slot->finished.store(0, std::memory_order_relaxed);
    slot->waiting = false;
    slot->error = nullptr;
    const auto posted = std::chrono::steady_clock::now();
    const auto cpuPosted = threadCpuTime();
    open_.fetch_or(bit, std::memory_order_seq_cst);
    // Spinning workers see the job by themselves; sleeping ones are woken for
    // what the spinning ones cannot cover.
    const int sleepers = sleeping_.load(std::memory_order_seq_cst);
    const int wanted = std::min<int>(n - 1, active_.load(std::memory_order_relaxed));
    if (sleepers > 0 && int(workers_.size()) - sleepers < wanted) {
        { std::lock_guard lock(mutex_); }
        wake_.notify_all(); // one notification could reach a worker that takes no part now
    }
    slot->work(open_, bit);
    const auto ownDone = std::chrono::steady_clock::now();
    const auto share = threadCpuTime() - cpuPosted;
    const auto finished = [&] { return slot->finished.load(std::memory_order_acquire) == n; };
    if (!finished() && !spinUntil(finished)) {
        std::unique_lock lock(slot->mutex);
        slot->waiting = true;
        slot->done.wait(lock, finished);
    }
    const auto own = ownDone - posted, waited = std::chrono::steady_clock::now() - ownDone;
    adapt((waited > kStall && waited > own) || own - share > kStall, share > kLongShare);
    std::exception_ptr error;
    {
        std::lock_guard lock(slot->mutex);
        std::swap(error, slot->error);
    }
    slot->owned.store(false, std::memory_order_release);
    if (error)
        std::rethrow_exception(error);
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
