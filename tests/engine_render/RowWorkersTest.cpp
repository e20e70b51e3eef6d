// Rows shared with the helper threads: every row of every job worked once, whoever takes it, and
// small or oversized work kept on the caller's thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <memory>
#include <vector>

#include "engine/render/RowWorkers.h"

namespace {
using engine::RowWorkers;

struct Visits {
    explicit Visits(int rows) : count(std::make_unique<std::atomic<int>[]>(static_cast<size_t>(rows))), n(rows) {}
    std::unique_ptr<std::atomic<int>[]> count;
    int n;
    std::atomic<int> calls{0}, bad{0};
    std::atomic<uint32_t> sink{0};
    void Work(int y0, int y1) {
        ++calls;
        if (y0 < 0 || y1 > n || y0 >= y1) ++bad;
        for (int y = std::max(y0, 0); y < std::min(y1, n); ++y) {
            // Some work per row, so that a caller leaving before a helper's band is done shows.
            uint32_t h = static_cast<uint32_t>(y);
            for (int i = 0; i < 500; ++i)
                h = h * 2654435761u + 1;
            sink += h;
            ++count[static_cast<size_t>(y)];
        }
    }
    int Missed() const {
        int m = 0;
        for (int y = 0; y < n; ++y)
            m += count[static_cast<size_t>(y)].load() != 1;
        return m;
    }
};

TEST(RowWorkers, EveryRowOnceAndSmallWorkInOneCall) {
    struct Case {
        const char* what;
        int rows;
        int64_t pixels;
        bool oneCall;
    };
    const Case cases[] = {
        {"a screen", 1920, 1080 * 1920, false},
        {"rows not a whole number of bands", 1001, 1001 * 1080, false},
        {"one band and one row", RowWorkers::kBandRows + 1, RowWorkers::kMinPixels, false},
        {"few pixels", 1920, RowWorkers::kMinPixels - 1, true},
        {"one band", RowWorkers::kBandRows, int64_t{1} << 40, true},
        {"taller than a band number holds", RowWorkers::kMaxRows + 1, int64_t{1} << 40, true},
        {"nothing", 0, 0, true},
    };
    for (bool helped : {true, false}) {
        RowWorkers::SetHelped(helped);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (helped ? ", helped" : ", alone"));
            Visits v(c.rows);
            RowWorkers::Run(c.rows, c.pixels, [&](int y0, int y1) { v.Work(y0, y1); });
            EXPECT_EQ(v.bad.load(), 0);
            EXPECT_EQ(v.Missed(), 0);
            if (c.oneCall) {
                EXPECT_EQ(v.calls.load(), c.rows > 0 ? 1 : 0);
            }
        }
    }
    RowWorkers::SetHelped(true);
}

// Jobs back to back: a helper late for one job must take nothing of it into the next.
TEST(RowWorkers, JobsBackToBackStayApart) {
    RowWorkers::SetHelped(true);
    for (int job = 0; job < 200; ++job) {
        const int rows = 64 + (job * 37) % 700;
        Visits v(rows);
        RowWorkers::Run(rows, int64_t{1} << 30, [&](int y0, int y1) { v.Work(y0, y1); });
        ASSERT_EQ(v.bad.load(), 0) << "job " << job;
        ASSERT_EQ(v.Missed(), 0) << "job " << job;
    }
}

// Two threads with work of their own at once: one shares it with the helpers, the other does its
// rows itself; neither takes the other's.
TEST(RowWorkers, TwoCallersAtOnceEachGetTheirOwnRows) {
    RowWorkers::SetHelped(true);
    std::atomic<int> failed{0};
    auto caller = [&](int seed) {
        for (int job = 0; job < 40; ++job) {
            const int rows = 64 + (job * 53 + seed) % 500;
            Visits v(rows);
            RowWorkers::Run(rows, int64_t{1} << 30, [&](int y0, int y1) { v.Work(y0, y1); });
            if (v.bad.load() != 0 || v.Missed() != 0) ++failed;
        }
    };
    std::thread other(caller, 7);
    caller(0);
    other.join();
    EXPECT_EQ(failed.load(), 0);
}

} // namespace
