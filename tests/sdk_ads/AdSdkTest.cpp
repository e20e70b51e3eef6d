/*
 * Checks how the layer starts, on which thread its load answers arrive, how scripted and random
 * failures come out, and how settings text and catalogue JSON are read. The fixture tests step
 * frames until a load is due, then compare the Recorder's list of calls with the expected one.
 * Answers that come off the main thread need DrainWorker before they are looked at. The two
 * parsing tests run without an engine.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sdk/ads/AdNative.h"
#include "sdk/ads/AdSettings.h"
#include "sdk/ads/VideoAdView.h"
#include "tests/sdk_ads/AdSdkFixture.h"
#include "tests/sdk_ads/Recorder.h"

using adsdk::AdSdk;
using adsdk::AdSettings;
using adsdk::AdSlot;
using Strings = std::vector<std::string>;

namespace {
AdSlot Slot(const std::string& code) {
    AdSlot s;
    s.codeId = code;
    return s;
}
} // namespace

TEST_F(AdSdkFixture, InitAnswersFromAnotherThread) {
    struct Case {
        const char* what;
        std::string appId;
        bool fails;
        bool expectOk;
    };
    for (const Case& c : {Case{"started", "app", false, true}, Case{"refused by setting", "app", true, false},
                          Case{"no app id", "", false, false}}) {
        AdSdk::Shutdown();
        AdSdk::SetCatalogue(TwoAdverts());
        // Written in every round, so the refusal of the second case does not carry over and the
        // third fails for its empty app id alone.
        AdSdk::Settings().initFails = c.fails;
        std::thread::id caller;
        // Starts as the opposite of the expected answer, so a callback that never runs fails the
        // check below.
        bool ok = !c.expectOk;
        std::string message;
        adsdk::SdkConfig cfg;
        cfg.appId = c.appId;
        AdSdk::Init(cfg, [&](bool success, const std::string& m) {
            caller = std::this_thread::get_id();
            ok = success;
            message = m;
        });
        AdSdk::DrainWorker();
        // A default thread id stands for no thread at all, so this proves that the callback ran.
        EXPECT_NE(caller, std::thread::id()) << c.what;
        EXPECT_NE(caller, mainThread) << c.what;
        EXPECT_EQ(ok, c.expectOk) << c.what;
        EXPECT_EQ(AdSdk::IsInitialized(), c.expectOk) << c.what;
        EXPECT_EQ(AdSdk::CreateAdNative() != nullptr, c.expectOk) << c.what;
        if (!c.expectOk) {
            EXPECT_FALSE(message.empty()) << c.what;
        }
    }
}

TEST_F(AdSdkFixture, LoadsArriveAfterTheLoadTimeOnTheAskedThread) {
    ASSERT_TRUE(InitLayer());
    auto native = AdSdk::CreateAdNative();
    auto onMain = std::make_shared<Recorder>();
    // The last argument asks for the answers on the main thread; the reward load below passes
    // false and gets them on another.
    native->LoadFullScreenVideoAd(Slot("fs"), onMain, true);
    Frames(2);
    EXPECT_TRUE(onMain->Calls().empty()) << "a load takes its time";
    Seconds(AdSdk::Settings().loadSeconds + 0.1f);
    // One load makes three calls: the advert itself, then both forms of the cached notice.
    EXPECT_EQ(onMain->Calls(), (Strings{"load", "cached", "cached ad"}));
    for (bool m : onMain->onMain)
        EXPECT_TRUE(m);
    ASSERT_TRUE(onMain->full);
    // stoll throws on text that is not a number, so this also checks that the entry is numeric.
    EXPECT_GT(std::stoll(onMain->full->GetMediaExtraInfo("expireTimestamp")), 0);
    EXPECT_EQ(onMain->full->GetMediaExtraInfo("materialMetaIsFromPreload"), "false");

    auto elsewhere = std::make_shared<Recorder>();
    native->LoadRewardVideoAd(Slot("rw1"), elsewhere, false);
    Seconds(AdSdk::Settings().loadSeconds + 0.1f);
    // The frames make the load due, but its answers come from the worker, which has to be drained
    // before calls and onMain are read.
    AdSdk::DrainWorker();
    EXPECT_EQ(elsewhere->Calls(), (Strings{"load", "cached", "cached ad"}));
    for (bool m : elsewhere->onMain)
        EXPECT_FALSE(m);
}

TEST_F(AdSdkFixture, ScriptedOutcomesAndFailureRate) {
    ASSERT_TRUE(InitLayer());
    // Each load takes the next outcome in the order of the requests: a fails to load, b loads but
    // fails when shown, c works.
    AdSdk::Settings().loads = {AdSettings::Outcome::LoadError, AdSettings::Outcome::ShowError,
                               AdSettings::Outcome::Ok};
    auto native = AdSdk::CreateAdNative();
    auto a = std::make_shared<Recorder>(), b = std::make_shared<Recorder>(), c = std::make_shared<Recorder>();
    native->LoadFullScreenVideoAd(Slot("fs"), a);
    native->LoadFullScreenVideoAd(Slot("fs"), b);
    native->LoadFullScreenVideoAd(Slot("fs"), c);
    Seconds(1);
    EXPECT_EQ(a->Calls(), (Strings{"error 40000 no fill"}));
    // A show error leaves the load itself untouched, so the advert is there and the failure comes
    // only from the show call.
    ASSERT_TRUE(b->full);
    b->full->SetFullScreenVideoAdInteractionListener(b);
    b->full->ShowFullScreenVideoAd();
    EXPECT_EQ(b->Calls().back(), "video error") << "a show error instead of the video";
    EXPECT_FALSE(adsdk::VideoAdView::Current());
    ASSERT_TRUE(c->full) << "script used up: loads succeed";

    // With the script used up the rate decides, and at 1 the load has to fail.
    AdSdk::Settings().failRate = 1;
    auto d = std::make_shared<Recorder>();
    native->LoadExpressBannerAd(Slot("bn"), d);
    Seconds(1);
    EXPECT_EQ(d->Calls(), (Strings{"error 40000 no fill"}));

    // Back to 0, so that the empty catalogue is the only cause left; its own error code tells it
    // from a missing fill.
    AdSdk::Settings().failRate = 0;
    AdSdk::SetCatalogue({});
    auto e = std::make_shared<Recorder>();
    native->LoadRewardVideoAd(Slot("rw1"), e);
    Seconds(1);
    EXPECT_EQ(e->Calls(), (Strings{"error 20001 no house advert available"}));
}

TEST(AdSettingsText, ReadsKnownKeysAndSkipsTheRest) {
    // loads and failrate come twice, the second time with a bad value, to show that the earlier
    // good value stays.
    AdSettings s = AdSettings::Parse("init=fail;loads=ok,loaderror,showerror;failrate=0.25;video=7;skip=2;"
                                     "load=0.5;failrate=7;bogus=1;loads=ok,never");
    EXPECT_TRUE(s.initFails);
    EXPECT_EQ(s.loads.size(), 3u) << "a list with an unknown outcome is skipped whole";
    EXPECT_FLOAT_EQ(s.failRate, 0.25f) << "7 is out of range and skipped";
    EXPECT_FLOAT_EQ(s.videoSeconds, 7);
    EXPECT_FLOAT_EQ(s.skipAfterSeconds, 2);
    EXPECT_FLOAT_EQ(s.loadSeconds, 0.5f);
}

TEST(HouseAdCatalogueText, BadEntriesAreLeftOut) {
    std::string error;
    // Only the first advert is good. The others lack an id, name a picture outside the folder by a
    // climbing or an absolute path, or hold a frame time or colour out of range. One bad field
    // drops the whole advert, yet error stays empty.
    auto cat = adsdk::HouseAdCatalogue::Parse(
        R"({"adverts":[{"id":"ok","title":"t","frames":["a.png"],"frameSeconds":0.5},
                       {"title":"no id"},
                       {"id":"escape","frames":["../../etc/passwd"]},
                       {"id":"abs","frames":["/tmp/x.png"]},
                       {"id":"slow","frameSeconds":1e30},
                       {"id":"col","color":[2,0,0]}],
            "rewards":{"c1":{"name":"n","amount":3},"c2":{"amount":-5}}})",
        "/res/ads", error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(cat.adverts.size(), 1u);
    EXPECT_EQ(cat.adverts[0].folder, "/res/ads");
    EXPECT_FLOAT_EQ(cat.adverts[0].frameSeconds, 0.5f);
    ASSERT_TRUE(cat.FindReward("c1"));
    EXPECT_EQ(cat.FindReward("c1")->amount, 3);
    ASSERT_TRUE(cat.FindReward("c2"));
    // A negative amount becomes 0, while the reward itself is kept.
    EXPECT_EQ(cat.FindReward("c2")->amount, 0);
    EXPECT_FALSE(cat.FindReward("c3"));

    // An unfinished array gets the same message as any other text that is not an object.
    adsdk::HouseAdCatalogue::Parse("[1,2", ".", error);
    EXPECT_EQ(error, "not a JSON object");
    adsdk::HouseAdCatalogue::LoadFile("/nonexistent/HouseAds.json", error);
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}
