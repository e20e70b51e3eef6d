#pragma once
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace engine {

// Work over the rows of a picture shared with helper threads that live for the whole run (one a
// core besides the caller's, at most kMaxHelpers). Rows are handed out a band at a time to
// whichever thread asks first, so the caller never waits for a helper that is not running; each
// row is computed the same by any of them, so the picture does not depend on the split.
class RowWorkers {
public:
    // Work of fewer pixels than this stays on the caller's thread: waking the helpers would cost more.
    static constexpr int64_t kMinPixels = 256 * 1024;
    static constexpr int kBandRows = 32;
    static constexpr int kMaxRows = 0xffff; // taller work stays on one thread
    static constexpr int kMaxHelpers = 3;
    static constexpr int kAwakeMicros = 2000; // how long the first helper waits awake for a job

    // Calls work(y0, y1) over disjoint bands covering [0, rows), each band once, and returns when
    // all are done. `pixels` is the whole work's size, for the threshold above.
    template <class F>
    static void Run(int rows, int64_t pixels, const F& work) {
        const bool shared = rows > kBandRows && rows <= kMaxRows && pixels >= kMinPixels && Instance().helped() &&
                            Instance().Split(rows, &Call<F>, &work);
        if (!shared && rows > 0) work(0, rows);
    }
    // Tests and benchmarks compare one thread with two; false keeps every row on the caller's.
    static void SetHelped(bool on);

private:
    using Fn = void (*)(const void*, int, int);
    template <class F>
    static void Call(const void* f, int y0, int y1) {
        (*static_cast<const F*>(f))(y0, y1);
    }

    RowWorkers();
    ~RowWorkers();
    static RowWorkers& Instance();
    bool helped() const { return helped_.load(std::memory_order_relaxed); }
    // False, with nothing done, while another thread's work holds the helpers.
    bool Split(int rows, Fn fn, const void* work);
    // Takes the next band of job `job`; false when that job has none left (or is over).
    bool Claim(uint32_t job, int& y0, int& y1);
    static uint64_t Word(uint32_t job, int row, int rows) {
        return static_cast<uint64_t>(job) << 32 | static_cast<uint64_t>(row) << 16 | static_cast<uint64_t>(rows);
    }
    void Help(bool first);
    // Returns once a job after `seen` is posted, or the time awake is over.
    void AwaitAwake(uint32_t seen) const;

    std::vector<std::thread> helpers_;
    std::atomic<bool> helped_{false}, stop_{false}, busy_{false};
    std::atomic<uint32_t> posted_{0};  // the latest job, woken on
    // job << 32 | the next band's first row << 16 | the job's rows: one word, so that a band is
    // only ever taken from the job it belongs to.
    std::atomic<uint64_t> next_{0};
    std::atomic<int> done_{0}; // rows finished in the current job
    Fn fn_ = nullptr;
    const void* work_ = nullptr;
};

} // namespace engine
