/*
 * Plays whole sessions of GameData against a running GameServer and checks what survives the trip
 * through the server and its database. The helpers turn the asynchronous calls into steps: each
 * starts a request, then runs frames until the callback has set a flag, and returns whether that
 * happened. A test logs on first, since the later requests carry the player's number from the
 * session. Results are read back either through a fresh chapter information request or straight
 * from the database file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "server/lib/GameServer.h"
#include "server/lib/StorageFactory.h"
#include "src/net/DefaultNetwork.h"
#include "src/progress/GameData.h"
#include "tests/support/NetRun.h"

namespace {

// Texts that break naive query building, SQL and JSON quoting.
const std::string kAwkward = "it's \"quoted\" & 100% = x+y #1; DROP TABLE players;-- 中文";

// A second client of the same device, to speak for someone else.
class Prober : public DefaultNetwork<Prober> {
public:
    // Prober has a singleton and a session of its own, apart from those of GameData, so a test can
    // send requests that GameData would not make.
    BP_TYPE_NAME("Prober")
    using DefaultNetwork<Prober>::Get;
};

// The game data against a real gamesvr on 127.0.0.1 with its database in a temporary folder.
class GameDataRoundTripTest : public NetRun {
protected:
    GameDataRoundTripTest() {
        gamesvr::ServerOptions o;
        o.database = dir / "game.db";
        o.allowAnonymous = true;
        o.recordLog = 1;
        o.logFile = dir / "requests.log";
        server = std::make_unique<gamesvr::GameServer>(o);
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        gd = GameData::Instance();
        std::vector<std::shared_ptr<ChapterCfg>> list;
        for (int i = 1; i <= 20; ++i) {
            auto c = std::make_shared<ChapterCfg>();
            c->id = i;
            list.push_back(c);
        }
        gd->SetChList(&list);
    }
    ~GameDataRoundTripTest() override {
        // Requests still under way are let finish while the server can answer them; only then are
        // the connections closed and the server stopped.
        Settle();
        engine::WebRequest::Shutdown(); // closes the kept connections, which Stop would wait out
        server->Stop();
    }

    bool LogOn() {
        bool ok = false;
        gd->Create(
            server->BaseUrl(), "", "", [&](const svrInfo&) { ok = true; },
            [](const std::string& e) { ADD_FAILURE() << e; });
        return FramesUntil([&] { return ok; });
    }
    bool ChInfo() {
        bool done = false;
        gd->GetChInfo([&] { done = true; });
        return FramesUntil([&] { return done; });
    }
    bool Pass(int chID, std::vector<int> coins, int stars) {
        // PassChapter reports on the selected chapter, so the selection comes first. SelectCh
        // would hold it at the furthest open chapter, and the tests pass chapter 2 before they
        // have fetched the information that shows it open.
        gd->SetSelChID(chID);
        bool done = false;
        gd->PassChapter(coins, stars, [&] { done = true; });
        return FramesUntil([&] { return done; });
    }
    std::vector<bool> CoinsOf(int chID) {
        // CoinsIsUse answers for the selected chapter, so this call moves the selection. Coin 1
        // ends up at index 0 of the result.
        gd->SetSelChID(chID);
        std::vector<bool> taken;
        for (int k = 1; k <= 10; ++k)
            taken.push_back(gd->CoinsIsUse(k));
        return taken;
    }
    // Opens a second handle on the file the running server writes to, so a test sees what was
    // stored and not what the game believes.
    std::unique_ptr<gamesvr::Storage> Database() {
        std::string error;
        auto storage = gamesvr::StorageFactory::Make(dir / "game.db", nullptr, error);
        EXPECT_TRUE(storage && storage->Open(error)) << error;
        return storage;
    }

    std::unique_ptr<gamesvr::GameServer> server;
    GameData* gd = nullptr;
};

// The expected counterpart of CoinsOf: coin k sets flag k - 1, so Taken({9}) sets index 8 of ten.
// The numbers must lie in 1 to 10, as the index is not checked.
std::vector<bool> Taken(std::initializer_list<int> coins) {
    std::vector<bool> flags(10, false);
    for (int k : coins)
        flags[static_cast<size_t>(k - 1)] = true;
    return flags;
}

TEST_F(GameDataRoundTripTest, APassIsWhatTheNextChapterInformationSaysAndAWorseReplayKeepsTheBest) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(ChInfo());
    EXPECT_EQ(gd->CurChID(), 1);

    ASSERT_TRUE(Pass(1, {1, 3}, 2));
    ASSERT_TRUE(Pass(2, {9}, 3)); // a coin part that starts with the character of code 0
    ASSERT_TRUE(ChInfo());
    EXPECT_EQ(gd->CurChID(), 3);
    EXPECT_EQ(gd->GetChXing(1), 2);
    EXPECT_EQ(CoinsOf(1), Taken({1, 3}));
    EXPECT_EQ(gd->GetChXing(2), 3);
    EXPECT_EQ(CoinsOf(2), Taken({9}));

    // Worse: fewer stars, another coin. The game shows what it sent until the server is asked again.
    ASSERT_TRUE(Pass(1, {2}, 1));
    EXPECT_EQ(gd->GetChXing(1), 1);
    // The server merges the two passes of chapter 1: the larger of 2 and 1 stars, and coins 1 and
    // 3 together with 2.
    ASSERT_TRUE(ChInfo());
    EXPECT_EQ(gd->GetChXing(1), 2) << "the best stars stay";
    EXPECT_EQ(CoinsOf(1), Taken({1, 2, 3})) << "every coin ever taken";
    EXPECT_EQ(gd->CurChID(), 3) << "a replay never closes a chapter";

    // The next run starts where this one left off.
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(ChInfo());
    EXPECT_EQ(gd->CurChID(), 3);
    EXPECT_EQ(gd->GetChXing(2), 3);
}

TEST_F(GameDataRoundTripTest, ARequestForAnotherPlayerIsRefusedAndChangesNothing) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(Pass(1, {}, 1));
    Prober* prober = Prober::Instance();
    bool ok = false;
    prober->Create(
        server->BaseUrl(), "", "", [&](const baseSvrInfo&) { ok = true; }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return ok; }));
    ASSERT_EQ(prober->Svrinfo()->qwUserID, gd->UserID()) << "the same device is the same player";

    const std::string other = std::to_string(gd->UserID() + 1);
    std::string error;
    // The passInfo claims three stars while the player's own pass had one. Had the server booked
    // it on this session's player instead of refusing it, the last check would find 3.
    prober->Get(QueryText::Format("Start/AddChPass?userID={0}&chID=1&passInfo={1}", {other, "|3"}), nullptr,
                [&](const std::string& e) { error = e; });
    ASSERT_TRUE(FramesUntil([&] { return !error.empty(); }));
    // rfind with position 0 matches only at the start of the text, so this is a "starts with"
    // test.
    EXPECT_EQ(error.rfind("HTTP/1.1 403", 0), 0u) << error;

    ASSERT_TRUE(ChInfo());
    EXPECT_EQ(gd->GetChXing(1), 1);
}

TEST_F(GameDataRoundTripTest, MessagesAndAdvertSlotsAreStoredExactly) {
    ASSERT_TRUE(LogOn());
    libCommon::CommTrace::Log(kAwkward);
    // The parameters are stored as one text joined with bars, here "a&b|50%|3"; the plain trace
    // message above is stored with an empty one.
    gd->WriteLog(2, kAwkward, {std::string("a&b"), std::string("50%"), 3});
    gd->AddAdRecord(kAwkward, 1);
    ASSERT_TRUE(Settle());

    auto db = Database();
    std::vector<gamesvr::LogEntry> logs;
    ASSERT_TRUE(db->Logs(gd->UserID(), logs));
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& l : logs)
        got.push_back({l.msg, l.pm});
    // Sorting makes the comparison independent of the order in which the two messages were stored.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
              (std::vector<std::pair<std::string, std::string>>{{kAwkward, ""}, {kAwkward, "a&b|50%|3"}}));
    std::vector<gamesvr::AdEntry> ads;
    ASSERT_TRUE(db->AdRecords(gd->UserID(), ads));
    ASSERT_EQ(ads.size(), 1u);
    EXPECT_EQ(ads[0].slotID, kAwkward);
    EXPECT_EQ(ads[0].nType, 1);
}

// Records made in one frame go one at a time, so the server stores them in the order made.
TEST_F(GameDataRoundTripTest, AdRecordsMadeTogetherAreStoredInTheirOrder) {
    ASSERT_TRUE(LogOn());
    std::vector<std::pair<std::string, int>> sent;
    // The slot repeats after 3 records and the kind after 4, so the eight pairs all differ, from
    // slot0/0 and slot1/1 to slot1/3, and any exchange of two shows.
    for (int i = 0; i < 8; ++i)
        sent.emplace_back("slot" + std::to_string(i % 3), (i * 5) % 4);
    for (const auto& [slot, kind] : sent)
        gd->AddAdRecord(slot, kind);
    auto db = Database();
    std::vector<gamesvr::AdEntry> ads;
    // Polls the database instead of counting answers. With >= a surplus record also ends the wait,
    // and the comparison below then fails on it.
    ASSERT_TRUE(FramesUntil([&] { return db->AdRecords(gd->UserID(), ads) && ads.size() >= sent.size(); }));
    std::vector<std::pair<std::string, int>> stored;
    for (const auto& a : ads)
        stored.emplace_back(a.slotID, a.nType);
    EXPECT_EQ(stored, sent);
}

} // namespace
