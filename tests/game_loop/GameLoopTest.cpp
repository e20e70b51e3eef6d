// The whole game in one process, as a player goes through it: the home screen on a real game
// server → chapter 1 → its recorded solution → the success window → next (with the pacing
// advert's place) → … every shipped chapter → the end-of-game window → home, where every chapter
// shows the stars the server returned. A second run on the same data folder and server database
// starts with that progress.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "engine/core/Log.h"
#include "server/lib/GameServer.h"
#include "src/ads/ADManager.h"
#include "src/app/GameHome.h"
#include "src/progress/GameData.h"
#include "tests/play/PlayRun.h"
#include "tests/support/InProcessGame.h"

namespace playtest {
namespace {

// Every shipped chapter, in order: the same list the replay tests solve.
constexpr int kChapters = static_cast<int>(sizeof(kSolutions) / sizeof(kSolutions[0]));
// Screen points of the windows' buttons (pixels of the 1080 × 1920 headless screen).
constexpr int kNextX = 810, kNextY = 1390;
constexpr int kEndHomeX = 540, kEndHomeY = 1300;

// The frame at which play mode builds each chapter: its solution's frames count from the start
// of that run.
int PlayModeBuildFrame(int chapter) {
    RunDir dir;
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(chapter) + " --frames 80");
    return static_cast<int>(r.FrameOf("chapter loaded"));
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Describe(const std::vector<nlohmann::json>& events) {
    std::string out;
    for (const auto& e : events)
        out += e.dump() + "\n";
    return out;
}

std::vector<nlohmann::json> Named(const std::vector<nlohmann::json>& events, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (const auto& e : events)
        if (e.value("event", "") == name) out.push_back(e);
    return out;
}

int Sum(const std::map<int, int>& m) {
    int s = 0;
    for (const auto& [k, v] : m)
        s += v;
    return s;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The stars lit on a chapter's home button.
int StarsShown(int ch) {
    engine::GameObject* pages = engine::GameObject::FindByPath("Canvas/Home/Pages");
    const int n = GameData::Instance()->PageChCount();
    const size_t page = static_cast<size_t>((ch - 1) / n);
    if (!pages || page >= pages->children().size()) return -1;
    engine::GameObject* btn = pages->children()[page]->Find("Chbtn" + std::to_string((ch - 1) % n + 1));
    int lit = 0;
    for (const char* star : {"xin1", "xin2", "xin3"})
        if (engine::GameObject* s = btn ? btn->Find(star) : nullptr; s && s->activeSelf()) ++lit;
    return lit;
}

bool HomeBuilt() {
    engine::GameObject* p = engine::GameObject::FindByPath("Canvas/Home/Pages");
    return p && !p->children().empty();
}

TEST(GameLoop, EveryChapterToTheEndAndBackHomeWithTheServersStars) {
    RunDir dir;
    std::map<int, int> buildFrame;
    for (int ch = 1; ch <= kChapters; ++ch) {
        buildFrame[ch] = PlayModeBuildFrame(ch);
        ASSERT_GT(buildFrame[ch], 0) << "chapter " << ch << " in play mode";
    }
    gamesvr::ServerOptions so;
    so.allowAnonymous = true;
    so.database = (dir.path() / "gamesvr.db").string();
    so.logFile = (dir.path() / "requests.log").string();
    auto server = std::make_unique<gamesvr::GameServer>(so);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);

    // The loop plays with the local advert provider; the advertising layer's own runs are
    // tests/ads_play.
    ADManager::SetEditorMode(true);
    std::map<int, int> stars; // what each win reported
    int pacingAds = 0;
    auto previous = engine::Log::SetSink([&](engine::LogLevel level, const std::string& msg) {
        if (msg == "show Ad:2") ++pacingAds;
        if (level == engine::LogLevel::Error) ADD_FAILURE() << "logged: " << msg;
    });
    {
        Game game(data, server->BaseUrl(), dir.path() / "events1.jsonl");
        ASSERT_TRUE(game.Until(HomeBuilt, 600)) << "the home screen";
        EXPECT_EQ(GameData::Instance()->CurChID(), 1);
        engine::GameObject::FindByPath("Canvas/Home")->GetComponent<GameHome>()->StartChapter(1);
        for (int ch = 1; ch <= kChapters; ++ch) {
            SCOPED_TRACE("chapter " + std::to_string(ch));
            std::vector<nlohmann::json> loaded;
            ASSERT_TRUE(game.Until([&] { return !(loaded = game.Take("chapter loaded")).empty(); }, 900))
                << Describe(game.all);
            ASSERT_EQ(loaded.back().value("chapter", 0), ch);
            game.Play(ReadFile(SolutionOf(ch)), loaded.back().value("frame", int64_t{0}) - buildFrame[ch]);
            std::vector<nlohmann::json> won;
            ASSERT_TRUE(game.Until([&] { return !(won = game.Take("won")).empty(); }, 3000))
                << "the recorded solution wins";
            stars[ch] = won.front().value("stars", -1);
            // The success window's animations, then next.
            game.Until([] { return false; }, 240);
            game.Click(kNextX, kNextY);
        }
        // Next on the last chapter: the end-of-game window; its home button loads the home scene.
        game.Until([] { return false; }, 240);
        game.Click(kEndHomeX, kEndHomeY);
        ASSERT_TRUE(game.Until(HomeBuilt, 900)) << "home after the end of the game";
        GameData* gd = GameData::Instance();
        EXPECT_EQ(gd->CurChID(), kChapters + 1);
        for (int ch = 1; ch <= kChapters; ++ch) {
            EXPECT_EQ(gd->GetChXing(ch), stars[ch]) << "chapter " << ch;
            EXPECT_EQ(StarsShown(ch), stars[ch]) << "chapter " << ch << "'s button";
        }
        // Every win lit its stars one by one and reached the server.
        EXPECT_EQ(static_cast<int>(Named(game.all, "star shown").size()), Sum(stars));
        const std::string requests = ReadFile(dir.path() / "requests.log");
        EXPECT_EQ(Count(requests, "GET /Start/AddChPass 200"), kChapters);
        // The pacing table: nothing after the first six chapters, then after every third.
        int pacingExpected = 0;
        for (int ch = 7; ch < kChapters; ++ch) pacingExpected += ch % 3 == 0;
        EXPECT_EQ(pacingAds, pacingExpected) << "after chapters 9, 12, 15, …";
    }
    {
        Game again(data, server->BaseUrl(), dir.path() / "events2.jsonl");
        ASSERT_TRUE(again.Until(HomeBuilt, 600)) << "the home screen of the second run";
        GameData* gd = GameData::Instance();
        EXPECT_EQ(gd->CurChID(), kChapters + 1) << "the furthest open chapter read back";
        for (int ch = 1; ch <= kChapters; ++ch)
            EXPECT_EQ(gd->GetChXing(ch), stars[ch]) << "chapter " << ch;
    }
    server->Stop();
    engine::Log::SetSink(previous);
}

} // namespace
} // namespace playtest
