// The whole game as a player goes through it, from the program's own start: the start-up scene
// with the guest login, the session on the embedded game server, the update with nothing to
// download, the home screen → a chapter → its recorded solution → the success window (stars one
// by one, the pass on the server) → next (with the pacing advert's place) → … → after the last
// shipped chapter the end-of-game window → home, where every chapter shows the stars the server
// returned; the next start keeps the login and opens with that progress.
//
// The shipped chapters are played ten to a test, so that no test grows long as chapters are
// added: a later test first passes the chapters before its own through the game's client, starts
// the game again and goes on from the home screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/core/Log.h"
#include "src/progress/GameData.h"
#include "tests/game_loop/GameLoopRun.h"

namespace playtest {
namespace {

constexpr int kChaptersPerTest = 10;

struct Block {
    int first, last;
};
void PrintTo(const Block& b, std::ostream* os) { *os << "chapters " << b.first << "-" << b.last; }

std::vector<Block> Blocks() {
    std::vector<Block> out;
    const int n = ShippedChapters();
    for (int a = 1; a <= n; a += kChaptersPerTest)
        out.push_back({a, std::min(a + kChaptersPerTest - 1, n)});
    return out;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

int CountNamed(const std::vector<nlohmann::json>& events, const std::string& name, const std::string& key = "",
               const nlohmann::json& value = nullptr) {
    int n = 0;
    for (const auto& e : events)
        if (e.value("event", "") == name && (key.empty() || (e.contains(key) && e[key] == value))) ++n;
    return n;
}

engine::GameObject* Pages() { return engine::GameObject::FindByPath("Canvas/Home/Pages"); }

// A chapter's button on the home screen.
engine::GameObject* ChapterButton(int ch) {
    const int n = GameData::Instance()->PageChCount();
    engine::GameObject* pages = Pages();
    const size_t page = static_cast<size_t>((ch - 1) / n);
    if (!pages || page >= pages->children().size()) return nullptr;
    return pages->children()[page]->Find("Chbtn" + std::to_string((ch - 1) % n + 1));
}

// The stars lit on a chapter's home button; -1 without the button.
int StarsShown(int ch) {
    engine::GameObject* btn = ChapterButton(ch);
    if (!btn) return -1;
    int lit = 0;
    for (const char* star : {"xin1", "xin2", "xin3"})
        if (engine::GameObject* s = btn->Find(star); s && s->activeSelf()) ++lit;
    return lit;
}

engine::GameObject* Window(const std::string& name) {
    return FindNamed(engine::GameObject::FindByPath("Canvas"), name);
}

class GameLoop : public testing::TestWithParam<Block> {
protected:
    void SetUp() override {
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (msg == "show Ad:2") ++pacingAds;
            if (level == engine::LogLevel::Error) ADD_FAILURE() << "logged: " << msg;
        });
        data = dir.path() / "data";
    }
    void TearDown() override { engine::Log::SetSink(previous_); }

    // A start of the game that meets the home screen: the first start logs in as a guest, the
    // later ones keep that login.
    std::optional<nlohmann::json> StartToHome(GameProcess& game, bool firstStart) {
        if (firstStart) {
            if (!game.Await("window opened", 900, "window", "AccountLogin")) {
                ADD_FAILURE() << "the login screen\n" << game.Describe();
                return std::nullopt;
            }
            game.Click(kGuestX, kGuestY);
        }
        std::optional<nlohmann::json> home = game.Await("home shown", 1500);
        if (!home) {
            ADD_FAILURE() << "the home screen\n" << game.Describe();
            return std::nullopt;
        }
        EXPECT_EQ(CountNamed(game.all, "window opened", "window", "AccountLogin"), firstStart ? 1 : 0)
            << "a kept login opens no login screen";
        EXPECT_EQ(CountNamed(game.all, "login result", "code", 0), 1);
        EXPECT_EQ(CountNamed(game.all, "hand over", "scene", "GameMain"), 1);
        EXPECT_EQ(CountNamed(game.all, "download progress"), 0) << "nothing to download";
        return home;
    }

    // From the home screen: the block's first chapter, each one solved and its success window's
    // next pressed, then home again (from the end-of-game window after the last chapter, else from
    // the pause menu of the chapter that follows).
    void PlayBlock(GameProcess& game, const Block& blk, const std::map<int, int>& buildFrame) {
        const int total = ShippedChapters();
        game.Frames(40); // the pages settle on the selected one
        engine::GameObject* button = ChapterButton(blk.first);
        ASSERT_TRUE(button) << "chapter " << blk.first << "'s button";
        ASSERT_TRUE(game.ClickOn(button, button->name()));
        const int starsBefore = CountNamed(game.all, "star shown");
        int starsWon = 0;
        for (int ch = blk.first; ch <= blk.last; ++ch) {
            SCOPED_TRACE("chapter " + std::to_string(ch));
            std::optional<nlohmann::json> loaded = game.Await("chapter loaded", 900);
            ASSERT_TRUE(loaded) << game.Describe();
            ASSERT_EQ(loaded->value("chapter", 0), ch);
            game.Play(ReadFile(SolutionOf(ch)), loaded->value("frame", int64_t{0}) - buildFrame.at(ch));
            std::optional<nlohmann::json> won = game.Await("won", 3000);
            ASSERT_TRUE(won) << "the recorded solution wins";
            stars[ch] = won->value("stars", -1);
            starsWon += stars[ch];
            ASSERT_TRUE(game.Await("window shown", 600, "window", "UISucess"));
            game.Frames(240); // the stars, cup, badge and ball animations; then next is enabled
            ASSERT_TRUE(game.ClickOn(Window("UISucess"), "btnNext"));
        }
        if (blk.last == total) {
            ASSERT_TRUE(game.Await("window shown", 600, "window", "UIGameEnd")) << "after the last chapter";
            ASSERT_TRUE(game.ClickOn(Window("UIGameEnd"), "btnMain"));
        } else {
            ASSERT_TRUE(game.Await("chapter loaded", 900, "chapter", blk.last + 1));
            game.Frames(10);
            game.Key("escape");
            ASSERT_TRUE(game.Await("window shown", 600, "window", "UIPause"));
            ASSERT_TRUE(game.ClickOn(Window("UIPause"), "btnMain"));
        }
        std::optional<nlohmann::json> home = game.Await("home shown", 900);
        ASSERT_TRUE(home) << "home again";
        EXPECT_EQ(home->value("cur", 0), blk.last + 1);
        EXPECT_EQ(CountNamed(game.all, "star shown") - starsBefore, starsWon) << "every star lit one by one";
        game.Frames(40);
        for (int ch = blk.first; ch <= blk.last; ++ch)
            EXPECT_EQ(StarsShown(ch), stars[ch]) << "chapter " << ch << "'s button";
    }

    RunDir dir;
    fs::path data;
    std::map<int, int> stars; // of every chapter up to the block's last: passed before, or won
    int pacingAds = 0;

private:
    engine::Log::Sink previous_;
};

TEST_P(GameLoop, FromTheStartUpThroughTheChaptersAndBackHomeWithTheServersStars) {
    const Block blk = GetParam();
    std::map<int, int> buildFrame;
    for (int ch = blk.first; ch <= blk.last; ++ch) {
        buildFrame[ch] = PlayModeBuildFrame(ch);
        ASSERT_GT(buildFrame[ch], 0) << "chapter " << ch << " in play mode";
        ASSERT_TRUE(fs::exists(SolutionOf(ch))) << "every shipped chapter has a recorded solution";
    }
    int run = 0;
    auto events = [&] { return dir.path() / ("events" + std::to_string(++run) + ".jsonl"); };
    {
        GameProcess game(data, events());
        std::optional<nlohmann::json> home = StartToHome(game, true);
        ASSERT_TRUE(home);
        EXPECT_EQ(home->value("cur", 0), 1) << "a new player";
        if (blk.first == 1) {
            PlayBlock(game, blk, buildFrame);
        } else {
            // The chapters before the block, passed through the game's client on the server.
            GameData* gd = GameData::Instance();
            for (int ch = 1; ch < blk.first; ++ch) {
                gd->SetSelChID(ch);
                stars[ch] = ch % 4;
                bool done = false;
                gd->PassChapter({}, stars[ch], [&] { done = true; });
                ASSERT_TRUE(game.Until([&] { return done; }, 600)) << "the pass of chapter " << ch;
            }
        }
    }
    if (blk.first > 1) {
        GameProcess game(data, events());
        std::optional<nlohmann::json> home = StartToHome(game, false);
        ASSERT_TRUE(home);
        EXPECT_EQ(home->value("cur", 0), blk.first);
        PlayBlock(game, blk, buildFrame);
    }
    if (HasFatalFailure()) return;
    EXPECT_EQ(Count(ReadFile(data / "gamesvr.log"), "GET /Start/AddChPass 200"), blk.last)
        << "every pass reached the server";
    // The pacing table: nothing after the first six chapters, then after every third; the last
    // chapter's next button asks too, before the end-of-game window.
    int pacingExpected = 0;
    for (int ch = std::max(blk.first, 7); ch <= blk.last; ++ch)
        pacingExpected += ch % 3 == 0;
    EXPECT_EQ(pacingAds, pacingExpected) << "after chapters 9, 12, 15, …";
    {
        GameProcess again(data, events());
        std::optional<nlohmann::json> home = StartToHome(again, false);
        ASSERT_TRUE(home);
        GameData* gd = GameData::Instance();
        EXPECT_EQ(gd->CurChID(), blk.last + 1) << "the furthest open chapter read back";
        again.Frames(40);
        for (int ch = 1; ch <= blk.last; ++ch) {
            EXPECT_EQ(gd->GetChXing(ch), stars[ch]) << "chapter " << ch;
            EXPECT_EQ(StarsShown(ch), stars[ch]) << "chapter " << ch << "'s button";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, GameLoop, testing::ValuesIn(Blocks()),
                         [](const testing::TestParamInfo<Block>& info) {
                             return "Chapters" + std::to_string(info.param.first) + "To" +
                                    std::to_string(info.param.last);
                         });

} // namespace
} // namespace playtest
