/*
 * Drives ADManager and its placements against the advertising SDK on a headless runtime. Start
 * hands the manager its app settings and slot table, and the tests follow start-up through the
 * state number: 1 while initialising, 3 when ready, 2 when the first load failed, and 0 when the
 * layer is not running. SDK answers arrive in later frames, so Frames or Seconds must run before a
 * result is checked. Placement codes, the captured log lines and the SDK's own video and banner
 * views then show what happened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/ExpressAd.h"
#include "sdk/ads/VideoAdView.h"
#include "src/ads/ADManager.h"
#include "src/ads/BannerAd.h"
#include "src/ads/BaseAd.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/GameData.h"

using adsdk::AdSdk;
using adsdk::AdSettings;
using Codes = std::vector<int>;

namespace {

// Records the slot asked for and answers 0 within the call, so a test can check the result
// straight after ShowAd without running frames.
struct LocalAd : ILocalAd {
    std::vector<int> shown;
    void ShowAd(int nId, std::function<void(int)> onFinish) override {
        shown.push_back(nId);
        onFinish(0);
    }
};

resmgr::AdTypeConfig Slot(int key, int type, bool autoload, std::string name = "", std::string param = "") {
    resmgr::AdTypeConfig s;
    s.nAdKey = key;
    s.nType = type;
    s.autoload = autoload;
    // The key is appended to a fixed prefix: key 1 gives 945000001, the id that the reward in
    // SetUp's catalogue is listed under.
    s.nSlotID = "94500000" + std::to_string(key);
    s.szName = std::move(name);
    s.szParam = std::move(param);
    return s;
}

// The manager on a headless engine with the advertising layer and the game's slot table:
// 1 rewarded "跳关", 2 full-screen, 3 banner.
struct AdFixture : ::testing::Test {
    std::unique_ptr<engine::Runtime> runtime;
    ADManager* mgr = nullptr;
    LocalAd local;
    std::vector<std::string> errors, logs;
    engine::Log::Sink previous;
    std::vector<resmgr::AdTypeConfig> slots = {Slot(1, 1, true, "跳关"), Slot(2, 2, true),
                                               Slot(3, 3, false, "", "t:15")};

    void SetUp() override {
        AdSdk::Shutdown();
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
        libCommon::DelayEvent::ResetForTests();
        std::string error;
        AdSdk::SetCatalogue(adsdk::HouseAdCatalogue::Parse(
            R"({"adverts":[{"id":"a","title":"A"},{"id":"b","title":"B"}],
                "rewards":{"945000001":{"name":"跳关","amount":1}}})",
            ".", error));
        // The rewarded tests time themselves by these two values: a skip is possible from 1 s and
        // the video ends at 2 s.
        AdSdk::Settings().videoSeconds = 2;
        AdSdk::Settings().skipAfterSeconds = 1;
        // Both hooks capture the fixture, so TearDown must clear them before it is destroyed.
        libCommon::CommTrace::OnError = [this](const std::string& m) { errors.push_back(m); };
        libCommon::CommTrace::OnLog = [this](const std::string& m) { logs.push_back(m); };
        mgr = ADManager::Instance();
        // Chapter 1 keeps the full-screen slot from loading in the background, which starts at
        // chapter 7. Tests that expect slot 2 to be empty rely on this.
        GameData::Instance()->SetSelChID(1);
    }
    void TearDown() override {
        libCommon::CommTrace::OnError = nullptr;
        libCommon::CommTrace::OnLog = nullptr;
        ADManager::SetEditorMode(false);
        runtime.reset();
        AdSdk::Shutdown();
    }

    void Start(bool* finished) {
        auto cfgs = std::make_shared<resmgr::AdConfigSet>();
        resmgr::AdConfig c;
        c.szAppID = "5001121";
        c.bMainThID = true;
        cfgs->dataSet.push_back(c);
        auto tp = std::make_shared<resmgr::AdTypeConfigSet>();
        // The table is copied here, so a test that changes slots must do it before Start or Ready.
        tp->dataSet = slots;
        tp->DoMap();
        // Only the pointer is captured, so the caller's flag has to live until start-up has
        // answered.
        mgr->Create(&local, cfgs, tp, [finished] { *finished = true; });
    }
    void Frames(int n) {
        // Each step runs a frame and then drains the SDK's worker, so an answer the worker
        // produces in this step is seen by the next frame at the earliest.
        for (int i = 0; i < n; ++i) {
            runtime->app().Frame();
            AdSdk::DrainWorker();
        }
    }
    // Counts 60 frames to the second. Adding 0.5 rounds to the nearest frame, so a product just
    // under a whole number does not lose one: 2.5 s gives 150 frames.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
    // Started, slot 3 loaded.
    void Ready() {
        bool finished = false;
        Start(&finished);
        Seconds(1);
        ASSERT_TRUE(finished);
        ASSERT_EQ(mgr->State(), 3);
    }
    bool Has(const std::vector<std::string>& lines, const std::string& text) {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

} // namespace

TEST_F(AdFixture, EditorModeHasNoAdvertisingLayer) {
    ADManager::SetEditorMode(true);
    bool finished = false;
    Start(&finished);
    EXPECT_TRUE(finished) << "at once";
    // Finished does not mean ready: in editor mode the callback runs inside Create while the state
    // stays 0. Loads then answer 0 and shows go to the local provider.
    EXPECT_EQ(mgr->State(), 0);
    Codes load, show;
    mgr->LoadAd(1, [&](int c) { load.push_back(c); });
    EXPECT_EQ(load, Codes{0});
    mgr->ShowAd(2, [&](int c) { show.push_back(c); });
    EXPECT_EQ(local.shown, std::vector<int>{2});
    EXPECT_EQ(show, Codes{0});
    EXPECT_FALSE(AdSdk::IsInitialized());
}

TEST_F(AdFixture, StartFailureEndsStartUpAndALaterCreateRetries) {
    AdSdk::Settings().initFails = true;
    bool finished = false;
    Start(&finished);
    EXPECT_EQ(mgr->State(), 1);
    EXPECT_FALSE(finished) << "the answer comes from the layer's thread, handed over in a later frame";
    Frames(3);
    EXPECT_TRUE(finished);
    EXPECT_EQ(mgr->State(), 0);
    EXPECT_TRUE(Has(errors, AdSdk::Settings().initFailMessage));
    EXPECT_TRUE(Has(logs, "DoInitEnd: False>>"));

    // The failure put the state back to 0, so the Create inside Ready initialises again. The third
    // Create finds the manager running and just calls its callback.
    AdSdk::Settings().initFails = false;
    Ready();
    EXPECT_TRUE(Has(logs, "DoInitEnd: True>>ok,th:True"));
    bool again = false;
    Start(&again);
    EXPECT_TRUE(again) << "a second Create only answers";
}

TEST_F(AdFixture, FirstLoadFailingLeavesStateTwoWithoutBackgroundLoading) {
    // One scripted outcome, used up by the start-up load of slot 3. The later request for slot 1
    // is past the end of the list and succeeds.
    AdSdk::Settings().loads = {AdSettings::Outcome::LoadError};
    bool finished = false;
    Start(&finished);
    Seconds(1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(mgr->State(), 2);
    // In state 3 a background load comes within about 2 s, so six seconds without one shows that
    // none is scheduled.
    Seconds(6);
    EXPECT_TRUE(mgr->Placement(1)->isNullHandel()) << "no background load in state 2";
    Codes load;
    mgr->LoadAd(1, [&](int c) { load.push_back(c); });
    Seconds(1);
    EXPECT_EQ(load, Codes{0}) << "loads on request still work";
}

TEST_F(AdFixture, UnknownSlotsAndKinds) {
    // Type 9 has no placement class, so start-up logs the slot and still reaches state 3. Slot 9,
    // used below, is missing from the table altogether.
    slots.push_back(Slot(7, 9, true));
    Ready();
    EXPECT_TRUE(Has(errors, "adobj is nullby :7"));
    Codes load, show;
    mgr->LoadAd(9, [&](int c) { load.push_back(c); });
    mgr->ShowAd(9, [&](int c) { show.push_back(c); });
    EXPECT_EQ(load, Codes{-1});
    EXPECT_EQ(show, Codes{-1}) << "answered, so a caller waiting for it goes on";
    EXPECT_TRUE(Has(errors, "ad Type cfg error by :9"));
    show.clear();
    // Slot 2 is in the table but holds no advert at chapter 1, and that has its own code, -2,
    // apart from the -1 for an unknown slot.
    mgr->ShowAd(2, [&](int c) { show.push_back(c); });
    EXPECT_EQ(show, Codes{-2}) << "nothing loaded yet";
}

TEST_F(AdFixture, BackgroundLoadingKeepsSlotsLoadedOneLoadAtATime) {
    bool finished = false;
    Start(&finished);
    // Goes frame by frame to stop at the moment state 3 is reached. Ready would run on for the
    // rest of its second and miss the first background check.
    for (int i = 0; i < 120 && mgr->State() != 3; ++i)
        Frames(1);
    ASSERT_EQ(mgr->State(), 3);
    auto rw = mgr->Placement(1), fs = mgr->Placement(2);
    Frames(1);
    EXPECT_TRUE(rw->loadInFlight()) << "the first check comes at once";
    for (int i = 0; i < 20; ++i) {
        if (rw->loadInFlight()) rw->StartLoad(); // a second start while one is in flight does nothing
        Frames(1);
    }
    EXPECT_FALSE(rw->isNullHandel()) << "loaded within 2 s of the ready state";
    Seconds(5);
    EXPECT_TRUE(fs->isNullHandel()) << "the full-screen video waits for chapter 7";
    // The chapter is read again at each check, so raising it is enough to get the slot loaded
    // without another Create.
    GameData::Instance()->SetSelChID(7);
    Seconds(2.5f);
    EXPECT_FALSE(fs->isNullHandel());
}

TEST_F(AdFixture, BannerIntervalFromSlotParameter) {
    struct Case {
        std::string param;
        int ms;
    };
    // The t value is in seconds, so 2.5 becomes 2500 ms, and it is found after other entries too.
    // Missing, zero, negative or unreadable values fall back to 15 s.
    for (const Case& c : {Case{"", 15000}, Case{"t:0", 15000}, Case{"t:20", 20000}, Case{"x:1|t:2.5", 2500},
                          Case{"t:abc", 15000}, Case{"t:-4", 15000}}) {
        resmgr::AdConfig cfg;
        auto ad = ADManager::CreateAdObj(mgr, cfg, Slot(3, 3, false, "", c.param));
        // Type 3 makes a BannerAd, which this unchecked cast depends on.
        auto banner = std::static_pointer_cast<BannerAd>(ad);
        banner->LoadAd(nullptr);
        const float t = banner->intervalTime();
        // An interval of 0 is read as the default of 15 s, so it is mapped to 15000 before
        // comparing.
        EXPECT_EQ(t == 0 ? 15000 : static_cast<int>(t * 1000), c.ms) << c.param;
    }
}

TEST_F(AdFixture, SlotParameters) {
    resmgr::AdConfig cfg;
    // Entries are split at the bars and kept only when one colon divides them into two parts. So
    // b:2:3 and c are dropped, a:4 replaces a:1, and :5 is stored under an empty key.
    auto ad = ADManager::CreateAdObj(mgr, cfg, Slot(1, 1, false, "", "a:1|b:2:3|c|a:4|:5"));
    auto p = ad->parseParam();
    EXPECT_EQ(p, (std::map<std::string, std::string>{{"a", "4"}, {"", "5"}}));
    EXPECT_TRUE(ADManager::CreateAdObj(mgr, cfg, Slot(1, 1, false))->parseParam().empty());
}

TEST_F(AdFixture, RewardedCloseWithAndWithoutVerification) {
    struct Case {
        const char* what;
        std::string slotName;
        bool watch;
        Codes expect;
    };
    // A reward counts when its name in the catalogue equals the slot's name. Watched with the
    // matching name gives just 0; watched with another name gives 2 before the closing 0; skipping
    // gives 1 before it.
    const std::vector<Case> cases = {{"verified", "跳关", true, {0}},
                                     {"another name", "金币", true, {2, 0}},
                                     {"skipped", "跳关", false, {1, 0}}};
    for (const Case& c : cases) {
        slots[0].szName = c.slotName;
        // Rebuilds the runtime and SDK for each case. The slots member survives this, so the new
        // name reaches the manager through the Start inside Ready. The framework's own final
        // TearDown matches the last SetUp.
        TearDown();
        SetUp();
        Ready();
        Codes load, show;
        mgr->LoadAd(1, [&](int code) { load.push_back(code); });
        Seconds(1);
        ASSERT_EQ(load, Codes{0}) << c.what;
        mgr->ShowAd(1, [&](int code) { show.push_back(code); });
        auto view = adsdk::VideoAdView::Current();
        ASSERT_TRUE(view) << c.what;
        if (c.watch) {
            // 2.2 s is past the end of the 2 s video, while the 1.2 s below falls between the skip
            // limit and the end.
            Seconds(2.2f);
            view->Close();
        } else {
            Seconds(1.2f);
            view->Skip();
        }
        EXPECT_EQ(show, c.expect) << c.what;
        EXPECT_TRUE(Has(logs, "4 rewardVideoAd close  on main thread: True")) << c.what;
    }
}

TEST_F(AdFixture, ShowErrorAnswersShowAndLastLoadWithMinusOne) {
    Ready();
    // Set after Ready, so that the start-up load of slot 3 does not use up this outcome. The load
    // itself succeeds and the error comes only when the advert is shown.
    AdSdk::Settings().loads = {AdSettings::Outcome::ShowError};
    Codes load, show;
    mgr->LoadAd(1, [&](int c) { load.push_back(c); });
    Seconds(1);
    mgr->ShowAd(1, [&](int c) { show.push_back(c); });
    EXPECT_EQ(show, Codes{-1});
    // The load callback is kept after it has answered, so the failed show calls it a second time:
    // first 0, then -1. Callers must cope with two answers.
    EXPECT_EQ(load, (Codes{0, -1}));
    EXPECT_TRUE(Has(errors, "RewAdError:rewardVideoAd error  on main thread: True"));
    EXPECT_TRUE(mgr->Placement(1)->isNullHandel());
}

TEST_F(AdFixture, DislikeDestroysTheBannerAndTheNextCheckLoadsANewOne) {
    // Slot 3 is normally loaded just once, by start-up. With autoload on, the background check
    // also fills it again after the dislike.
    slots[2].autoload = true;
    Ready();
    Codes show;
    mgr->ShowAd(3, [&](int c) { show.push_back(c); });
    Frames(1);
    auto banner = mgr->Placement(3);
    auto views = std::static_pointer_cast<BannerAd>(banner);
    ASSERT_FALSE(banner->isNullHandel());
    EXPECT_TRUE(Has(logs, "express OnAdShow,type:1 on main thread: True"));
    ASSERT_TRUE(views->AdObj());
    auto view = views->AdObj()->View();
    ASSERT_TRUE(view);
    view->OpenDislike();
    // Picking a reason, not merely opening the dialog, is the step after which the placement is
    // expected to be empty.
    view->ChooseReason(0);
    EXPECT_TRUE(banner->isNullHandel()) << "the banner advert is destroyed";
    Seconds(2.5f);
    EXPECT_FALSE(banner->isNullHandel()) << "the next check loaded a new one";
}
