// The play scene's windows as a player meets them: the program runs headless on the virtual
// clock with scripted input, and the event log tells what opened, when, and how the play stood.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

// Screen points (pixels of the 1080 × 1920 headless screen, origin top left) of the buttons in
// the window templates.
struct Point {
    int x, y;
};
constexpr Point kSucessNext{810, 1390};
constexpr Point kFailReset{740, 1190};
constexpr Point kEndHome{540, 1300};
constexpr Point kPauseContinue{540, 920};
constexpr Point kBtnsSound{810, 120};

// 80 ms on a clock of 1/60 s frames: the frames after the fade-in at which stars 1-3 light.
constexpr int kStarFrames[] = {5, 10, 15};

// A fade of `frames` frames started in frame `from` ends in frame `to`: the tween pump steps a
// tween in the frame it was started when that comes before the pump.
bool FadeOf(int64_t from, int64_t to, int frames) { return to - from == frames || to - from == frames - 1; }

fs::path ShotDir() {
    fs::path dir = fs::path(BP_BUILD_DIR) / "screenshots" / "ui";
    fs::create_directories(dir);
    return dir;
}

std::string Click(int frame, Point p) {
    return std::to_string(frame) + " press " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n" +
           std::to_string(frame + 2) + " release " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

// The events of this name for this window.
std::vector<nlohmann::json> WindowEvents(const GameRun& r, const std::string& name, const std::string& window) {
    std::vector<nlohmann::json> out;
    for (const auto& e : r.Named(name))
        if (e.value("window", "") == window) out.push_back(e);
    return out;
}

int64_t FrameOfWindow(const GameRun& r, const std::string& name, const std::string& window) {
    auto ev = WindowEvents(r, name, window);
    return ev.empty() ? -1 : ev.front().value("frame", int64_t{-1});
}

// A chapter's solution followed by more lines of input.
fs::path Script(const RunDir& dir, const fs::path& base, const std::string& more) {
    fs::path out = dir.path() / "input.txt";
    std::ifstream in(base);
    std::ofstream o(out);
    o << in.rdbuf() << "\n" << more;
    return out;
}

std::string Play(int chapter, const fs::path& script, int frames) {
    return "--play-chapter " + std::to_string(chapter) + " --input " + script.string() + " --frames " +
           std::to_string(frames);
}

// Chapter 1 won: the success window fades in, the pass goes to the game data, the stars light
// 80 ms apart after the fade, the board is cleared; next on the only chapter opens the
// end-of-game window, whose home button loads the home scene.
TEST(WindowFlow, WinShowsStarsThenNextEndsTheGame) {
    RunDir dir;
    const fs::path shots = ShotDir();
    // A first run finds when the window is fully up; the run is deterministic, so the second run
    // can click and take pictures at exact frames.
    GameRun probe = RunGame(dir, Play(1, Script(dir, SolutionOf(1), ""), 800));
    const int64_t shown = FrameOfWindow(probe, "window shown", "UISucess");
    ASSERT_GT(shown, 0) << probe.Describe();

    const int64_t s = shown;
    std::string more = std::to_string(s + 40) + " screenshot " + (shots / "success.png").string() + "\n" +
                       Click(static_cast<int>(s + 45), kSucessNext) + std::to_string(s + 125) + " screenshot " +
                       (shots / "game_end.png").string() + "\n" + Click(static_cast<int>(s + 130), kEndHome);
    GameRun r = RunGame(dir, Play(1, Script(dir, SolutionOf(1), more), static_cast<int>(s + 180)), true);
    SCOPED_TRACE(r.Describe());

    auto won = r.Named("won");
    ASSERT_EQ(won.size(), 1u);
    EXPECT_EQ(won[0]["stars"], 3);
    // The pass information "|3" (as sent, "|" escaped in the URL).
    EXPECT_NE(r.output.find("Start/AddChPass?userID=0&chID=1&passInfo=%7C3"), std::string::npos)
        << "the pass is handed to the game data when the window opens";
    ASSERT_EQ(FrameOfWindow(r, "window shown", "UISucess"), s);
    EXPECT_TRUE(FadeOf(FrameOfWindow(r, "window opened", "UISucess"), s, 30)) << "a fade of 0.5 s";

    auto stars = r.Named("star shown");
    ASSERT_EQ(stars.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stars[i]["star"], i + 1);
        EXPECT_EQ(stars[i]["frame"].get<int64_t>(), s + kStarFrames[i]) << "star " << i + 1;
    }
    auto progress = r.Named("progress shown");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back()["frame"].get<int64_t>(), s + kStarFrames[2]) << "with the last star";

    // Next: the window closes, there is no chapter after this one, the end-of-game window opens.
    EXPECT_GT(FrameOfWindow(r, "window closed", "UISucess"), s);
    EXPECT_GT(FrameOfWindow(r, "window shown", "UIGameEnd"), FrameOfWindow(r, "window closed", "UISucess"));
    EXPECT_TRUE(r.Has("to home"));
    auto scenes = r.Named("scene loaded");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back()["scene"], "GameMain");
    EXPECT_GE(scenes.back()["frame"].get<int64_t>(), r.FrameOf("to home")) << "at the end of the frame";
    EXPECT_TRUE(fs::exists(shots / "success.png"));
    EXPECT_TRUE(fs::exists(shots / "game_end.png"));
    std::cout << "screenshots: " << (shots / "success.png") << " " << (shots / "game_end.png") << "\n";
}

// A lost chapter: the fail window; restart pressed while it still fades in closes it and builds
// the chapter again, and the fade-in that was cut short never clears the new board.
TEST(WindowFlow, RestartWhileTheFailWindowFadesIn) {
    RunDir dir;
    const fs::path script = SourceDir() / "tests" / "play" / "losing" / "fall_out_ch0009.txt";
    GameRun probe = RunGame(dir, Play(9, Script(dir, script, ""), 600));
    const int64_t opened = FrameOfWindow(probe, "window opened", "UIFail");
    const int64_t shown = FrameOfWindow(probe, "window shown", "UIFail");
    ASSERT_GT(opened, 0) << probe.Describe();
    ASSERT_TRUE(FadeOf(opened, shown, 30)) << probe.Describe();
    ASSERT_EQ(probe.Named("lost").size(), 1u);

    const fs::path shots = ShotDir();
    GameRun full = RunGame(dir,
                           Play(9,
                                Script(dir, script,
                                       std::to_string(shown + 20) + " screenshot " + (shots / "fail.png").string() + "\n"),
                                static_cast<int>(shown + 25)),
                           true);
    EXPECT_TRUE(fs::exists(shots / "fail.png")) << full.Describe();
    std::cout << "screenshot: " << (shots / "fail.png") << "\n";

    GameRun r = RunGame(dir, Play(9, Script(dir, script, Click(static_cast<int>(opened + 10), kFailReset)),
                                  static_cast<int>(opened + 120)));
    SCOPED_TRACE(r.Describe());
    EXPECT_TRUE(r.Has("restart"));
    EXPECT_TRUE(WindowEvents(r, "window shown", "UIFail").empty()) << "the cut fade-in never completes";
    EXPECT_GT(FrameOfWindow(r, "window closed", "UIFail"), opened + 10);
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["result"], "playing") << "a new play after the restart";
    ASSERT_EQ(stopped[0]["balls"].size(), 1u);
    EXPECT_EQ(stopped[0]["balls"][0]["state"], "on board") << "the rebuilt board stays";
}

// Escape before the windows exist does nothing; once they do it opens the pause menu, a second
// Escape adds nothing, continue closes it, and R restarts the chapter like the restart button.
TEST(WindowFlow, PauseByEscapeContinueAndRestartByKey) {
    RunDir dir;
    const fs::path shots = ShotDir();
    const fs::path in = dir.path() / "pause.txt";
    std::ofstream(in) << "1 key escape\n"
                      << "150 key escape\n"
                      << "190 screenshot " << (shots / "pause.png").string() << "\n"
                      << "200 key escape\n"
                      << Click(210, kPauseContinue) << "260 key r\n";
    GameRun r = RunGame(dir, Play(1, in, 300), true);
    SCOPED_TRACE(r.Describe());
    auto opened = WindowEvents(r, "window opened", "UIPause");
    ASSERT_EQ(opened.size(), 1u) << "the first Escape comes before the windows, the third finds it open";
    EXPECT_EQ(opened[0]["frame"], 150);
    auto closed = WindowEvents(r, "window closed", "UIPause");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_TRUE(FadeOf(212, closed[0]["frame"].get<int64_t>(), 12)) << "continue fades out in 0.2 s";
    auto restart = r.Named("restart");
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0]["frame"], 260);
    EXPECT_TRUE(fs::exists(shots / "pause.png"));
    std::cout << "screenshot: " << (shots / "pause.png") << "\n";
}

} // namespace
} // namespace playtest
