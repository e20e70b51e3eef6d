/*
 * Covers when an advert follows a passed chapter and how the game goes on after it. NeedsAd is
 * tested as a pure rule over a table of chapter ranges, while the fixture tests run IsShowAd for
 * the chapter selected in GameData. Its callback must come once in each path: at once without an
 * advert, after a delay with the local provider, or when an installed advert manager reports back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/GameData.h"
#include "src/progress/StrengthMgr.h"

namespace {

std::shared_ptr<resmgr::StrengthConfigSet> Rows(std::vector<resmgr::StrengthConfig> rows) {
    auto set = std::make_shared<resmgr::StrengthConfigSet>();
    set->dataSet = std::move(rows);
    return set;
}

// Takes the values in reading order, range end first; the config struct stores showNum and
// totalNum ahead of showCh.
resmgr::StrengthConfig Row(int showCh, int showNum, int totalNum) {
    return {showNum, totalNum, showCh, ""};
}

// One table with the chapters expected on either side. The first row whose showCh is not below the
// chapter decides, and a chapter past the last row, such as 101 after Row(100, 1, 3), gets no
// advert. Within a group of totalNum chapters the adverts fall on the last showNum: with 2 in 3,
// chapter 1 has none while 2 and 3 do.
struct PacingCase {
    const char* what;
    std::vector<resmgr::StrengthConfig> rows;
    std::vector<int> withAd;    // chapters followed by the advert
    std::vector<int> withoutAd; // chapters that are not
};

TEST(Pacing, TableDecidesWhichPassedChaptersGetTheAdvert) {
    const std::vector<PacingCase> cases = {
        {"beginners' range, then one in three",
         {Row(6, 0, 1), Row(100, 1, 3)},
         {9, 12, 15, 99},
         {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 13, 101, 5000}},
        {"a row's last chapter belongs to it", {Row(3, 1, 3), Row(10, 0, 1)}, {3}, {1, 2, 4, 10}},
        {"two in three", {Row(30, 2, 3)}, {2, 3, 5, 6}, {1, 4, 7}},
        {"showNum 0 never", {Row(50, 0, 2)}, {}, {1, 2, 3, 4, 50}},
        {"totalNum 0 never", {Row(50, 1, 0)}, {}, {1, 2, 3, 50}},
        {"empty table", {}, {}, {1, 2, 3, 9}},
    };
    for (const PacingCase& c : cases) {
        auto cfg = Rows(c.rows);
        for (int ch : c.withAd)
            EXPECT_TRUE(StrengthMgr::NeedsAd(cfg.get(), ch)) << c.what << ", chapter " << ch;
        for (int ch : c.withoutAd)
            EXPECT_FALSE(StrengthMgr::NeedsAd(cfg.get(), ch)) << c.what << ", chapter " << ch;
    }
    EXPECT_FALSE(StrengthMgr::NeedsAd(nullptr, 3)) << "no table";
}

// The manager on a running application, the virtual clock and the shared delayed events.
struct StrengthFixture : ::testing::Test {
    StrengthFixture() {
        engine::Clock::UseVirtual(true);
        // Clock and delayed events are static state shared by the tests, so both start afresh
        // here.
        engine::Clock::Reset();
        libCommon::DelayEvent::ResetForTests();
        mgr = StrengthMgr::Instance();
        mgr->SetCfg(Rows({Row(6, 0, 1), Row(100, 1, 3)}));
        gd = GameData::Instance();
    }
    void RunMs(int ms) {
        // Advances in steps of 10 ms, given to the clock in microseconds, and updates after each
        // step so that events fire close to their time. An ms that is no multiple of 10 is rounded
        // up.
        for (int t = 0; t < ms; t += 10) {
            engine::Clock::Advance(10 * 1000);
            libCommon::DelayEvent::Update();
        }
    }
    engine::Application app;
    StrengthMgr* mgr = nullptr;
    GameData* gd = nullptr;
};

TEST_F(StrengthFixture, NoAdvertGoesOnAtOnce) {
    gd->SetSelChID(8);
    int calls = 0;
    mgr->IsShowAd([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST_F(StrengthFixture, LocalProviderAnswersAfter100Ms) {
    gd->SetSelChID(9);
    int calls = 0;
    mgr->IsShowAd([&] { ++calls; });
    RunMs(90);
    EXPECT_EQ(calls, 0) << "the advert is still showing";
    // 90 + 20 = 110 ms passes the delay of 100 ms.
    RunMs(20);
    EXPECT_EQ(calls, 1);
    RunMs(500);
    EXPECT_EQ(calls, 1) << "once only";
}

TEST_F(StrengthFixture, InstalledAdManagerShowsSlot2AndAnyResultGoesOn) {
    std::vector<int> slots;
    std::function<void(int)> pending;
    mgr->SetAdShower([&](int nId, std::function<void(int)> done) {
        slots.push_back(nId);
        // Keeps the answer back, so the test decides when the advert ends.
        pending = std::move(done);
    });
    gd->SetSelChID(12);
    int calls = 0;
    mgr->IsShowAd([&] { ++calls; });
    ASSERT_EQ(slots, std::vector<int>{2});
    EXPECT_EQ(calls, 0) << "waits for the advert's answer";
    pending(-1);
    EXPECT_EQ(calls, 1) << "a failed advert still lets the player on";
    // The installed function refers to locals of this test, and the manager outlives them.
    mgr->SetAdShower(nullptr);
}

} // namespace
