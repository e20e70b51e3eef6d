/*
 * Checks the engine's event log inside the test process, without starting the game. The fixture
 * points the log at a file in its own folder and collects logged errors through a sink, so each
 * test can compare what was written with what was complained about. Lines reads the file back as
 * parsed events, Text as raw bytes. The log and the sink are global state, so TearDown has to undo
 * both before the next test.
 */
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::UseVirtual(true);
        // The sink captures this fixture, so it must not outlive it; the one it replaces is kept
        // for TearDown to put back.
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& m) {
            if (level == engine::LogLevel::Error) errors.push_back(m);
        });
    }
    void TearDown() override {
        // Closed while the sink is still in place, and before the fixture's folder is removed.
        engine::EventLog::Close();
        engine::Log::SetSink(previous);
    }
    std::vector<nlohmann::json> Lines() {
        std::string problems;
        auto lines = ReadEvents(file, problems);
        // ReadEvents names each line that is not a JSON object, so every call also checks the
        // file's format.
        EXPECT_EQ(problems, "");
        return lines;
    }
    std::string Text() {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    RunDir dir;
    // Built from dir, which therefore has to be declared before it.
    fs::path file = dir.path() / "events.jsonl";
    std::vector<std::string> errors;
    engine::Log::Sink previous;
};

TEST_F(EventLogTest, EachEventIsOneFlushedLineWithItsFrameFirst) {
    engine::Application app;
    ASSERT_TRUE(engine::EventLog::Open(file.string()));
    EXPECT_TRUE(engine::EventLog::IsOpen());
    EXPECT_EQ(engine::EventLog::Path(), file.string());
    app.Frame();
    app.Frame();
    // ordered_json keeps the order of insertion, which the comparison of raw text below relies on;
    // plain json would sort the keys.
    nlohmann::ordered_json fields;
    fields["chapter"] = 3;
    fields["note"] = "过关!";
    ASSERT_TRUE(engine::EventLog::Write("won", fields));
    // Read while the log is still open: nothing waits in a buffer.
    EXPECT_EQ(Text(), "{\"frame\":2,\"event\":\"won\",\"chapter\":3,\"note\":\"过关!\"}\n");
    app.Frame();
    engine::EventLog::Write("scene loaded");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], (nlohmann::json{{"frame", 3}, {"event", "scene loaded"}}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventLogTest, ReservedAndMalformedFieldsAreDroppedWithAnError) {
    ASSERT_TRUE(engine::EventLog::Open(file.string()));
    nlohmann::ordered_json reserved;
    reserved["event"] = "other";
    reserved["frame"] = 99;
    reserved["kept"] = true;
    engine::EventLog::Write("lost", reserved);
    // An array has no field names, so the line is expected with frame and event alone: size 2.
    engine::EventLog::Write("odd", nlohmann::ordered_json::array({1, 2}));
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "lost");
    EXPECT_NE(lines[0]["frame"], 99);
    EXPECT_EQ(lines[0]["kept"], true);
    EXPECT_EQ(lines[1].size(), 2u) << lines[1].dump();
    // One error for each of the two reserved names and one for the array.
    EXPECT_EQ(errors.size(), 3u);
}

TEST_F(EventLogTest, NothingIsWrittenWhileClosedAndOpeningAgainStartsAfresh) {
    EXPECT_TRUE(engine::EventLog::Write("before")); // no log: quietly nothing
    ASSERT_TRUE(engine::EventLog::Open(file.string()));
    engine::EventLog::Write("first");
    engine::EventLog::Close();
    EXPECT_FALSE(engine::EventLog::IsOpen());
    engine::EventLog::Write("after close");
    ASSERT_EQ(Lines().size(), 1u);

    // The same path again: had the file been appended to, "first" would still be there and the
    // count would be 2.
    ASSERT_TRUE(engine::EventLog::Open(file.string()));
    engine::EventLog::Write("second");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "second");
    EXPECT_TRUE(errors.empty());
}

TEST_F(EventLogTest, AFileThatCannotBeMadeIsReportedAndLeavesTheLogClosed) {
    ASSERT_TRUE(engine::EventLog::Open(file.string()));
    // Tried while the first log is open: the failed call must also leave that one closed.
    EXPECT_FALSE(engine::EventLog::Open((dir.path() / "no-such-folder" / "e.jsonl").string()));
    EXPECT_FALSE(engine::EventLog::IsOpen());
    EXPECT_FALSE(engine::EventLog::Open(""));
    // One error for each refused call, none for the open that worked.
    EXPECT_EQ(errors.size(), 2u);
}

} // namespace
} // namespace playtest
