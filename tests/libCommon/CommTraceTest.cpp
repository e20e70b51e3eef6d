/*
 * Checks the tracing front end, which passes messages of four levels to replaceable sinks. The
 * fixture's sinks add a prefix for their level and append to one shared list, so a single
 * comparison covers text, routing and order. Problems inside tracing, such as a bad format or a
 * throwing sink, must show up in the engine log and not in the caller.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include "src/libCommon/CommTrace.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::CommTrace;
using libCommon::ObjectArray;

namespace {

class CommTraceTest : public LibCommonTest {
protected:
    // The sinks are static while these lambdas capture the fixture, so they may be called only as
    // long as the current test lives. The test without sinks relies on starting with none
    // assigned.
    void InstallAll() {
        CommTrace::OnDebug = [this](const std::string& m) { got.push_back("debug:" + m); };
        CommTrace::OnLog = [this](const std::string& m) { got.push_back("log:" + m); };
        CommTrace::OnInfo = [this](const std::string& m) { got.push_back("info:" + m); };
        CommTrace::OnError = [this](const std::string& m) { got.push_back("error:" + m); };
    }
    // Ten messages: each level plain, each level formatted, then two exceptions. The numbers
    // differ so that a message sent to the wrong level shows up in the list.
    void SayEverything() {
        CommTrace::debug("d");
        CommTrace::Log("l");
        CommTrace::Info("i");
        CommTrace::Error("e");
        CommTrace::debug("d{0}", {1});
        CommTrace::Log("l{0}", {2});
        CommTrace::Info("i{0}", {3});
        CommTrace::Error("e{0}", {4});
        CommTrace::Error(std::runtime_error("x"));
        CommTrace::Error(std::runtime_error("y"), {5});
    }
    std::vector<std::string> got;
};

TEST_F(CommTraceTest, WithoutSinksEveryLevelIsDropped) {
    EXPECT_NO_THROW(SayEverything());
    // Dropping a message is normal and must not be logged as an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(CommTraceTest, EachLevelReachesItsOwnSink) {
    InstallAll();
    SayEverything();
    EXPECT_EQ(got, (std::vector<std::string>{"debug:d", "log:l", "info:i", "error:e", "debug:d1", "log:l2",
                                             "info:i3", "error:e4", "error:x", "error:y"}));
}

TEST_F(CommTraceTest, FormattedMessage) {
    InstallAll();
    CommTrace::Log("a{0}b", {5});
    CommTrace::Error("cur ch cfg is null by {0} (id {1})", {std::string("NextCh"), 12});
    EXPECT_EQ(got, (std::vector<std::string>{"log:a5b", "error:cur ch cfg is null by NextCh (id 12)"}));
}

TEST_F(CommTraceTest, ErrorOfAFailureIsExactlyItsMessage) {
    InstallAll();
    try {
        throw std::out_of_range("index 7 out of range");
    } catch (const std::exception& err) {
        CommTrace::Error(err);
        // Arguments given along with an exception are ignored: its message is sent as it is, not
        // treated as a format.
        CommTrace::Error(err, {std::string("unused")});
    }
    EXPECT_EQ(got, (std::vector<std::string>{"error:index 7 out of range", "error:index 7 out of range"}));
}

TEST_F(CommTraceTest, MismatchedFormatSendsTheRawTextAndLogsWhy) {
    InstallAll();
    // One argument means only {0} exists, so {1} cannot be filled. The message still goes out,
    // unformatted, and the reason goes to the engine log.
    CommTrace::Info("a{1}b", {5});
    EXPECT_EQ(got, std::vector<std::string>{"info:a{1}b"});
    EXPECT_TRUE(LoggedError("a{1}b"));
}

TEST_F(CommTraceTest, LaterAssignmentReplacesASinkAndEmptyRemovesIt) {
    CommTrace::OnLog = [this](const std::string& m) { got.push_back("first:" + m); };
    CommTrace::OnLog = [this](const std::string& m) { got.push_back("second:" + m); };
    CommTrace::Log("x");
    CommTrace::OnLog = nullptr;
    CommTrace::Log("y");
    EXPECT_EQ(got, std::vector<std::string>{"second:x"});
}

TEST_F(CommTraceTest, FailingSinkDoesNotReachTheCaller) {
    // The exception ends inside the trace call, and its text is kept in the engine log.
    CommTrace::OnError = [](const std::string&) { throw std::runtime_error("server gone"); };
    EXPECT_NO_THROW(CommTrace::Error("e"));
    EXPECT_TRUE(LoggedError("server gone"));
}

TEST_F(CommTraceTest, SinkThatReplacesItselfWhileRunning) {
    // The sink is replaced while it is still running. The current message must finish in the old
    // one, and only the next message goes to the new one.
    CommTrace::OnInfo = [this](const std::string& m) {
        got.push_back("old:" + m);
        CommTrace::OnInfo = [this](const std::string& m2) { got.push_back("new:" + m2); };
    };
    CommTrace::Info("1");
    CommTrace::Info("2");
    EXPECT_EQ(got, (std::vector<std::string>{"old:1", "new:2"}));
}

} // namespace
