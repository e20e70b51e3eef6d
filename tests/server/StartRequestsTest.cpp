/*
 * Drives a running server over HTTP through its /Start requests and checks the replies, the
 * cookies, the request log and the stored rows. A test usually calls Init first, which gives the
 * client its cookies and player number, and then sends further requests under that number. To look
 * at stored rows, a test stops the server and opens the same database directly through
 * OpenStorage. The later tests add concurrency: a stop in the middle of traffic, and two instances
 * sharing one database. The whole suite runs once per backend.
 */
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "ServerFixture.h"
#include "server/lib/SqliteStorage.h"

namespace gamesvr::test {
namespace {

// Returns the reply body, which is the pass as the server now keeps it after merging, not an echo
// of what was sent.
std::string Pass(Client& c, int ch, const std::string& passInfo) {
    Reply r = c.Get("/Start/AddChPass?userID=" + c.U() + "&chID=" + std::to_string(ch) +
                    "&passInfo=" + Escape(passInfo));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
}

// The body is the furthest open chapter, a colon, then one pass per chapter joined by underscores:
// in "4:\x07|3__|0" chapter 1 is \x07|3, chapter 2 is empty and chapter 3 is |0.
std::string ChapterInfo(Client& c) {
    Reply r = c.Get("/Start/GetChapterInfo?userID=" + c.U());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
}

// Gives the whole header line, attributes included, of the first cookie with that name, or an
// empty string. The match is anchored at the start, so the name turning up inside another cookie's
// value does not count.
std::string SetCookieLine(const Reply& r, const std::string& name) {
    auto range = r.headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.rfind(name + "=", 0) == 0) return it->second;
    return "";
}

TEST_P(ServerTest, InitReplyCarriesTheSessionRecordAndCookies) {
    options.pageChCount = 7;
    options.hbInterval = 12;
    options.recordLog = 1;
    options.recordInfo = 1;
    options.recordError = 0;
    options.showTrace = 1;
    // The options are applied when a server starts, so they are set first and the server is
    // started again.
    StartServer();
    Client c(*server);
    Reply r = c.Init();
    ASSERT_EQ(r.status, 200) << r.body;
    auto j = nlohmann::json::parse(r.body);
    EXPECT_EQ(j["qwUserID"], c.userID());
    EXPECT_GT(c.userID(), 0);
    EXPECT_EQ(j["resUrl"], server->ResourceUrl());
    EXPECT_EQ(server->ResourceUrl(), "http://127.0.0.1:" + std::to_string(server->Port()) + "/res/");
    EXPECT_EQ(j["szUserID"], "guest-" + c.U());
    EXPECT_EQ(j["recordLog"], 1);
    EXPECT_EQ(j["recordInfo"], 1);
    EXPECT_EQ(j["recordError"], 0);
    EXPECT_EQ(j["showTrace"], 1);
    EXPECT_EQ(j["hbInterval"], 12);
    EXPECT_EQ(j["lastExitTime"], 0);
    EXPECT_EQ(j["curChID"], 1);
    EXPECT_EQ(j["szInfo"], "");
    EXPECT_EQ(j["nPageChCount"], 7);

    std::string session = SetCookieLine(r, "bpsession");
    EXPECT_TRUE(session.find("; Path=/; HttpOnly") != std::string::npos) << session;
    // The server is reached over plain http, where a cookie marked Secure would not be sent back.
    EXPECT_EQ(session.find("Secure"), std::string::npos);
    EXPECT_EQ(c.cookies["bpsession"].size(), 32u);
    std::string device = SetCookieLine(r, "bpdevice");
    // Max-Age is in seconds: 315360000 is 3650 days. The session cookie above goes straight from
    // Path to HttpOnly and so has no lifetime of its own.
    EXPECT_TRUE(device.find("Path=/; Max-Age=315360000; HttpOnly") != std::string::npos) << device;
    EXPECT_EQ(c.cookies["bpdevice"].size(), 32u);
    EXPECT_NE(c.cookies["bpdevice"], c.cookies["bpsession"]);

    // Shows that the cookies just received are enough for a request that needs a session.
    EXPECT_EQ(c.Get("/Start/Heartbeat?userID=" + c.U()).status, 200);
}

TEST_P(ServerTest, PassesKeepTheBestStarsTheUnionOfCoinsAndTheFurthestChapter) {
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    EXPECT_EQ(ChapterInfo(c), "1:");
    // The length is given because the text begins with a NUL byte, at which the plain constructor
    // would stop.
    const std::string zeroFirst("\0\x01|1", 4);
    struct Step {
        int ch;
        std::string sent, kept, info;
    };
    // The steps build on one another and must stay in this order. In the second, coins 0x05 and
    // 0x02 join to 0x07 while stars stay at the larger of 2 and 1. In the seventh, 0x80 joins the
    // two bytes 0x00 0x01 to 0x80 0x01, so the longer coin string sets the length.
    const Step steps[] = {
        {1, "\x05|2", "\x05|2", "2:\x05|2"},
        {1, "\x02|1", "\x07|2", "2:\x07|2"},              // worse replay: best stars, coins joined
        {3, "|0", "|0", std::string("4:\x07|2__|0")},     // a skipped chapter; chapter 2 never passed
        {1, "|3", "\x07|3", std::string("4:\x07|3__|0")}, // replaying an early chapter keeps chapter 4 open
        {1, "\x01|1", "\x07|3", std::string("4:\x07|3__|0")}, // a replay that improves nothing
        {2, zeroFirst, zeroFirst, "4:\x07|3_" + zeroFirst + "_|0"}, // an empty group before a set one
        {2, "\x80|0", "\x80\x01|1", "4:\x07|3_\x80\x01|1_|0"},
        {3, "|||1", "|||1", "4:\x07|3_\x80\x01|1_|||1"}, // coin bytes may be '|' themselves
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("chapter " + std::to_string(s.ch));
        EXPECT_EQ(Pass(c, s.ch, s.sent), s.kept);
        EXPECT_EQ(ChapterInfo(c), s.info);
    }
}

TEST_P(ServerTest, BadRequestsAnswer400AndChangeNothing) {
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    // Gives the player something to lose: the chapter info after the loop must still show exactly
    // this pass.
    Pass(c, 1, "\x01|1");
    const std::string u = "userID=" + c.U();
    const std::string longMsg(4097, 'a');
    // %7C is the bar, so %7C1 means no coins and one star, a valid value that leaves the chapter
    // number as the only fault in the first cases. Further down, a coin string ending in a zero
    // byte is refused, although a zero byte before a set one is accepted elsewhere in these tests.
    // The last case nests 40 arrays in the profile.
    const std::string cases[] = {
        "/Start/AddChPass?" + u + "&chID=0&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=1001&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=-1&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=1.5&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=0x2&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=%202&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=99999999999999999999999&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&passInfo=%7C1",
        "/Start/AddChPass?" + u + "&chID=2",
        "/Start/AddChPass?" + u + "&chID=2&passInfo=3",
        "/Start/AddChPass?" + u + "&chID=2&passInfo=%7C4",
        "/Start/AddChPass?" + u + "&chID=2&passInfo=%7C",
        "/Start/AddChPass?" + u + "&chID=2&passInfo=%7C33",
        "/Start/AddChPass?" + u + "&chID=2&passInfo=%01%00%7C1", // an empty last coin group
        "/Start/AddChPass?" + u + "&chID=2&passInfo=" + Escape(std::string(33, '\x01') + "|1"),
        "/Start/AddChPass?" + u + "&chID=2&chID=3&passInfo=%7C1", // repeated name
        "/Start/AddChPass?" + u + "&chID=2&passInfo=%G1%7C1",     // broken escape
        "/Start/AddChPass?userID=abc&chID=2&passInfo=%7C1",
        "/Start/AddChPass?chID=2&passInfo=%7C1",
        "/Start/AddChCount?" + u + "&chID=0",
        "/Start/AddChCount?" + u,
        "/Start/Log?" + u + "&nType=0&Msg=a&pm=",
        "/Start/Log?" + u + "&nType=4&Msg=a&pm=",
        "/Start/Log?" + u + "&nType=1&Msg=%FF%FE&pm=", // not UTF-8
        "/Start/Log?" + u + "&nType=1&Msg=a%00b&pm=",  // NUL
        "/Start/Log?" + u + "&nType=1&Msg=" + longMsg + "&pm=",
        "/Start/Log?" + u + "&nType=1&Msg=a",
        "/Start/AddAdRecord?szSoltID=&nType=1",
        "/Start/AddAdRecord?szSoltID=s1&nType=4",
        "/Start/AddAdRecord?nType=1",
        "/Start/Init?tk=",
        "/Start/Init?tk=&pf=not%20json",
        "/Start/Init?tk=&pf=%5B1%5D",
        "/Start/Init?tk=not%20json&pf=",
        "/Start/Init?tk=%7B%22accessToken%22%3A5%7D&pf=",
        "/Start/Init?tk=&pf=" + std::string(40, '[') + std::string(40, ']'),
    };
    for (const std::string& target : cases) {
        Reply r = c.Get(target);
        EXPECT_EQ(r.status, 400) << target << " -> " << r.body;
    }
    EXPECT_EQ(ChapterInfo(c), "2:\x01|1");
    // Stopping first means that no request is still being handled when the tables are read.
    server->Stop();
    auto store = OpenStorage();
    ASSERT_TRUE(store);
    std::vector<LogEntry> logs;
    std::vector<AdEntry> ads;
    // Starts at -1, so the 0 expected below must have been written by ChapterCount.
    std::int64_t count = -1;
    ASSERT_TRUE(store->Logs(c.userID(), logs) && store->AdRecords(c.userID(), ads) &&
                store->ChapterCount(c.userID(), 1, count));
    EXPECT_TRUE(logs.empty());
    EXPECT_TRUE(ads.empty());
    EXPECT_EQ(count, 0);
}

TEST_P(ServerTest, SessionsRefuseRequestsWithoutTheirCookieOrForAnotherPlayer) {
    Client a(*server), b(*server);
    ASSERT_EQ(a.Init().status, 200);
    ASSERT_EQ(b.Init().status, 200);
    ASSERT_NE(a.userID(), b.userID());
    Pass(a, 1, "\x01|2");
    // The letter A after userID= stands for the first player's number, which is known only at run
    // time and is put in by the loop.
    const std::string targets[] = {
        "/Start/Heartbeat?userID=A",         "/Start/Log?userID=A&nType=1&Msg=x&pm=",
        "/Start/GetChapterInfo?userID=A",    "/Start/AddChPass?userID=A&chID=1&passInfo=%FF%7C3",
        "/Start/AddChCount?userID=A&chID=1", "/Start/UserExit?userID=A",
    };
    Client stranger(*server);
    Client forged(*server);
    // As long as a real session cookie, but not one the server gave out.
    forged.cookies["bpsession"] = std::string(32, 'a');
    for (std::string t : targets) {
        // Finds the first "=A", which is the userID value in all six targets, and replaces only
        // the letter.
        t.replace(t.find("=A") + 1, 1, a.U());
        EXPECT_EQ(stranger.Get(t).status, 401) << t;
        EXPECT_EQ(forged.Get(t).status, 401) << t;
        // The second player's session is valid but belongs to someone else, hence 403; without a
        // valid session the answer is 401.
        EXPECT_EQ(b.Get(t).status, 403) << t;
    }
    // This request carries no userID, so the session alone has to tell whose record it is.
    EXPECT_EQ(stranger.Get("/Start/AddAdRecord?szSoltID=1&nType=1").status, 401);
    EXPECT_EQ(ChapterInfo(a), "2:\x01|2");
    auto init = nlohmann::json::parse(a.Init().body);
    // The refused UserExit requests must not have set an exit time.
    EXPECT_EQ(init["lastExitTime"], 0);

    // an idle session lapses; Init opens a new one for the same player
    *clock += options.sessionIdleSec + 1;
    // The clock is now one second past the idle limit, so the cookie that worked a moment ago is
    // refused.
    EXPECT_EQ(a.Get("/Start/GetChapterInfo?userID=" + a.U()).status, 401);
    // Init overwrites the client's number, so the old one is saved for the comparison.
    int before = a.userID();
    ASSERT_EQ(a.Init().status, 200);
    EXPECT_EQ(a.userID(), before);
    EXPECT_EQ(ChapterInfo(a), "2:\x01|2");
}

TEST_P(ServerTest, TheDeviceCookieKeepsAnAnonymousPlayer) {
    Client first(*server);
    ASSERT_EQ(first.Init().status, 200);
    Pass(first, 1, "|3");
    Client again(*server);
    // Only the device cookie is carried over, so the player is recognised without any session.
    again.cookies["bpdevice"] = first.cookies["bpdevice"];
    ASSERT_EQ(again.Init().status, 200);
    EXPECT_EQ(again.userID(), first.userID());
    EXPECT_EQ(ChapterInfo(again), "2:|3");

    Client other(*server);
    ASSERT_EQ(other.Init().status, 200);
    EXPECT_NE(other.userID(), first.userID());
    EXPECT_EQ(ChapterInfo(other), "1:");

    // the same device after a restart of the server, on the same database
    StartServer();
    // A client copies the port when it is built, and a restarted server may listen on another one,
    // so a new client is needed.
    Client restarted(*server);
    restarted.cookies["bpdevice"] = first.cookies["bpdevice"];
    ASSERT_EQ(restarted.Init().status, 200);
    EXPECT_EQ(restarted.userID(), first.userID());

    // With anonymous play off, a known device cookie is no longer enough: Init answers 401 and
    // hands out no session.
    options.allowAnonymous = false;
    StartServer();
    Client refused(*server);
    refused.cookies["bpdevice"] = first.cookies["bpdevice"];
    EXPECT_EQ(refused.Init().status, 401);
    EXPECT_EQ(refused.cookies.count("bpsession"), 0u);
}

TEST_P(ServerTest, TextsAreStoredAndReturnedExactly) {
    // Quotes, percent signs, URL separators, SQL text, multi-byte characters and line breaks would
    // each change on the way if an escaping step were missing or done twice.
    const std::string texts[] = {
        "say \"hi\" & 'bye'", "100% + 50%25 = ?a=b#c", "'); DROP TABLE logs; --",
        "中文测试：过关！",   "tab\there\nnew line",
    };
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    for (const std::string& t : texts) {
        EXPECT_EQ(
            c.Get("/Start/Log?userID=" + c.U() + "&nType=2&Msg=" + Escape(t) + "&pm=" + Escape(t + "|1"))
                .status,
            200);
        EXPECT_EQ(c.Get("/Start/AddAdRecord?szSoltID=" + Escape(t) + "&nType=3").status, 200);
        // A second client with the same cookies is the same player. Its Init may change its own
        // cookies, while c goes on with its old ones in the next round, so a further Init must not
        // end the earlier session.
        Client profiled(*server);
        profiled.cookies = c.cookies;
        nlohmann::json pf = {{"openID", "x"}, {"nickName", t}, {"avatar", ""}};
        Reply r = profiled.Init("", pf.dump());
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(nlohmann::json::parse(r.body)["szInfo"], t);
    }
    server->Stop();
    auto store = OpenStorage();
    ASSERT_TRUE(store);
    std::vector<LogEntry> logs;
    std::vector<AdEntry> ads;
    ASSERT_TRUE(store->Logs(c.userID(), logs));
    ASSERT_TRUE(store->AdRecords(c.userID(), ads));
    // The sizes are asserted before the loop because it indexes both lists by the position of the
    // text; the rows must come back in the order they were sent.
    ASSERT_EQ(logs.size(), std::size(texts));
    ASSERT_EQ(ads.size(), std::size(texts));
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(logs[i].nType, 2);
        EXPECT_EQ(logs[i].msg, texts[i]);
        EXPECT_EQ(logs[i].pm, texts[i] + "|1");
        EXPECT_EQ(ads[i].slotID, texts[i]);
        EXPECT_EQ(ads[i].nType, 3);
    }
}

TEST_P(ServerTest, LogsAreBoundedPerPlayer) {
    options.maxLogsPerPlayer = 3;
    StartServer();
    Client a(*server), b(*server);
    ASSERT_EQ(a.Init().status, 200);
    ASSERT_EQ(b.Init().status, 200);
    // Sent before the other player's five messages, so it would be the first to go if the limit
    // were shared.
    EXPECT_EQ(b.Get("/Start/Log?userID=" + b.U() + "&nType=3&Msg=b&pm=").status, 200);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(a.Get("/Start/Log?userID=" + a.U() + "&nType=1&Msg=m" + std::to_string(i) + "&pm=").status,
                  200);
    server->Stop();
    auto store = OpenStorage();
    ASSERT_TRUE(store);
    std::vector<LogEntry> logs;
    ASSERT_TRUE(store->Logs(a.userID(), logs));
    // Of m1 to m5 the two oldest are dropped, and the rest are listed oldest first.
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_EQ(logs[0].msg, "m3");
    EXPECT_EQ(logs[2].msg, "m5");
    ASSERT_TRUE(store->Logs(b.userID(), logs));
    EXPECT_EQ(logs.size(), 1u);
}

TEST_P(ServerTest, CountsExitAndAdvertsReachTheNextInit) {
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    const std::string u = "userID=" + c.U();
    EXPECT_EQ(c.Get("/Start/AddChCount?" + u + "&chID=1").status, 200);
    // Passing chapter 1 opens chapter 2, so the counts for chapter 2 that follow are for an open
    // chapter.
    Pass(c, 1, "|1");
    EXPECT_EQ(c.Get("/Start/AddChCount?" + u + "&chID=2").status, 200);
    EXPECT_EQ(c.Get("/Start/AddChCount?" + u + "&chID=2").status, 200);
    // Type 0 is valid for an advert record, though a log entry of type 0 is refused.
    EXPECT_EQ(c.Get("/Start/AddAdRecord?szSoltID=945&nType=0").status, 200);
    *clock += 100;
    EXPECT_EQ(c.Get("/Start/UserExit?" + u).status, 200);
    auto j = nlohmann::json::parse(c.Init().body);
    // Chapter 2 is the one counted last, and it is open.
    EXPECT_EQ(j["curChID"], 2);
    // The exit is stamped with the fixture's clock, which has not moved since, so the values must
    // be equal and not merely close.
    EXPECT_EQ(j["lastExitTime"], clock->load());
    // a chapter played beyond the open ones (a lost pass) does not become the selection
    EXPECT_EQ(c.Get("/Start/AddChCount?" + u + "&chID=9").status, 200);
    EXPECT_EQ(nlohmann::json::parse(c.Init().body)["curChID"], 2);
    server->Stop();
    auto store = OpenStorage();
    ASSERT_TRUE(store);
    std::int64_t count = 0;
    ASSERT_TRUE(store->ChapterCount(c.userID(), 2, count));
    EXPECT_EQ(count, 2);
    std::vector<AdEntry> ads;
    ASSERT_TRUE(store->AdRecords(c.userID(), ads));
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].slotID, "945");
    EXPECT_EQ(ads[0].nType, 0);
}

TEST_P(ServerTest, TheRequestLogHasOneLinePerRequestWithoutQueryValues) {
    Client c(*server);
    // A long run of one letter makes any leak easy to find: the search below for eight of them
    // would also catch a shortened copy.
    const std::string secret = "{\"accessToken\":\"" + std::string(64, 'f') + "\"}";
    EXPECT_EQ(c.Init(secret, "").status, 401);
    ASSERT_EQ(c.Init().status, 200);
    EXPECT_EQ(c.Get("/nowhere?x=1").status, 404);
    // The log is read only after the stop, when all three requests are done with.
    server->Stop();
    std::ifstream in(options.logFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string log = text.str();
    EXPECT_EQ(log.find("ffffffff"), std::string::npos) << log;
    EXPECT_EQ(log.find("tk="), std::string::npos) << log;
    EXPECT_NE(log.find("GET /Start/Init 401 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /Start/Init 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /nowhere 404 "), std::string::npos) << log;
    // Three requests were sent, so there must be three line ends, with no extra line for the
    // refused or the unknown one.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_P(ServerTest, StopFinishesInFlightPassesAndEveryAnsweredOneIsStored) {
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    constexpr int kThreads = 6, kPerThread = 40;
    std::vector<std::vector<int>> answered(kThreads);
    std::atomic<int> answeredCount{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread uses a copy of its own, since a client changes its cookies as it
            // receives them.
            Client mine = c;
            for (int i = 0; i < kPerThread; ++i) {
                // Gives every request a chapter of its own from 1 to 240; thread 2 in round 4
                // sends 85.
                int ch = t * kPerThread + i + 1;
                Reply r = mine.Get("/Start/AddChPass?userID=" + c.U() + "&chID=" + std::to_string(ch) +
                                   "&passInfo=%03%7C2");
                // Status 0 is a Reply that was not filled in, meaning no answer came, which is
                // expected once the server stops. Any other status except 200 is a failure.
                if (r.status == 200) {
                    answered[t].push_back(ch);
                    ++answeredCount;
                } else if (r.status != 0)
                    ADD_FAILURE() << r.status;
            }
        });
    // stop while the clients are sending
    while (answeredCount < 20)
        std::this_thread::yield();
    server->Stop();
    for (auto& t : threads)
        t.join();
    auto store = OpenStorage();
    ASSERT_TRUE(store);
    Progress progress;
    ASSERT_TRUE(store->LoadProgress(c.userID(), progress));
    std::set<int> stored;
    for (auto& p : progress.passes) {
        stored.insert(p.chID);
        EXPECT_EQ(p.coins, "\x03");
        EXPECT_EQ(p.stars, 2);
    }
    // A pass of chapter n opens n + 1, so an answered pass of 85 requires at least 86.
    int furthest = 1;
    for (auto& a : answered)
        for (int ch : a) {
            EXPECT_TRUE(stored.count(ch)) << ch;
            furthest = std::max(furthest, ch + 1);
        }
    // At least, not equal: a pass may have been stored although its answer did not reach the
    // client.
    EXPECT_GE(progress.furthestCh, furthest);
}

TEST_P(ServerTest, TwoInstancesOnOneDatabaseAreOneServerAndLoseNoPass) {
    auto second = SecondInstance();
    ASSERT_TRUE(second);
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    // the session opened on one instance is good on the other
    Client other = c.On(*second);
    EXPECT_EQ(other.Get("/Start/GetChapterInfo?userID=" + c.U()).status, 200);

    // every thread owns one coin of chapter 1 and alternates instances; the union must survive
    constexpr int kThreads = 8, kRounds = 10;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Index 0 talks to the first instance and index 1 to the second, with the same cookies
            // and player number.
            Client mine[2] = {c, c.On(*second)};
            for (int i = 0; i < kRounds; ++i) {
                // Thread t owns bit t, so the eight threads together fill one byte: 1 + 2 + 4 and
                // so on up to 128 is 0xff.
                std::string coin(1, static_cast<char>(1 << t));
                int stars = (t + i) % 4;
                // Even rounds go to the shared chapter 1, odd rounds to the thread's own chapter,
                // 2 to 9. In even rounds (t + i) % 2 equals t % 2, so half of the coins of chapter
                // 1 come in through each instance and have to be merged in the database.
                int ch = i % 2 == 0 ? 1 : 2 + t;
                Reply r =
                    mine[(t + i) % 2].Get("/Start/AddChPass?userID=" + c.U() + "&chID=" + std::to_string(ch) +
                                          "&passInfo=" + Escape(coin + "|" + std::to_string(stars)));
                if (r.status != 200) ++failures;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    std::string info = ChapterInfo(other);
    // Three bytes are enough for chapter 1: one coin byte, the bar and one digit for the stars.
    std::string first = info.substr(info.find(':') + 1, 3);
    // The highest chapter passed is 9, which opens 10, the same as 2 + 8.
    EXPECT_EQ(info.substr(0, info.find(':')), std::to_string(2 + kThreads));
    EXPECT_EQ(first, "\xff|3");
    second->Stop();
}

TEST_P(ServerTest, APassBetterOnlyThanWhatThisInstanceSawIsMergedWithWhatTheOtherStored) {
    auto second = SecondInstance();
    ASSERT_TRUE(second);
    Client c(*server);
    ASSERT_EQ(c.Init().status, 200);
    Client other = c.On(*second);
    EXPECT_EQ(Pass(c, 1, "\x01|1"), "\x01|1");
    // The second instance has not handled a pass of this player before, yet its answer has to
    // include the coin stored through the first: 0x01 and 0x02 give 0x03, with the better 3 stars.
    EXPECT_EQ(Pass(other, 1, "\x02|3"), "\x03|3");
    // new to the first instance, old to the database: nothing the other stored is lost
    EXPECT_EQ(Pass(c, 1, "\x04|2"), "\x07|3");
    // The reverse case: coin 0x04 is new to this instance but already stored through the first, so
    // the answer is the full 0x07.
    EXPECT_EQ(Pass(other, 1, "\x04|1"), "\x07|3");
    EXPECT_EQ(ChapterInfo(c), "2:\x07|3");
    EXPECT_EQ(ChapterInfo(other), "2:\x07|3");
    second->Stop();
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
} // namespace gamesvr::test
