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
constexpr Point kPauseHome{300, 1210};
// The first and third chapter buttons of the page the home screen opens on.
constexpr Point kHomeFirstButton{310, 870};
constexpr Point kHomeThirdButton{310, 1060};
// Chapters per home page without a server session.
constexpr int kPageChapters = 10;

// 80 ms on a clock of 1/60 s frames: the frames after the fade-in at which stars 1-3 light.
constexpr int kStarFrames[] = {5, 10, 15};

// A fade of `frames` frames started in frame `from` ends in frame `to`: the tween pump steps a
// tween in the frame it was started when that comes before the pump.
bool FadeOf(int64_t from, int64_t to, int frames) {
    return to - from == frames || to - from == frames - 1;
}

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
std::vector<nlohmann::json> WindowEvents(const GameRun& r, const std::string& name,
                                         const std::string& window) {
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
// 80 ms apart after the fade, the board is cleared; next plays chapter 2, the content's next one.
TEST(WindowFlow, WinShowsStarsThenNextPlaysTheFollowingChapter) {
    RunDir dir;
    const fs::path shots = ShotDir();
    // A first run finds when the window is fully up; the run is deterministic, so the second run
    // can click and take pictures at exact frames.
    GameRun probe = RunGame(dir, Play(1, Script(dir, SolutionOf(1), ""), 800));
    const int64_t shown = FrameOfWindow(probe, "window shown", "UISucess");
    ASSERT_GT(shown, 0) << probe.Describe();

    const int64_t s = shown;
    std::string more = std::to_string(s + 40) + " screenshot " + (shots / "success.png").string() + "\n" +
                       Click(static_cast<int>(s + 45), kSucessNext);
    GameRun r = RunGame(dir, Play(1, Script(dir, SolutionOf(1), more), static_cast<int>(s + 100)), true);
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

    // Next: the window closes and chapter 2 is built on the cleared board.
    const int64_t closed = FrameOfWindow(r, "window closed", "UISucess");
    EXPECT_GT(closed, s);
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]["chapter"], 2);
    EXPECT_GT(loaded[1]["frame"].get<int64_t>(), s + 45);
    EXPECT_TRUE(WindowEvents(r, "window opened", "UIGameEnd").empty());
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["chapter"], 2);
    EXPECT_EQ(stopped[0]["result"], "playing");
    EXPECT_TRUE(fs::exists(shots / "success.png"));
    std::cout << "screenshot: " << (shots / "success.png") << "\n";
}

// Next after the last chapter opens the end-of-game window; its home button opens a home scene
// built without a server session, whose chapter buttons play on.
TEST(WindowFlow, NextOnTheLastChapterEndsTheGameAndHomeNeedsNoServer) {
    const int last = ShippedChapters();
    ASSERT_GT(last, 0);
    RunDir dir;
    const fs::path shots = ShotDir();
    GameRun probe = RunGame(dir, Play(last, Script(dir, SolutionOf(last), ""), 1600));
    const int64_t s = FrameOfWindow(probe, "window shown", "UISucess");
    ASSERT_GT(s, 0) << probe.Describe();

    // The home opens on the selected chapter's page; its first button is a chapter before it.
    const int firstOfPage = (last - 1) / kPageChapters * kPageChapters + 1;
    std::string more = Click(static_cast<int>(s + 45), kSucessNext) + std::to_string(s + 125) + " screenshot " +
                       (shots / "game_end.png").string() + "\n" + Click(static_cast<int>(s + 130), kEndHome) +
                       Click(static_cast<int>(s + 260), kHomeFirstButton);
    GameRun r = RunGame(dir, Play(last, Script(dir, SolutionOf(last), more), static_cast<int>(s + 330)), true);
    SCOPED_TRACE(r.Describe());
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.Has("error"));
    EXPECT_GT(FrameOfWindow(r, "window shown", "UIGameEnd"), FrameOfWindow(r, "window closed", "UISucess"));
    EXPECT_TRUE(r.Has("to home"));
    auto home = r.Named("home shown");
    ASSERT_EQ(home.size(), 1u) << "the home scene does not wait for a server";
    EXPECT_EQ(home[0]["cur"], last + 1) << "the chapters this run has opened: all";
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1]["chapter"], firstOfPage) << "a chapter button of the home plays it";
    auto scenes = r.Named("scene loaded");
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[1]["scene"], "GameMain");
    EXPECT_EQ(scenes[2]["scene"], "GameScene");
    EXPECT_TRUE(fs::exists(shots / "game_end.png"));
    std::cout << "screenshot: " << (shots / "game_end.png") << "\n";
}

// A chapter file plays as the chapter of its id: next plays the content's chapter after it, and
// back from the home scene the file, not the content's chapter, is played for that id.
TEST(WindowFlow, AChapterFileStandsForItsChapterThroughNextAndHome) {
    constexpr int kId = 3;
    RunDir dir;
    std::ifstream in(ChapterFile(kId));
    nlohmann::json cfg = nlohmann::json::parse(in);
    // One more piece than the content's record: a hint picture off the ball's way.
    cfg["dataSet"].push_back({{"nType", 12}, {"szName", "devHint"}, {"fXPos", 4}, {"fYPos", 8}});
    const fs::path file = dir.path() / "tried.asset";
    std::ofstream(file) << cfg.dump();
    auto play = [&](const fs::path& script, int frames) {
        return "--chapter-file " + file.string() + " --input " + script.string() + " --frames " +
               std::to_string(frames);
    };
    GameRun content = RunGame(dir, "--play-chapter " + std::to_string(kId) + " --frames 60");
    ASSERT_TRUE(content.Has("chapter loaded")) << content.Describe();
    const int contentObjects = content.Named("chapter loaded")[0]["objects"];
    GameRun probe = RunGame(dir, play(Script(dir, SolutionOf(kId), ""), 1200));
    const int64_t s = FrameOfWindow(probe, "window shown", "UISucess");
    ASSERT_GT(s, 0) << probe.Describe();

    std::string more = Click(static_cast<int>(s + 45), kSucessNext) + std::to_string(s + 120) + " key escape\n" +
                       Click(static_cast<int>(s + 170), kPauseHome) +
                       Click(static_cast<int>(s + 300), kHomeThirdButton);
    GameRun r = RunGame(dir, play(Script(dir, SolutionOf(kId), more), static_cast<int>(s + 360)));
    SCOPED_TRACE(r.Describe());
    EXPECT_FALSE(r.Has("error"));
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0]["chapter"], kId);
    EXPECT_EQ(loaded[0]["objects"], contentObjects + 1) << "the file's record";
    EXPECT_EQ(loaded[1]["chapter"], kId + 1) << "next: the content's following chapter";
    auto home = r.Named("home shown");
    ASSERT_EQ(home.size(), 1u);
    EXPECT_EQ(home[0]["cur"], kId + 1);
    EXPECT_EQ(loaded[2]["chapter"], kId);
    EXPECT_EQ(loaded[2]["objects"], contentObjects + 1) << "the file again, after the home read the content";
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
    GameRun full = RunGame(
        dir,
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

namespace playtest {
namespace {

// The game in a real window on a virtual X server of 1280 × 720: the window opens portrait and
// inside the screen, the buttons work, a landscape resize is taken, F11 goes fullscreen, and the
// next start opens at the size it was left at, made portrait again.
TEST(RealWindow, OpensInsideTheScreenClicksThroughAndRemembersItsSize) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_FAIL() << "no xvfb-run (scripts/install-deps.sh)";
    RunDir dir;
    const fs::path in = dir.path() / "window.txt";
    std::ofstream(in) << "5 resize 800 600\n"
                      << "120 press 110 100\n122 release 110 100\n" // pause
                      << "170 press 540 920\n172 release 540 920\n" // continue
                      << "200 key r\n"
                      << "220 key f11\n";
    auto run = [&](int frames, const fs::path& script) {
        const fs::path events = dir.path() / "events.jsonl";
        return RunUnderXvfb(std::string(BP_GAME_EXE) + " --data-dir " + (dir.path() / "data").string() +
                                " --events " + events.string() + " --play-chapter 1 --frames " +
                                std::to_string(frames) + (script.empty() ? "" : " --input " + script.string()),
                            events);
    };
    GameRun first = run(240, in);
    SCOPED_TRACE(first.Describe());
    ASSERT_EQ(first.code, 0);
    auto placed = first.Named("window placed");
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_LE(placed[0]["h"].get<int>(), 720) << "a 960-high window does not fit a 720-high screen";
    EXPECT_EQ(placed[0]["w"].get<int>(), placed[0]["h"].get<int>() * 9 / 16);
    EXPECT_FALSE(WindowEvents(first, "window opened", "UIPause").empty()) << "the pause button";
    EXPECT_FALSE(WindowEvents(first, "window closed", "UIPause").empty()) << "continue";
    EXPECT_TRUE(first.Has("restart")) << "R";
    ASSERT_FALSE(first.Named("window fullscreen").empty());
    EXPECT_EQ(first.Named("window fullscreen")[0]["on"], true);

    GameRun second = run(30, {});
    SCOPED_TRACE(second.Describe());
    auto again = second.Named("window placed");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]["h"], 600) << "the height it was left at (before fullscreen)";
    EXPECT_EQ(again[0]["w"], 600 * 9 / 16) << "portrait again";
}

} // namespace
} // namespace playtest
