#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

// Lowest point of the board a ball can be seen at: the bottom edge of the screen.
constexpr double kScreenBottom = -9.6;

struct Loss {
    const char* name;
    int chapter;
    const char* script; // in tests/play/losing/
    int frames;
    // How the ball that lost ended, as the result event reports it.
    std::function<void(const nlohmann::json& balls)> check;
};

const nlohmann::json* BallNamed(const nlohmann::json& balls, const std::string& name) {
    for (const auto& b : balls)
        if (b.value("name", "") == name) return &b;
    return nullptr;
}

const Loss kLosses[] = {
    {"WrongAim", 10, "wrong_aim_ch0010.txt", 500,
     [](const nlohmann::json& balls) {
         const nlohmann::json* b = BallNamed(balls, "ball1");
         ASSERT_NE(b, nullptr) << balls.dump();
         // Stopped in cup 2, not fallen: it is still on the board, above the platform.
         EXPECT_EQ((*b)["state"], "on board");
         EXPECT_GT((*b)["y"].get<double>(), -6.0);
     }},
    {"FallOut", 9, "fall_out_ch0009.txt", 600,
     [](const nlohmann::json& balls) {
         ASSERT_EQ(balls.size(), 1u);
         EXPECT_EQ(balls[0]["state"], "on board");
         EXPECT_LT(balls[0]["y"].get<double>(), kScreenBottom) << "lost only once below the board";
     }},
    {"Spikes", 6, "spikes_ch0006.txt", 600,
     [](const nlohmann::json& balls) {
         ASSERT_EQ(balls.size(), 1u);
         EXPECT_EQ(balls[0]["state"], "gone") << "the spikes shatter the ball";
     }},
    {"TurningSpikes", 21, "wheel_spikes_ch0021.txt", 500,
     [](const nlohmann::json& balls) {
         ASSERT_EQ(balls.size(), 1u);
         EXPECT_EQ(balls[0]["state"], "gone") << "spikes riding the wheel shatter the ball as well";
     }},
    {"WrongCupPastTheLid", 25, "wrong_cup_ch0025.txt", 400,
     [](const nlohmann::json& balls) {
         const nlohmann::json* b = BallNamed(balls, "ball2");
         ASSERT_NE(b, nullptr) << balls.dump();
         // Rolled over the divider (at x 0.4) and stopped in cup 1, still on the board.
         EXPECT_EQ((*b)["state"], "on board");
         EXPECT_LT((*b)["x"].get<double>(), 0.4);
         EXPECT_GT((*b)["y"].get<double>(), kScreenBottom);
     }},
    {"RiddenOffByTheDoor", 15, "door_too_soon_ch0015.txt", 600,
     [](const nlohmann::json& balls) {
         const nlohmann::json* b = BallNamed(balls, "ball");
         ASSERT_NE(b, nullptr) << balls.dump();
         // Carried right by the opening door, past the cup, and down off the board.
         EXPECT_GT((*b)["x"].get<double>(), 2.5);
         EXPECT_LT((*b)["y"].get<double>(), kScreenBottom);
     }},
};

class LosingPlay : public ::testing::TestWithParam<Loss> {};

TEST_P(LosingPlay, EndsInLost) {
    const Loss& l = GetParam();
    RunDir dir;
    const fs::path script = SourceDir() / "tests" / "play" / "losing" / l.script;
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(l.chapter) + " --input " + script.string() +
                                 " --frames " + std::to_string(l.frames));
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto lost = r.Named("lost");
    ASSERT_EQ(lost.size(), 1u) << r.Describe();
    EXPECT_EQ(lost[0]["chapter"], l.chapter);
    EXPECT_FALSE(r.Has("won")) << r.Describe();
    l.check(lost[0]["balls"]);
    // The end-of-run report agrees.
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u) << r.Describe();
    EXPECT_EQ(stopped[0]["result"], "lost");
}

INSTANTIATE_TEST_SUITE_P(Ways, LosingPlay, ::testing::ValuesIn(kLosses),
                         [](const ::testing::TestParamInfo<Loss>& info) { return std::string(info.param.name); });

// Chapter 8's ball 2 is marked "ballfail": falling off the board only removes it.
TEST(LosingPlay, ExpendableBallFallingOutDoesNotLose) {
    RunDir dir;
    const fs::path script = SourceDir() / "tests" / "play" / "losing" / "ballfail_ch0008.txt";
    GameRun r = RunGame(dir, "--play-chapter 8 --input " + script.string() + " --frames 500");
    ASSERT_EQ(r.code, 0) << r.Describe();
    EXPECT_FALSE(r.Has("lost")) << r.Describe();
    EXPECT_FALSE(r.Has("won")) << r.Describe();
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u) << r.Describe();
    EXPECT_EQ(stopped[0]["result"], "playing");
    const auto& balls = stopped[0]["balls"];
    ASSERT_EQ(balls.size(), 2u) << balls.dump();
    EXPECT_EQ(balls[0]["state"], "gone") << "ball 2 fell out and was removed";
    const nlohmann::json* main = BallNamed(balls, "ball");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ((*main)["state"], "on board");
}

} // namespace
} // namespace playtest
