/*
 * Checks GameData's side of the wire format against a WireServer that returns prepared replies and
 * records the requests it receives. LogOn sets the session reply and waits for the callback, and
 * ChInfo does the same for the chapter information. The tests then compare the recorded parameters
 * with the state GameData holds before and after an answer. Failure paths are produced by giving a
 * route an HTTP error status.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/progress/GameData.h"
#include "tests/support/NetRun.h"
#include "tests/support/WireServer.h"

using nlohmann::json;

namespace {

std::string Chr(int code) {
    return std::string(1, static_cast<char>(code));
}

// The game data logged on to a server that speaks the wire format, with n chapter records.
class GameDataServerTest : public NetRun {
protected:
    GameDataServerTest() {
        EXPECT_TRUE(server.Start());
        gd = GameData::Instance();
        std::vector<std::shared_ptr<ChapterCfg>> list;
        for (int i = 1; i <= 30; ++i) {
            auto c = std::make_shared<ChapterCfg>();
            c->id = i;
            list.push_back(c);
        }
        gd->SetChList(&list);
    }

    // The default session is player 7 with chapter 3 as the current one. Tests that need a session
    // lacking some field pass their own reply.
    bool LogOn(json reply = {{"qwUserID", 7}, {"curChID", 3}, {"nPageChCount", 10}, {"hbInterval", 30}}) {
        server.SetReply("Start/Init", reply.dump());
        bool ok = false;
        gd->Create(
            server.Base(), "", "", [&](const svrInfo&) { ok = true; }, nullptr);
        return FramesUntil([&] { return ok; });
    }
    bool ChInfo(const std::string& reply) {
        server.SetReply("Start/GetChapterInfo", reply);
        bool done = false;
        gd->GetChInfo([&] { done = true; });
        // Some replies must not lead to a callback, so this waits for the traffic to settle
        // instead of for the flag; false then means that onFinish was not called.
        Settle();
        return done;
    }

    WireServer server;
    GameData* gd = nullptr;
};

TEST_F(GameDataServerTest, TheSessionSelectsTheLastChapterAfterOnOK) {
    // A page size other than the session's 5, so that the check below shows the reply was taken
    // over.
    gd->SetPageChCount(4);
    server.SetReply("Start/Init", json{{"qwUserID", 7}, {"curChID", 3}, {"nPageChCount", 5}}.dump());
    // No chapter has the number -1, so it marks that the callback has not run yet. Inside the
    // callback the selection is still 0; chapter 3 is selected only afterwards.
    int selInOnOK = -1;
    gd->Create(
        server.Base(), "", "", [&](const svrInfo&) { selInOnOK = gd->SelChID(); }, nullptr);
    ASSERT_TRUE(FramesUntil([&] { return selInOnOK != -1; }));
    EXPECT_EQ(selInOnOK, 0);
    EXPECT_EQ(gd->SelChID(), 3);
    EXPECT_EQ(gd->PageChCount(), 5);
    EXPECT_EQ(gd->UserID(), 7);

    // A session without a page size keeps the one in use.
    ASSERT_TRUE(LogOn({{"qwUserID", 7}, {"curChID", 2}}));
    EXPECT_EQ(gd->PageChCount(), 5);
    EXPECT_EQ(gd->SelChID(), 2);
}

TEST_F(GameDataServerTest, ChapterInformationIsFetchedAndParsed) {
    ASSERT_TRUE(LogOn());
    // Three records for chapters 1 to 3, the first with coin 1 taken. Chapter 4 is open but has no
    // record, so its stars read 0.
    ASSERT_TRUE(ChInfo("4:" + Chr(1) + "|3_|2_|1"));
    EXPECT_EQ(server.Received("Start/GetChapterInfo").back().Param("userID"), "7");
    EXPECT_EQ(gd->CurChID(), 4);
    EXPECT_EQ(gd->GetChXing(1), 3);
    EXPECT_EQ(gd->GetChXing(2), 2);
    EXPECT_EQ(gd->GetChXing(3), 1);
    EXPECT_EQ(gd->GetChXing(4), 0);

    // A reply that is no chapter information, or an HTTP error: no onFinish, nothing changes.
    EXPECT_FALSE(ChInfo("nonsense"));
    EXPECT_EQ(gd->CurChID(), 4);
    ShowDebug(true);
    ASSERT_TRUE(LogOn());
    server.SetStatus("Start/GetChapterInfo", 404);
    // Drops the messages of the logon, so the search below can only match the failed request.
    log.clear();
    // The body "9:" would be valid information; with status 404 it must be ignored, and the
    // furthest open chapter stays 4.
    EXPECT_FALSE(ChInfo("9:"));
    EXPECT_EQ(gd->CurChID(), 4);
    const std::string url = server.Base() + "Start/GetChapterInfo?userID=7";
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "GetChInfo:HTTP/1.1 404 Not Found:[" + url + "]"));
}

TEST_F(GameDataServerTest, APassSendsItsInformationAndIsKeptOnceAnswered) {
    ASSERT_TRUE(LogOn());
    // Opens all 30 chapters, so that SelectCh does not hold back the selection of chapters 11 to
    // 14 below.
    ASSERT_TRUE(ChInfo("30:"));
    // The coin part packs coin k as bit (k - 1) % 8 of character (k - 1) / 8. Coins 1 and 3 give 1
    // + 4 = 5, a repeated coin 2 still gives 2, and coin 9 is the lowest bit of the second
    // character, which leaves a first character of code 0. No coins give an empty part.
    struct Case {
        std::vector<int> coins;
        int stars;
        std::string passInfo;
    } cases[] = {
        {{}, 0, "|0"},
        {{2, 2}, 3, Chr(2) + "|3"},
        {{1, 3}, 2, Chr(5) + "|2"},
        {{9}, 1, Chr(0) + Chr(1) + "|1"},
    };
    int chapter = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.passInfo);
        // Each case takes a chapter without a record, so the stars before the answer are known to
        // be 0.
        gd->SelectCh(++chapter);
        bool done = false;
        gd->PassChapter(c.coins, c.stars, [&] { done = true; });
        EXPECT_EQ(gd->GetChXing(chapter), 0) << "kept only once the server has answered";
        ASSERT_TRUE(FramesUntil([&] { return done; }));
        auto sent = server.Received("Start/AddChPass").back();
        EXPECT_EQ(sent.Param("userID"), "7");
        EXPECT_EQ(sent.Param("chID"), std::to_string(chapter));
        EXPECT_EQ(sent.Param("passInfo"), c.passInfo);
        EXPECT_EQ(gd->GetChXing(chapter), c.stars);
        for (int k = 1; k <= 10; ++k) {
            bool taken = std::find(c.coins.begin(), c.coins.end(), k) != c.coins.end();
            EXPECT_EQ(gd->CoinsIsUse(k), taken) << "coin " << k;
        }
    }
}

TEST_F(GameDataServerTest, APassBelongsToTheChapterItNamedAndAFailedOneChangesNothing) {
    ASSERT_TRUE(LogOn());
    ASSERT_TRUE(ChInfo("9:|1_|2"));
    // Chapter 6 lies beyond the two records of the reply. Keeping its pass must leave chapters 3
    // to 5 reading as not passed.
    gd->SelectCh(6);
    bool done = false;
    gd->PassChapter({1}, 3, [&] { done = true; });
    ASSERT_TRUE(gd->toNextCh()); // the selection moves on before the answer
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    EXPECT_EQ(gd->GetChXing(6), 3);
    EXPECT_EQ(gd->GetChXing(7), 0);
    EXPECT_EQ(gd->GetChXing(2), 2) << "the chapters in between keep theirs";
    EXPECT_EQ(gd->GetChXing(3), 0);

    // The selection is now chapter 7; a refused pass must neither call back nor leave a star
    // there.
    server.SetStatus("Start/AddChPass", 500);
    bool called = false;
    gd->PassChapter({}, 1, [&] { called = true; });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(called);
    EXPECT_EQ(gd->GetChXing(7), 0);
}

TEST_F(GameDataServerTest, ReportsPlaysAdvertsAndTheExit) {
    ASSERT_TRUE(LogOn());
    gd->AddChCount();
    gd->AddAdRecord("slot & 1", 2);
    int exits = 0;
    gd->UserExit([&] { ++exits; });
    ASSERT_TRUE(Settle());
    auto count = server.Received("Start/AddChCount");
    ASSERT_EQ(count.size(), 1u);
    // GameData was given no chapter here: 3 comes from curChID of the session reply.
    EXPECT_EQ(count[0].params, (std::map<std::string, std::string>{{"userID", "7"}, {"chID", "3"}}))
        << "the chapter the session selected";
    auto ad = server.Received("Start/AddAdRecord");
    ASSERT_EQ(ad.size(), 1u);
    // The recorded parameters are decoded, so an ampersand left unescaped in the query would have
    // cut the slot off at "slot ".
    EXPECT_EQ(ad[0].params, (std::map<std::string, std::string>{{"szSoltID", "slot & 1"}, {"nType", "2"}}));
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(server.Received("Start/UserExit").back().Param("userID"), "7");

    // Leaving works when the server refuses it too.
    server.SetStatus("Start/UserExit", 404);
    gd->UserExit([&] { ++exits; });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(exits, 2);
}

TEST_F(GameDataServerTest, WithoutASessionOnlyTheExitAnswers) {
    int exits = 0;
    bool passed = false;
    // No Create has run in this test. The exit must still call back so that the caller can go on,
    // while the pass and the play count are dropped without a request or an error message.
    gd->UserExit([&] { ++exits; });
    gd->PassChapter({1}, 3, [&] { passed = true; });
    gd->AddChCount();
    Frames(3);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(passed);
    // Received without a route covers every request, whichever path it went to.
    EXPECT_TRUE(server.Received().empty());
    for (const auto& l : log)
        EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
}

} // namespace
