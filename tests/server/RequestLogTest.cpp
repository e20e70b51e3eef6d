/*
 * Has several threads write to one RequestLog, then reads the file back and accounts for each line
 * by its thread and number.
 */
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/lib/RequestLog.h"

namespace gamesvr::test {
namespace {

TEST(RequestLogTest, LinesFromManyThreadsAreEachWrittenWholeAndNoneIsLost) {
    TempDir dir;
    std::string path = (dir.path() / "requests.log").string();
    constexpr int kThreads = 8, kPerThread = 300;
    const std::string padding(200, 'x'); // long lines: a torn write would show
    {
        RequestLog log(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i)
                    log.Line("t" + std::to_string(t) + " n" + std::to_string(i) + " " + padding);
            });
        for (auto& t : threads)
            t.join();
        // every line is in the file once the threads that logged it have returned
        std::ifstream in(path);
        // The whole line has to match, with exactly 200 padding characters, so two lines mixed
        // together fail.
        const std::regex format(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ t(\d+) n(\d+) x{200})");
        std::set<std::pair<int, int>> seen;
        std::string line;
        int lines = 0;
        while (std::getline(in, line)) {
            ++lines;
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, format)) << line;
            seen.emplace(std::stoi(m[1]), std::stoi(m[2]));
        }
        // The count alone would miss a lost line made up for by a doubled one; the set of pairs
        // catches that.
        EXPECT_EQ(lines, kThreads * kPerThread);
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kPerThread));
    }
}

} // namespace
} // namespace gamesvr::test
