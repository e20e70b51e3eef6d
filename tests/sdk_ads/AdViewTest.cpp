/*
 * Puts video and banner adverts on the screen, steps them frame by frame and compares their state
 * with the calls that the listeners get. VideoFixture loads an advert through the layer, makes the
 * Recorder its listener and shows it, so its tests start with a current VideoAdView. The tests
 * press buttons by calling the view's methods; the listeners hear of it at once, but a closed view
 * leaves only with a later frame. The last two tests restart the engine with the offscreen
 * renderer, to count world draws and to save pictures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/io/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/AdViewKit.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/VideoAdView.h"
#include "tests/sdk_ads/AdSdkFixture.h"
#include "tests/sdk_ads/Recorder.h"

using adsdk::AdSdk;
using adsdk::AdSlot;
using adsdk::VideoAdView;
using Strings = std::vector<std::string>;

namespace {

// The interaction calls after the load's (three for a video, one for a banner).
Strings Shown(Recorder& r, size_t loadCalls = 3) {
    // The min keeps the start within the list when fewer calls came than expected, which gives an
    // empty result. After load, cached, cached ad, show the result is just show.
    Strings all = r.Calls();
    return Strings(all.begin() + static_cast<std::ptrdiff_t>(std::min(loadCalls, all.size())), all.end());
}

// The one recorder listens to both the load and the shown advert, so their calls stand in one list
// and Shown cuts off the load's part.
struct VideoFixture : AdSdkFixture {
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();

    // Returns void because the ASSERT macros need it. The layer must be started first, as
    // CreateAdNative gives null until then.
    void LoadAndShow(bool rewarded, const std::string& code = "rw1") {
        ASSERT_TRUE(InitLayer());
        // The tests below count with these numbers: skipping from 3 s, the end at 5 s.
        AdSdk::Settings().videoSeconds = 5;
        AdSdk::Settings().skipAfterSeconds = 3;
        AdSlot slot;
        slot.codeId = code;
        if (rewarded)
            AdSdk::CreateAdNative()->LoadRewardVideoAd(slot, rec);
        else
            AdSdk::CreateAdNative()->LoadFullScreenVideoAd(slot, rec);
        Seconds(1);
        if (rewarded) {
            ASSERT_TRUE(rec->reward);
            rec->reward->SetRewardAdInteractionListener(rec);
            rec->reward->ShowRewardVideoAd();
        } else {
            ASSERT_TRUE(rec->full);
            rec->full->SetFullScreenVideoAdInteractionListener(rec);
            rec->full->ShowFullScreenVideoAd();
        }
        ASSERT_TRUE(VideoAdView::Current());
    }
};

} // namespace

TEST_F(VideoFixture, FullScreenCountsDownThenSkipOrClose) {
    LoadAndShow(false);
    auto view = VideoAdView::Current();
    Frames(1);
    EXPECT_EQ(Shown(*rec), (Strings{"show"}));
    EXPECT_EQ(view->CountdownText(), "5s");
    // Both come too early and must do nothing; the check after two more seconds still finds the
    // show call alone.
    view->Skip();
    view->Close();
    Seconds(2);
    EXPECT_FALSE(view->CanSkip()) << "no skip in the first 3 seconds";
    EXPECT_EQ(view->CountdownText(), "3s");
    EXPECT_EQ(Shown(*rec), (Strings{"show"})) << "neither skip nor close before their time";
    // Now 1 + 120 + 66 = 187 frames have run, about 3.1 s, just past the skip time.
    Seconds(1.1f);
    EXPECT_TRUE(view->CanSkip());
    view->Click();
    // Skip closes the advert as well: skip and close are both reported before the next frame,
    // without a call to Close.
    view->Skip();
    EXPECT_EQ(Shown(*rec), (Strings{"show", "click", "skip", "close"}));
    Frames(1);
    EXPECT_FALSE(VideoAdView::Current()) << "a closed advert leaves the screen";
}

TEST_F(VideoFixture, FullScreenWatchedToTheEnd) {
    LoadAndShow(false);
    auto view = VideoAdView::Current();
    // 306 frames, just past the 5 s video. From here the view can be closed but no longer skipped.
    Seconds(5.1f);
    EXPECT_TRUE(view->Ended());
    EXPECT_FALSE(view->CanSkip());
    EXPECT_EQ(Shown(*rec), (Strings{"show", "complete"}));
    view->Close();
    EXPECT_EQ(Shown(*rec), (Strings{"show", "complete", "close"}));
    // The recorder still holds the same advert object, and a second show reports an error to its
    // listener instead of opening a new view.
    rec->full->ShowFullScreenVideoAd();
    EXPECT_EQ(rec->Calls().back(), "video error") << "an advert shows once";
}

TEST_F(VideoFixture, RewardVerifiedOnlyWhenWatchedToTheEnd) {
    struct Case {
        const char* what;
        std::string code;
        bool watch;
        Strings expect;
    };
    // The verify entry holds the flag, the amount and the name. Slot rw1 finds its reward in the
    // TwoAdverts catalogue; the slot named other finds none and is still verified, with amount 0
    // and an empty name, hence the space at the end. A skipped video gets no verify call.
    const std::vector<Case> cases = {
        {"watched", "rw1", true, {"show", "complete", "verify 1 1 跳关", "close"}},
        {"watched, slot without a reward", "other", true, {"show", "complete", "verify 1 0 ", "close"}},
        {"skipped", "rw1", false, {"show", "skip", "close"}},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, since Shown cuts off only the first three calls and
        // older ones would stay in the list.
        rec = std::make_shared<Recorder>();
        LoadAndShow(true, c.code);
        auto view = VideoAdView::Current();
        if (c.watch) {
            Seconds(5.1f);
            view->Close();
        } else {
            Seconds(3.1f);
            view->Skip();
        }
        EXPECT_EQ(Shown(*rec), c.expect) << c.what;
        // The frame lets the closed view leave before the layer is shut down. The catalogue is
        // then set again for the next round, where LoadAndShow starts the layer anew.
        Frames(1);
        AdSdk::Shutdown();
        AdSdk::SetCatalogue(TwoAdverts());
    }
}

TEST_F(AdSdkFixture, BannerSlidesInChangesAtItsIntervalAndOffersDislike) {
    ASSERT_TRUE(InitLayer());
    auto rec = std::make_shared<Recorder>();
    AdSlot slot;
    slot.codeId = "bn";
    AdSdk::CreateAdNative()->LoadExpressBannerAd(slot, rec);
    Seconds(1);
    ASSERT_TRUE(rec->express);
    // In milliseconds: the advert changes after 2 s.
    rec->express->SetSlideIntervalTime(2000);
    // The recorder goes in twice, as the listener for the banner and as the one for its dislike
    // menu.
    ASSERT_TRUE(AdSdk::ShowExpressBannerAd(rec->express, rec, rec));
    auto banner = rec->express->View();
    ASSERT_TRUE(banner);
    // A banner load makes a single call, so only one is cut off. Both entries are there before any
    // frame has run.
    EXPECT_EQ(Shown(*rec, 1), (Strings{"render ok", "shown 1"}));
    EXPECT_GT(banner->SlideOffset(), 0);
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(banner->SlideOffset(), 0) << "slid in";
    const size_t first = banner->CurrentAdvert();
    // 0.5 + 1.4 = 1.9 s, still inside the interval; the 0.2 s after it lead to 2.1 s, past the
    // change.
    Seconds(1.4f);
    EXPECT_EQ(banner->CurrentAdvert(), first);
    Seconds(0.2f);
    EXPECT_NE(banner->CurrentAdvert(), first) << "changed after 2000 ms";

    banner->Click();
    banner->OpenDislike();
    EXPECT_TRUE(banner->DislikeOpen());
    // Cancelling reports its own call and picks no reason, and the menu can be opened again
    // afterwards.
    banner->CancelDislike();
    banner->OpenDislike();
    banner->ChooseReason(1);
    EXPECT_EQ(Shown(*rec, 1), (Strings{"render ok", "shown 1", "clicked 1", "dislike show", "dislike cancel",
                                       "dislike show", "dislike 1 内容重复"}));
    // The recorder keeps its pointer to the advert, so the object lives on in a disposed state and
    // can be used to check that a second show is refused.
    AdSdk::DestroyExpressAd(rec->express);
    Frames(1);
    EXPECT_FALSE(banner) << "destroyed with its advert";
    EXPECT_FALSE(AdSdk::ShowExpressBannerAd(rec->express, rec, rec)) << "a disposed advert shows no more";
}

TEST_F(AdSdkFixture, BannerBelowOneSecondKeepsOneAdvert) {
    ASSERT_TRUE(InitLayer());
    auto rec = std::make_shared<Recorder>();
    AdSlot slot;
    slot.codeId = "bn";
    AdSdk::CreateAdNative()->LoadExpressBannerAd(slot, rec);
    Seconds(1);
    ASSERT_TRUE(rec->express);
    rec->express->SetSlideIntervalTime(0);
    ASSERT_TRUE(AdSdk::ShowExpressBannerAd(rec->express, rec, rec));
    auto banner = rec->express->View();
    // 1200 frames with two adverts in the catalogue: a change would be possible, yet the first one
    // stays.
    Seconds(20);
    EXPECT_EQ(banner->CurrentAdvert(), 0u);
}

// A full-screen advert hides the game: the world is not drawn beneath it, and is again once it closes.
TEST_F(AdSdkFixture, AVideoAdvertCoversTheWorldUntilItCloses) {
    // SetUp started the engine without a renderer, and the draw counts need one. The video is
    // shown directly instead of through a load, so InitLayer is not needed.
    Start(engine::RenderSystem::Mode::Headless);
    auto cam = engine::GameObject::Create("Main Camera");
    cam->setTag("MainCamera");
    cam->transform().setLocalPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>();
    auto piece = engine::GameObject::Create("piece")->AddComponent<engine::SpriteRenderer>();
    piece->setSprite(engine::Sprite::FromTexture(engine::Texture::CreateSolid(100, 100, engine::Color::White())));
    engine::RenderSystem& render = runtime->render();
    Frames(1);
    EXPECT_EQ(render.worldDrawCount(), 1);

    // Drawing 1080 × 1920 frames in software is slow: a short video.
    auto view = VideoAdView::Show(TwoAdverts().adverts.front(), false, 0.2f, 0.1f, nullptr);
    ASSERT_TRUE(view);
    Frames(1);
    EXPECT_EQ(render.worldDrawCount(), 0);
    EXPECT_GT(render.layersCovered(), 0);
    // Longer than the 0.2 s video. The view then stays on its end screen until Close is called.
    Seconds(0.25f);
    ASSERT_TRUE(view->Ended());
    EXPECT_EQ(render.worldDrawCount(), 0) << "the end screen covers it too";
    view->Close();
    Frames(2); // gone at the end of the first
    EXPECT_EQ(render.worldDrawCount(), 1);
    EXPECT_EQ(render.layersCovered(), 0);
}

// Screenshots of the packaged house adverts on the offscreen renderer (look at them in the build
// folder: ad-banner.png, ad-fullscreen.png, ad-reward-end.png).
TEST_F(AdSdkFixture, Screenshots) {
    std::string error;
    auto cat =
        adsdk::HouseAdCatalogue::LoadFile(engine::Paths::ResourcesFolder() + "/ads/HouseAds.json", error);
    ASSERT_EQ(error, "") << "the content package holds the house adverts";
    ASSERT_GE(cat.adverts.size(), 2u);
    // Goes through every picture of every packaged advert, so that a missing or unreadable one is
    // named by its advert's id.
    for (const auto& ad : cat.adverts)
        for (size_t i = 0; i < ad.frames.size(); ++i)
            EXPECT_TRUE(adsdk::AdViewKit::Frame(ad, i)) << ad.id;
    // Start shuts the layer down, so InitLayer and the settings have to come after it.
    Start(engine::RenderSystem::Mode::Headless, cat);
    ASSERT_TRUE(InitLayer());
    // Drawing 1080 × 1920 frames in software is slow: short videos.
    AdSdk::Settings().loadSeconds = 0.3f;
    AdSdk::Settings().videoSeconds = 1.5f;
    AdSdk::Settings().skipAfterSeconds = 1;
    auto native = AdSdk::CreateAdNative();
    auto rec = std::make_shared<Recorder>();
    AdSlot bn, fs, rw;
    bn.codeId = "945000003";
    fs.codeId = "945000002";
    rw.codeId = "945000001";
    // One recorder can take all three loads because each kind of advert is kept in its own field.
    native->LoadExpressBannerAd(bn, rec);
    native->LoadFullScreenVideoAd(fs, rec);
    native->LoadRewardVideoAd(rw, rec);
    // 21 frames against the 18 of the load time, so all three adverts are there.
    Seconds(0.35f);
    ASSERT_TRUE(rec->express && rec->full && rec->reward);
    // Longer than the whole test, which keeps the banner on one advert throughout.
    rec->express->SetSlideIntervalTime(15000);
    ASSERT_TRUE(AdSdk::ShowExpressBannerAd(rec->express, rec, rec));
    Seconds(0.4f);
    const std::string dir = BP_BUILD_DIR;
    EXPECT_TRUE(runtime->render().SaveScreenshot(dir + "/ad-banner.png"));

    rec->full->SetFullScreenVideoAdInteractionListener(rec);
    rec->full->ShowFullScreenVideoAd();
    Seconds(0.3f);
    // The countdown rounds up: 1.5 − 0.3 = 1.2 s left reads as 2s.
    EXPECT_EQ(VideoAdView::Current()->CountdownText(), "2s");
    EXPECT_TRUE(runtime->render().SaveScreenshot(dir + "/ad-fullscreen.png"));
    // 0.3 + 0.8 = 1.1 s, past the skip time of 1 s and before the end at 1.5 s.
    Seconds(0.8f);
    VideoAdView::Current()->Skip();
    // Lets the skipped video leave the screen before the reward video is shown.
    Frames(1);

    rec->reward->SetRewardAdInteractionListener(rec);
    rec->reward->ShowRewardVideoAd();
    // Past the 1.5 s video, so the picture shows the end screen, which stays as nobody closes it.
    Seconds(1.6f);
    EXPECT_TRUE(VideoAdView::Current()->Ended());
    EXPECT_TRUE(runtime->render().SaveScreenshot(dir + "/ad-reward-end.png"));
}
