/*
 * Plays each entry of kSolutions through the real game program, once with its recorded input and
 * once with none, and judges the run by its exit code and event log. RunGame starts the process
 * and hands back a GameRun, whose events the checks look up by name. A last test starts no game:
 * it holds the chapter folder against the table and the script files.
 */
#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

class ChapterSolution : public ::testing::TestWithParam<Solution> {};

TEST_P(ChapterSolution, ReplayWinsTheChapter) {
    const Solution& s = GetParam();
    ASSERT_TRUE(fs::exists(SolutionOf(s.chapter))) << SolutionOf(s.chapter);
    RunDir dir;
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(s.chapter) + " --input " + SolutionOf(s.chapter).string() +
                             " --frames " + std::to_string(s.frames));
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto loaded = r.Named("chapter loaded");
    // Stops here on any other count, because the next line reads element 0, which an empty list
    // does not have.
    ASSERT_EQ(loaded.size(), 1u) << r.Describe();
    EXPECT_EQ(loaded[0]["chapter"], s.chapter);
    auto won = r.Named("won");
    ASSERT_EQ(won.size(), 1u) << r.Describe();
    EXPECT_EQ(won[0]["chapter"], s.chapter);
    // A recorded solution is the perfect play: every coin taken.
    EXPECT_EQ(won[0].value("stars", -1), 3) << r.Describe();
    EXPECT_GT(r.FrameOf("won"), r.FrameOf("chapter loaded"));
    EXPECT_FALSE(r.Has("lost")) << r.Describe();
    EXPECT_FALSE(r.Has("error")) << r.Describe();
}

// Doing nothing never wins: every chapter needs the player.
TEST_P(ChapterSolution, IdleBoardIsNotWon) {
    const Solution& s = GetParam();
    RunDir dir;
    // The idle run gets as many frames as the recorded win, so it has the same time to go wrong.
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(s.chapter) + " --frames " + std::to_string(s.frames));
    ASSERT_EQ(r.code, 0) << r.Describe();
    // Without this, a run that never built its chapter would pass as not won.
    ASSERT_TRUE(r.Has("chapter loaded")) << r.Describe();
    EXPECT_FALSE(r.Has("won")) << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(Chapters, ChapterSolution, ::testing::ValuesIn(kSolutions),
                         [](const ::testing::TestParamInfo<Solution>& info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "ch%04d", info.param.chapter);
                             return std::string(name);
                         });

// Every chapter file in the content is one of the solved ones above.
TEST(ChapterContent, EveryShippedChapterHasARecordedSolution) {
    std::vector<int> shipped;
    for (const auto& e : fs::directory_iterator(SourceDir() / "content" / "resfile" / "chapter")) {
        const std::string name = e.path().filename().string();
        int id = 0;
        // %d drops the leading zeros, so ch0010.asset gives 10. Names without a number after "ch"
        // are passed over.
        if (std::sscanf(name.c_str(), "ch%d.asset", &id) == 1) shipped.push_back(id);
    }
    // With no files found, the loop below would pass having checked nothing.
    ASSERT_FALSE(shipped.empty());
    for (int id : shipped) {
        bool solved = false;
        for (const auto& s : kSolutions) solved |= s.chapter == id;
        EXPECT_TRUE(solved) << "chapter " << id << " has no entry in kSolutions";
        EXPECT_TRUE(fs::exists(SolutionOf(id))) << SolutionOf(id);
    }
}

} // namespace
} // namespace playtest
