#include "engine/render/RowWorkers.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Spinning politely: the core's other thread, if any, gets the time.
void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The cores this process may run on (fewer than the machine's when it is pinned to some).
int Cores() {
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
#endif
    return static_cast<int>(std::thread::hardware_concurrency());
}
} // namespace

RowWorkers::RowWorkers() {
    const int cores = Cores();
    // One thread a core besides the caller's: the blend is bound by memory, and each core brings
    // its own share of it.
    const int wanted = std::clamp(cores - 1, 0, kMaxHelpers);
    try {
        for (int i = 0; i < wanted; ++i)
            helpers_.emplace_back([this, i] { Help(i == 0); });
    } catch (const std::exception& e) {
        Log::Error(std::string("row helper thread not started: ") + e.what());
    }
    helped_ = !helpers_.empty();
}

RowWorkers::~RowWorkers() {
    if (helpers_.empty()) return;
    stop_ = true;
    posted_.fetch_add(1);
    posted_.notify_all();
    for (std::thread& t : helpers_)
        t.join();
}

RowWorkers& RowWorkers::Instance() {
    static RowWorkers workers;
    return workers;
}

void RowWorkers::SetHelped(bool on) {
    RowWorkers& w = Instance();
    w.helped_ = on && !w.helpers_.empty();
}

bool RowWorkers::Claim(uint32_t job, int& y0, int& y1) {
    uint64_t n = next_.load(std::memory_order_acquire);
    for (;;) {
        const int row = static_cast<int>((n >> 16) & 0xffffu), rows = static_cast<int>(n & 0xffffu);
        if (static_cast<uint32_t>(n >> 32) != job || row >= rows) return false;
        const int end = std::min(row + kBandRows, rows);
        if (next_.compare_exchange_weak(n, Word(job, end, rows), std::memory_order_acq_rel)) {
            y0 = row;
            y1 = end;
            return true;
        }
    }
}

bool RowWorkers::Split(int rows, Fn fn, const void* work) {
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    const uint32_t job = posted_.load(std::memory_order_relaxed) + 1;
    // The job is set up before its first band can be claimed: a band is taken with the job's
    // number, and the next job starts only once every band of this one is done.
    fn_ = fn;
    work_ = work;
    done_.store(0, std::memory_order_relaxed);
    next_.store(Word(job, 0, rows), std::memory_order_release);
    posted_.store(job, std::memory_order_release);
    posted_.notify_all();
    int y0, y1, mine = 0;
    while (Claim(job, y0, y1)) {
        fn(work, y0, y1);
        mine += y1 - y0;
    }
    // What is left are the bands the helpers are on.
    int d = done_.fetch_add(mine, std::memory_order_acq_rel) + mine;
    while (d < rows) {
        done_.wait(d, std::memory_order_acquire);
        d = done_.load(std::memory_order_acquire);
    }
    busy_.store(false, std::memory_order_release);
    return true;
}

void RowWorkers::Help(bool first) {
    uint32_t seen = 0;
    for (;;) {
        // The first helper stays awake a while before it sleeps: the next job often comes a
        // frame later, and a wake-up from sleep costs tens of microseconds of it.
        if (first) AwaitAwake(seen);
        posted_.wait(seen, std::memory_order_acquire);
        if (stop_) return;
        seen = posted_.load(std::memory_order_acquire);
        int y0, y1;
        while (Claim(seen, y0, y1)) {
            fn_(work_, y0, y1);
            done_.fetch_add(y1 - y0, std::memory_order_acq_rel);
            done_.notify_one();
        }
    }
}

void RowWorkers::AwaitAwake(uint32_t seen) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kAwakeMicros);
    for (int i = 1; posted_.load(std::memory_order_acquire) == seen && !stop_; ++i) {
        Pause();
        if (i % 256 == 0 && std::chrono::steady_clock::now() > until) return;
    }
}

} // namespace engine
