// Adverts in the whole game on a real game server, as a player meets them: the banner once a
// chapter's loading screen has gone, the rewarded skip on the in-game skip button, the pacing
// advert between chapters, and the ad records the server keeps. The advertising layer decides
// every outcome itself (videos watched to the end or skipped by a press); only its timings are
// shortened.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/VideoAdView.h"
#include "server/lib/GameServer.h"
#include "server/lib/StorageFactory.h"
#include "src/ads/ADManager.h"
#include "src/app/GameHome.h"
#include "src/progress/GameData.h"
#include "tests/play/PlayRun.h"
#include "tests/support/InProcessGame.h"

namespace playtest {
namespace {

// Screen points (pixels of the 1080 × 1920 headless screen): the in-game skip button, the video
// advert's skip and close buttons (they share one place), the success window's next.
constexpr int kSkipX = 970, kSkipY = 100;
constexpr int kVideoBtnX = 920, kVideoBtnY = 100;
constexpr int kNextX = 810, kNextY = 1390;
// Code ids of the shipped slot table: 1 rewarded, 2 full-screen, 3 banner.
const std::string kRewarded = "945000001", kFullScreen = "945000002", kBanner = "945000003";

using Records = std::vector<std::pair<std::string, int>>;

class AdPlay : public ::testing::Test {
protected:
    void SetUp() override {
        adsdk::AdSdk::Shutdown();
        adsdk::AdSdk::Settings().videoSeconds = 2;
        adsdk::AdSdk::Settings().skipAfterSeconds = 1;
        ADManager::SetEditorMode(false);
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        gamesvr::ServerOptions so;
        so.allowAnonymous = true;
        so.database = (dir.path() / "gamesvr.db").string();
        so.logFile = (dir.path() / "requests.log").string();
        server = std::make_unique<gamesvr::GameServer>(so);
        std::string error;
        ASSERT_TRUE(server->Start(error)) << error;
        fs::create_directories(dir.path() / "data");
    }
    void TearDown() override {
        game.reset();
        server->Stop();
        engine::Log::SetSink(previous_);
        adsdk::AdSdk::Shutdown();
    }

    // The game on the home screen with chapters 1 … open passed on the server, then chapter
    // `open` started from its home button.
    void PlayFrom(int open) {
        game = std::make_unique<Game>(dir.path() / "data", server->BaseUrl(), dir.path() / "events.jsonl",
                                      [open](Game& g) {
                                          GameData* gd = GameData::Instance();
                                          for (int ch = 1; ch < open; ++ch) {
                                              gd->SetSelChID(ch);
                                              bool done = false;
                                              gd->PassChapter({}, 3, [&] { done = true; });
                                              ASSERT_TRUE(g.Until([&] { return done; }, 600)) << ch;
                                          }
                                      });
        ASSERT_TRUE(game->Until(
            [] {
                engine::GameObject* p = engine::GameObject::FindByPath("Canvas/Home/Pages");
                return p && !p->children().empty();
            },
            900))
            << "the home screen";
        engine::GameObject::FindByPath("Canvas/Home")->GetComponent<GameHome>()->StartChapter(open);
        ASSERT_EQ(WaitLoaded(), open);
    }

    // The next chapter built, 0 when none within `limit` frames.
    int WaitLoaded(int limit = 900) {
        std::vector<nlohmann::json> loaded;
        if (!game->Until([&] { return !(loaded = game->Take("chapter loaded")).empty(); }, limit)) return 0;
        return loaded.back().value("chapter", 0);
    }
    // The kinds of the adverts shown since the last call.
    std::vector<std::string> Shown() {
        std::vector<std::string> kinds;
        for (const auto& e : game->Take("advert shown"))
            kinds.push_back(e.value("kind", ""));
        return kinds;
    }
    static bool VideoEnded() {
        auto v = adsdk::VideoAdView::Current();
        return v && v->Ended();
    }
    static bool VideoSkippable() {
        auto v = adsdk::VideoAdView::Current();
        return v && v->CanSkip();
    }
    void Win(int ch) {
        RunDir probe;
        GameRun r = RunGame(probe, "--play-chapter " + std::to_string(ch) + " --frames 80");
        const int64_t buildFrame = r.FrameOf("chapter loaded");
        ASSERT_GT(buildFrame, 0) << "chapter " << ch << " in play mode";
        const auto& loaded = game->all;
        int64_t at = 0;
        for (const auto& e : loaded)
            if (e.value("event", "") == "chapter loaded" && e.value("chapter", 0) == ch) at = e.value("frame", int64_t{0});
        std::ifstream in(SolutionOf(ch));
        game->Play(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), at - buildFrame);
        ASSERT_TRUE(game->Until([&] { return !game->Take("won").empty(); }, 3000)) << "chapter " << ch << " won";
        // The success window's animations, then next.
        game->Until([] { return false; }, 240);
        game->Click(kNextX, kNextY);
    }

    std::unique_ptr<gamesvr::Storage> Store() {
        std::string error;
        auto store = gamesvr::StorageFactory::Make((dir.path() / "gamesvr.db").string(), nullptr, error);
        EXPECT_TRUE(store && store->Open(error)) << error;
        return store;
    }
    // The ad records the server holds for this player, once it holds at least `count`.
    Records ServerAdRecords(size_t count) {
        auto store = Store();
        std::vector<gamesvr::AdEntry> ads;
        game->Until(
            [&] {
                return store && store->AdRecords(GameData::Instance()->UserID(), ads) && ads.size() >= count;
            },
            600);
        Records out;
        for (const auto& a : ads)
            out.emplace_back(a.slotID, a.nType);
        return out;
    }
    static Records OfSlot(const Records& all, const std::string& slot) {
        Records out;
        for (const auto& r : all)
            if (r.first == slot) out.push_back(r);
        return out;
    }

    RunDir dir;
    std::unique_ptr<gamesvr::GameServer> server;
    std::unique_ptr<Game> game;
    std::vector<std::string> errors;

private:
    engine::Log::Sink previous_;
};

TEST_F(AdPlay, SkipWithAVerifiedRewardPassesWithNoStarsAndMovesOn) {
    PlayFrom(1);
    ASSERT_TRUE(game->Until([&] { return Shown() == std::vector<std::string>{"banner"}; }, 120))
        << "the banner once the loading screen has gone";
    game->Click(kSkipX, kSkipY);
    ASSERT_TRUE(game->Until(VideoEnded, 600)) << "the rewarded video, watched to its end";
    EXPECT_EQ(Shown(), std::vector<std::string>{"rewarded"});
    EXPECT_EQ(WaitLoaded(60), 0) << "nothing moves while the advert is up";
    game->Click(kVideoBtnX, kVideoBtnY);
    EXPECT_EQ(WaitLoaded(), 2) << "closed with the reward: the next chapter";

    gamesvr::Progress p;
    ASSERT_TRUE(Store()->LoadProgress(GameData::Instance()->UserID(), p));
    EXPECT_EQ(p.furthestCh, 2);
    ASSERT_EQ(p.passes.size(), 1u);
    EXPECT_EQ(p.passes[0].chID, 1);
    EXPECT_EQ(p.passes[0].stars, 0);
    EXPECT_EQ(GameData::Instance()->GetChXing(1), 0);

    // Loaded in the background at home, loaded again by the button, shown, nothing skipped, and
    // loaded again once closed.
    EXPECT_EQ(OfSlot(ServerAdRecords(6), kRewarded),
              (Records{{kRewarded, 0}, {kRewarded, 0}, {kRewarded, 1}, {kRewarded, 0}}));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AdPlay, ARewardedAdvertSkippedEarlyMovesNowhereAndItsRecordsArriveInOrder) {
    PlayFrom(1);
    ASSERT_TRUE(game->Until([&] { return Shown() == std::vector<std::string>{"banner"}; }, 120));
    game->Click(kSkipX, kSkipY);
    ASSERT_TRUE(game->Until(VideoSkippable, 600));
    game->Click(kVideoBtnX, kVideoBtnY);
    ASSERT_TRUE(game->Until([&] { return !game->Take("advert closed").empty(); }, 60));
    EXPECT_EQ(WaitLoaded(240), 0) << "no reward, no next chapter";
    EXPECT_EQ(GameData::Instance()->SelChID(), 1);
    gamesvr::Progress p;
    ASSERT_TRUE(Store()->LoadProgress(GameData::Instance()->UserID(), p));
    EXPECT_TRUE(p.passes.empty());
    EXPECT_EQ(p.furthestCh, 1);

    // Every record of the run in the order the game made them: each slot's load before its
    // show, the press on skip, and the closed slot loaded again in the background.
    const Records all = ServerAdRecords(7);
    EXPECT_EQ(OfSlot(all, kBanner), (Records{{kBanner, 0}, {kBanner, 1}}));
    EXPECT_EQ(OfSlot(all, kRewarded),
              (Records{{kRewarded, 0}, {kRewarded, 0}, {kRewarded, 1}, {kRewarded, 3}, {kRewarded, 0}}));
    EXPECT_TRUE(OfSlot(all, kFullScreen).empty()) << "not loaded up to chapter 6";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AdPlay, ThePacingAdvertFollowsOnlyTheChaptersItsTableNames) {
    // The shipped table: none after chapters 1 to 6, then after every third (9, 12, …).
    PlayFrom(9);
    ASSERT_TRUE(game->Until([&] { return Shown() == std::vector<std::string>{"banner"}; }, 120));
    Win(9);
    ASSERT_TRUE(game->Until(VideoEnded, 600)) << "the full-screen advert after chapter 9";
    EXPECT_EQ(Shown(), std::vector<std::string>{"fullscreen"});
    EXPECT_EQ(WaitLoaded(30), 0) << "the next chapter waits for the advert";
    game->Click(kVideoBtnX, kVideoBtnY);
    ASSERT_EQ(WaitLoaded(), 10);
    Win(10);
    ASSERT_EQ(WaitLoaded(), 11);
    EXPECT_TRUE(Shown().empty()) << "none after chapter 10";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Development play is the desktop editor of the adverts: the local provider answers the banner's
// request and nothing of the advertising layer shows.
TEST(AdDevelopmentPlay, TheLocalProviderAnswersAndNoAdvertShows) {
    RunDir probe;
    GameRun r = RunGame(probe, "--play-chapter 1 --frames 120");
    ASSERT_TRUE(r.Has("loading done")) << r.Describe();
    EXPECT_FALSE(r.Has("advert shown")) << r.Describe();
    EXPECT_NE(r.output.find("show Ad:3"), std::string::npos) << r.Describe();
}

} // namespace
} // namespace playtest
