/*
 * Logs a minimal client on to a local test server and checks what the session then does: the
 * record read from the Init reply, heartbeats, forwarded log messages, and error texts with the
 * token masked. A test sets the server's reply, calls Create and runs frames until a callback has
 * come. Results are read from both ends, as the client's log and event records and as the requests
 * the server received. Requests run side by side, so where several are out the tests call Settle
 * first and do not rely on arrival order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "src/libCommon/CommTrace.h"
#include "src/net/DefaultNetwork.h"
#include "tests/support/NetRun.h"
#include "tests/support/WireServer.h"

using libCommon::CommTrace;
using nlohmann::json;

namespace {

// The smallest client: the base record, and a note of when its hook ran.
class PlainClient : public DefaultNetwork<PlainClient> {
public:
    BP_TYPE_NAME("PlainClient")
    std::vector<std::string> order;
    using DefaultNetwork<PlainClient>::Get;

protected:
    // Appends instead of setting a flag, so a hook that ran twice would show as a second entry.
    void OnCreate() override { order.push_back("OnCreate"); }
};

// Texts that break naive query building, SQL and JSON quoting.
const std::string kAwkward = "say \"hi\" & 100% 'x' = y; DROP TABLE t;-- #a+b 中文";

// The client comes from Instance() and is held as a plain pointer, not owned here. A test that
// destroys its game object must fetch Instance() again before using the pointer.
class BaseHttpTest : public NetRun {
protected:
    BaseHttpTest() {
        // EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(server.Start());
        client = PlainClient::Instance();
    }

    // Logs on and runs frames until the reply has been handled; answers whether onOK came.
    bool LogOn(const std::string& tk = "", const std::string& pf = "") {
        bool ok = false;
        // An error is recorded as a test failure but leaves ok false, so callers wrap LogOn in
        // ASSERT_TRUE to stop there.
        client->Create(
            server.Base(), tk, pf, [&](const baseSvrInfo&) { ok = true; },
            [&](const std::string& e) { ADD_FAILURE() << e; });
        FramesUntil([&] { return ok; });
        return ok;
    }
    // Must come before Create. Tests that skip it log on with the reply the server gives by
    // itself.
    void InitReply(json reply) { server.SetReply("Start/Init", reply.dump()); }

    WireServer server;
    PlainClient* client = nullptr;
};

TEST_F(BaseHttpTest, LogsOnWithTokenAndProfileAndKeepsTheRecord) {
    InitReply({{"qwUserID", 41},
               {"resUrl", "http://res.example/"},
               {"szUserID", "u-41"},
               {"recordLog", 1},
               {"recordInfo", 0},
               {"recordError", 1},
               {"showTrace", 2},
               {"hbInterval", 30},
               {"curChID", 5}, // not a base field: ignored here
               {"unknown", {1, 2}}});
    // Each special character would do harm if sent raw: & would end the value, # would start a
    // fragment, and + or %20 could be decoded to a space.
    const std::string tk = json{{"accessToken", "ab&c=d#e+f%20"}}.dump();
    const std::string pf = json{{"nickName", kAwkward}}.dump();
    std::vector<std::string> order;
    client->Create(
        server.Base(), tk, pf,
        [&](const baseSvrInfo& info) {
            order.push_back("onOK " + std::to_string(info.qwUserID));
            EXPECT_TRUE(client->order.empty()) << "OnCreate comes after onOK";
        },
        [&](const std::string& e) { ADD_FAILURE() << e; });
    EXPECT_EQ(client->Svrinfo(), nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !order.empty(); }));

    auto init = server.Received("Start/Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].Param("tk"), tk) << "values arrive exactly as given";
    EXPECT_EQ(init[0].Param("pf"), pf);
    EXPECT_EQ(order, std::vector<std::string>{"onOK 41"});
    EXPECT_EQ(client->order, std::vector<std::string>{"OnCreate"});
    const baseSvrInfo* info = client->Svrinfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->resUrl, "http://res.example/");
    EXPECT_EQ(info->szUserID, "u-41");
    EXPECT_EQ(info->recordLog, 1);
    EXPECT_EQ(info->recordInfo, 0);
    EXPECT_EQ(info->recordError, 1);
    EXPECT_EQ(info->showTrace, 2);
    EXPECT_EQ(info->hbInterval, 30);
    EXPECT_EQ(info->lastExitTime, 0) << "a missing key keeps the default";
}

TEST_F(BaseHttpTest, HeartbeatAtOnceThenEveryIntervalOfFrameTime) {
    InitReply({{"qwUserID", 9}, {"hbInterval", 30}});
    ASSERT_TRUE(LogOn());
    // 30 s at 60 frames a second is 1800 frames, so beats fall at about 0, 1800 and 3600 after the
    // reply. The 60 spare frames take in the third, and the fourth would come only near 5400.
    Frames(2 * 1800 + 60);
    auto answered = Events("request answered");
    ASSERT_FALSE(answered.empty());
    // Nothing was requested before Init, so the first answer is the Init reply.
    int64_t initFrame = answered.front().frame;
    auto beats = SentFrames("Start/Heartbeat");
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_EQ(beats[0], initFrame) << "the first one goes with the Init reply";
    for (size_t i = 1; i < beats.size(); ++i)
        EXPECT_NEAR(static_cast<double>(beats[i] - beats[i - 1]), 1800.0, 1.0)
            << "30 s at 60 frames a second";
    ASSERT_TRUE(Settle());
    for (const auto& r : server.Received("Start/Heartbeat"))
        EXPECT_EQ(r.Param("userID"), "9");
}

TEST_F(BaseHttpTest, AnIntervalBelowOneSecondSendsOnlyTheFirstHeartbeat) {
    for (int interval : {0, -5}) {
        SCOPED_TRACE(interval);
        // Both rounds use the same client and the sent list keeps growing, so only the increase is
        // checked: 0 to 1 for the first interval, 1 to 2 for the second.
        size_t before = SentFrames("Start/Heartbeat").size();
        InitReply({{"qwUserID", 9}, {"hbInterval", interval}});
        ASSERT_TRUE(LogOn());
        // Two seconds, long enough for a second beat to show if the interval were raised to one
        // second or a beat went out every frame.
        Frames(120);
        EXPECT_EQ(SentFrames("Start/Heartbeat").size(), before + 1);
    }
}

TEST_F(BaseHttpTest, ForwardsEachLevelByItsRecordFlag) {
    struct Case {
        int log, info, error;
        std::vector<std::string> nTypes; // of the forwarded messages, sorted
    } cases[] = {
        {0, 0, 1, {"3"}},           {1, 0, 0, {"1"}}, {0, 1, 0, {"2"}},
        {1, 1, 1, {"1", "2", "3"}}, {2, 0, -1, {}}, // only 1 switches forwarding on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.log << c.info << c.error);
        // A fresh client: a second Create would keep the old session until its reply.
        engine::Destroy(client->gameObject());
        // The frame lets the destruction take effect; asked any sooner, Instance() could still
        // answer with the old client.
        Frames(1);
        client = PlainClient::Instance();
        InitReply({{"qwUserID", 12}, {"recordLog", c.log}, {"recordInfo", c.info}, {"recordError", c.error}});
        bool ok = false;
        client->Create(
            server.Base(), "", "", [&](const baseSvrInfo&) { ok = true; }, nullptr);
        CommTrace::Error("before the reply");
        ASSERT_TRUE(FramesUntil([&] { return ok; }));
        // The server's list still holds the messages of earlier cases, so this case's own start at
        // this index.
        size_t before = server.Received("Start/Log").size();
        // Has no record flag: even with all three flags at 1, only types 1, 2 and 3 are expected.
        CommTrace::debug("debug " + kAwkward);
        CommTrace::Log("log " + kAwkward);
        CommTrace::Info("info " + kAwkward);
        CommTrace::Error("error " + kAwkward);
        ASSERT_TRUE(Settle());
        auto logs = server.Received("Start/Log");
        std::vector<std::string> nTypes;
        for (size_t i = before; i < logs.size(); ++i) {
            const auto& r = logs[i];
            nTypes.push_back(r.Param("nType"));
            // Indexed by nType, with an unused entry for 0. Type 2, for example, must carry "info
            // " plus the awkward text, which ties each number to its level.
            static const char* kNames[] = {"", "log ", "info ", "error "};
            int n = std::stoi(r.Param("nType"));
            EXPECT_EQ(r.Param("Msg"), kNames[n] + kAwkward);
            EXPECT_EQ(r.Param("pm"), "");
            EXPECT_EQ(r.Param("userID"), "12");
        }
        std::sort(nTypes.begin(), nTypes.end()); // requests run side by side
        EXPECT_EQ(nTypes, c.nTypes);
        for (const auto& r : logs)
            EXPECT_NE(r.Param("Msg"), "before the reply") << "nothing is forwarded before the session";
    }
}

TEST_F(BaseHttpTest, EchoToTheEngineLogFollowsShowDebug) {
    using L = engine::LogLevel;
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        ShowDebug(on);
        // Both rounds write the same texts, so lines left from the first would answer for the
        // second.
        log.clear();
        client->Create(server.Base(), "", "", nullptr, nullptr);
        // Before the reply: the echo alone.
        CommTrace::debug("d-line");
        CommTrace::Log("l-line");
        CommTrace::Info("i-line");
        CommTrace::Error("e-line");
        EXPECT_TRUE(Logged(L::Info, "d-line")) << "debug messages always echo";
        EXPECT_EQ(Logged(L::Info, "l-line"), on);
        EXPECT_EQ(Logged(L::Info, "i-line"), on);
        EXPECT_EQ(Logged(L::Error, "e-line"), on);
        ASSERT_TRUE(Settle());
    }
}

TEST_F(BaseHttpTest, WriteLogJoinsItsValuesAndNeedsASession) {
    // Dropped, not queued: nothing is sent now, and the map compared at the end has no entry for
    // type 2 although a session follows.
    client->WriteLog(2, "too early", {1});
    EXPECT_TRUE(SentFrames("Start/Log").empty());
    ASSERT_TRUE(LogOn());
    // Values are joined with | and not escaped, so the bar inside "a|b" looks like a separator in
    // "1|a|b|2.5|True". A bool is written with a capital, and an empty list gives an empty pm.
    client->WriteLog(5, "m", {1, std::string("a|b"), 2.5, true});
    client->WriteLog(4, "none", {});
    ASSERT_TRUE(Settle());
    std::map<std::string, std::string> pmOf; // by nType: the two run side by side
    for (const auto& r : server.Received("Start/Log"))
        pmOf[r.Param("nType")] = r.Param("pm");
    EXPECT_EQ(pmOf, (std::map<std::string, std::string>{{"5", "1|a|b|2.5|True"}, {"4", ""}}));
}

TEST_F(BaseHttpTest, AFailedRequestNamesItsUrlInBracketsWithTheTokenMasked) {
    const std::string secret = "s3cr3t-token-value";
    const std::string tk = json{{"accessToken", secret}}.dump();
    server.SetStatus("Start/Init", 404);
    std::string error;
    bool ok = false;
    client->Create(
        server.Base(), tk, "{}", [&](const baseSvrInfo&) { ok = true; },
        [&](const std::string& e) { error = e; });
    ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
    // The URL is quoted as sent, with {} encoded as %7B%7D, except that *** stands for the whole
    // token value.
    const std::string url = server.Base() + "Start/Init?tk=***&pf=%7B%7D";
    EXPECT_EQ(error, "HTTP/1.1 404 Not Found:[" + url + "]");
    EXPECT_TRUE(Logged(engine::LogLevel::Error, error));
    EXPECT_FALSE(ok);
    EXPECT_EQ(client->Svrinfo(), nullptr);
    Frames(120);
    EXPECT_TRUE(SentFrames("Start/Heartbeat").empty()) << "no session, no heartbeat";

    // Refused: the transport's reason, the same masking.
    int port = std::stoi(server.Base().substr(std::string("http://127.0.0.1:").size()));
    // Port 1, or 2 if the test server itself has port 1, so the address is never the running
    // server's.
    std::string closed = "http://127.0.0.1:" + std::to_string(port == 1 ? 2 : 1) + "/";
    error.clear();
    client->Create(closed, tk, "", nullptr, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
    EXPECT_NE(error.find(":[" + closed + "Start/Init?tk=***&pf=]"), std::string::npos) << error;

    // An address the request layer refuses outright, quoting it.
    error.clear();
    client->Create("nowhere/", tk, "", nullptr, [&](const std::string& e) { error = e; });
    ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
    // Only the URL part is matched, since the words around it are the request layer's own.
    EXPECT_NE(error.find("nowhere/Start/Init?tk=***"), std::string::npos) << error;

    // Covers all three failures above. The event records are a separate output, so they are
    // searched as well.
    EXPECT_FALSE(LoggedAnywhere(secret));
    for (const auto& e : Events("request sent"))
        EXPECT_EQ(e.fields.dump().find(secret), std::string::npos) << e.fields.dump();
}

TEST_F(BaseHttpTest, AnInitReplyThatIsNoSessionRecordFails) {
    // One reply is no JSON and one is no object; the others have a field of the wrong type or
    // range. 4294967296 is 2^32, one more than 32 bits can hold, and must fail instead of wrapping
    // to 0. Likewise 1.5 must not be cut to 1.
    const char* replies[] = {
        "not json",
        "[1, 2]",
        R"({"qwUserID": "seven"})",
        R"({"qwUserID": 4294967296})",
        R"({"hbInterval": 1.5})",
        R"({"resUrl": 3})",
    };
    for (const char* reply : replies) {
        SCOPED_TRACE(reply);
        server.SetReply("Start/Init", reply);
        std::string error;
        bool ok = false;
        client->Create(
            server.Base(), "", "", [&](const baseSvrInfo&) { ok = true; },
            [&](const std::string& e) { error = e; });
        ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(client->Svrinfo(), nullptr);
        // The mask appears even though the token is empty, so the text does not tell whether one
        // was given.
        EXPECT_NE(error.find(":[" + server.Base() + "Start/Init?tk=***&pf=]"), std::string::npos) << error;
    }
}

TEST_F(BaseHttpTest, ADerivedClientsRequestDeliversTheReplyTextOrTheDrop) {
    std::string error;
    client->Get(
        "Start/Echo?x=1", [&](const std::string&) { ADD_FAILURE() << "no server to answer"; },
        [&](const std::string& e) { error = e; });
    ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
    // Before a log-on there is no server address to put in front, so the brackets hold the path
    // just as it was passed to Get.
    EXPECT_EQ(error, "no game server:[Start/Echo?x=1]");
    EXPECT_FALSE(Logged(engine::LogLevel::Error, "Start/Echo")) << "running without a server is no error";

    ASSERT_TRUE(LogOn());
    // The reply is not JSON, which shows that Get hands over the body unparsed.
    server.SetReply("Start/Echo", kAwkward);
    std::string body;
    client->Get(
        "Start/Echo?x=1", [&](const std::string& b) { body = b; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return !body.empty(); }));
    EXPECT_EQ(body, kAwkward);
}

TEST_F(BaseHttpTest, AnswersForAClientThatHasGoneAreDropped) {
    ASSERT_TRUE(LogOn());
    bool called = false;
    client->Get(
        "Start/Echo", [&](const std::string&) { called = true; }, [&](const std::string&) { called = true; });
    // Destroyed while the request is still out. Settle then gives the answer time to come in, and
    // neither callback may run, not even the one for errors.
    engine::Destroy(client->gameObject());
    Frames(1);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(called);
    CommTrace::Error("after the client"); // its sinks hold it by reference
    EXPECT_TRUE(Settle());
}

} // namespace
