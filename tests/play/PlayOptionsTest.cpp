/*
 * Runs the game program with good and bad command lines and checks its exit code, its printed
 * messages and its event log. Arguments that must be refused mostly go through RunPlain, which
 * captures output only; runs that get as far as playing go through RunGame, which adds a data
 * folder and an event log in a RunDir. The tests tell two failures apart: code 2 for arguments or
 * files refused at the start, code 1 for a chapter that cannot be found once running. The last
 * suite draws each chapter and checks the screenshot.
 */
#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

// Returns output and exit code only; events stays empty, so Has and Named find nothing in this
// result. If the command cannot be started, code keeps its initial -1.
GameRun RunPlain(const std::string& args) {
    // Without --headless and the run folder: for checks that fail before anything starts.
    std::string cmd = std::string(BP_GAME_EXE) + " " + args + " 2>&1";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    // Read to the end before pclose: closing the pipe early could stop a program that is still
    // writing and lose the message a test looks for.
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    int status = pclose(p);
    // pclose returns a wait status, not the exit code itself, so it has to be unpacked. The -1
    // matches no code these tests expect.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(PlayOptions, HelpListsThePlayOptions) {
    GameRun r = RunPlain("--help");
    EXPECT_EQ(r.code, 0);
    // Only the presence of each name is checked, so the help text can be reworded freely.
    for (const char* opt : {"--play-chapter", "--chapter-file", "--events", "--local", "--content", "--data-dir"})
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

TEST(PlayOptions, UnusableArgumentsAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--play-chapter 0", "chapter number"},
        {"--play-chapter abc", "chapter number"},
        {"--play-chapter -4", "chapter number"},
        {"--play-chapter 99999999999", "chapter number"},
        {"--play-chapter", "needs a value"},
        {"--play-chapter 1 --chapter-file x.asset", "use one"},
        {"--local a --content b", "use one"},
        {"--events", "needs a value"},
    };
    for (const auto& c : cases) {
        // The fixed options come first because two cases end with an option that lacks its value;
        // anything placed after them would be taken as that value. The 2>&1 that RunPlain appends
        // is consumed by the shell and never reaches the program.
        GameRun r = RunPlain(std::string("--headless --no-render ") + c.args);
        EXPECT_EQ(r.code, 2) << c.args << ": " << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
}

TEST(PlayOptions, EventsFileThatCannotBeWrittenStopsTheStart) {
    RunDir dir;
    // The folder "missing" is never created, so the log file cannot be opened. The 5 frames keep
    // the run short should it start after all.
    GameRun r = RunPlain("--headless --no-render --frames 5 --events " + (dir.path() / "missing" / "e.jsonl").string());
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("cannot write"), std::string::npos) << r.output;
}

TEST(PlayOptions, PlaySceneStartsInOrder) {
    RunDir dir;
    GameRun r = RunGame(dir, "--play-chapter 1 --frames 150");
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto scene = r.Named("scene loaded");
    ASSERT_EQ(scene.size(), 1u) << r.Describe();
    EXPECT_EQ(scene[0]["scene"], "GameScene");
    // With the scene loaded at frame 3, for example, the check below wants the chapter at frame 19
    // or later, as 3 + 15 must be less than its frame.
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 1u) << r.Describe();
    EXPECT_EQ(loaded[0]["aims"], 1);
    EXPECT_EQ(loaded[0]["balls"], 1);
    // The chapter is built by the loading screen's step at its frame 15, after the scene is there,
    // and the screen hides only once it is built.
    EXPECT_LT(r.FrameOf("scene loaded") + 15, r.FrameOf("chapter loaded"));
    // A missing "loading done" reads as frame -1, so this also fails when the loading screen never
    // hides.
    EXPECT_LT(r.FrameOf("chapter loaded"), r.FrameOf("loading done"));
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u);
    // The run ends at the frame --frames asked for, and with no input the chapter is still
    // undecided by then.
    EXPECT_EQ(stopped[0]["frame"], 150);
    EXPECT_EQ(stopped[0]["result"], "playing");
}

TEST(PlayOptions, MissingChapterEndsTheRunWithAnError) {
    RunDir dir;
    GameRun r = RunGame(dir, "--play-chapter 999 --frames 200");
    // The number itself is valid, so the arguments are accepted and the failure comes later, with
    // 1 rather than the 2 of a refused command line.
    EXPECT_EQ(r.code, 1) << r.Describe();
    auto errors = r.Named("error");
    ASSERT_EQ(errors.size(), 1u) << r.Describe();
    // The message names the chapter padded to four digits, so 999 is searched for as ch0999.
    EXPECT_NE(errors[0]["message"].get<std::string>().find("ch0999"), std::string::npos) << r.Describe();
    EXPECT_FALSE(r.Has("scene loaded"));
    EXPECT_LT(r.FrameOf("error"), 200) << "the run stops at once";
}

TEST(PlayOptions, ChapterFileIsPlayedDirectly) {
    RunDir dir;
    // A ball above its cup: no input needed.
    GameRun r = RunGame(dir, "--chapter-file " + (Fixtures() / "straight_drop.asset").string() + " --frames 300");
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto won = r.Named("won");
    ASSERT_EQ(won.size(), 1u) << r.Describe();
    // The command line names no chapter, so 42 has to come from the file.
    EXPECT_EQ(won[0]["chapter"], 42);
    EXPECT_EQ(won[0]["stars"], 3);
}

TEST(PlayOptions, ChapterFileWithoutIdIsPlayedAsChapterOne) {
    RunDir dir;
    GameRun r = RunGame(dir, "--chapter-file " + (Fixtures() / "no_id.asset").string() + " --frames 120");
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 1u) << r.Describe();
    EXPECT_EQ(loaded[0]["chapter"], 1);
    // The fallback must also be announced in the printed output, not just show up in the event.
    EXPECT_NE(r.output.find("played as chapter 1"), std::string::npos) << r.output;
}

// Records that cannot become pieces, or whose values are not numbers, are skipped or take their
// defaults; the rest of the chapter is played.
TEST(PlayOptions, BrokenRecordsDoNotStopTheChapter) {
    RunDir dir;
    GameRun r = RunGame(dir, "--chapter-file " + (Fixtures() / "broken_records.asset").string() + " --frames 150");
    ASSERT_EQ(r.code, 0) << r.Describe();
    auto loaded = r.Named("chapter loaded");
    ASSERT_EQ(loaded.size(), 1u) << r.Describe();
    // These count the pieces that were built: one ball and one aim have to survive their broken
    // neighbours.
    EXPECT_EQ(loaded[0]["balls"], 1);
    EXPECT_EQ(loaded[0]["aims"], 1);
    EXPECT_NE(r.output.find("unknown kind"), std::string::npos) << r.output;
    auto stopped = r.Named("stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(stopped[0]["result"], "playing");
}

TEST(PlayOptions, UnusableChapterFilesAreRefused) {
    struct Case {
        std::string file;
        const char* message;
    } cases[] = {
        {(Fixtures() / "no_such.asset").string(), "cannot read"},
        {(Fixtures() / "not_a_chapter.asset").string(), "not a chapter"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that neither reads the event log or data of the other.
        RunDir dir;
        GameRun r = RunGame(dir, "--chapter-file " + c.file + " --frames 50");
        EXPECT_EQ(r.code, 2) << c.file << "\n" << r.Describe();
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST(PlayOptions, LocalModePlaysTheLooseContentFiles) {
    RunDir dir;
    // Uses chapter 1's recorded script and the 800 frames of its kSolutions entry, so only the
    // source of the content differs from the normal solution run.
    GameRun r = RunGame(dir, "--local " + (SourceDir() / "content").string() + " --play-chapter 1 --input " +
                                 SolutionOf(1).string() + " --frames 800");
    ASSERT_EQ(r.code, 0) << r.Describe();
    EXPECT_TRUE(r.Has("won")) << r.Describe();
}

TEST(PlayOptions, LocalModeNeedsAContentFolder) {
    RunDir dir;
    // The run's own folder exists but holds no resfile, which tests the check of the contents
    // rather than of a missing path.
    GameRun r = RunGame(dir, "--local " + dir.path().string() + " --play-chapter 1 --frames 50");
    EXPECT_EQ(r.code, 2) << r.Describe();
    EXPECT_NE(r.output.find("no resfile/"), std::string::npos) << r.output;
}

// Every chapter draws its opening board headless: the scripted screenshot is taken and holds a
// picture (the chapters' look was checked by eye from these).
class ChapterPicture : public ::testing::TestWithParam<Solution> {};

TEST_P(ChapterPicture, StartOfTheChapterIsDrawn) {
    RunDir dir;
    const fs::path shot = dir.path() / "start.png";
    const fs::path script = dir.path() / "shot.txt";
    {
        // The inner block closes the stream, so the script is fully on disk before the game opens
        // it.
        std::ofstream out(script);
        // After the loading screen has gone.
        out << "110 screenshot " << shot.string() << "\n";
    }
    // The run goes to frame 112, just past the screenshot at 110. Passing draw leaves out
    // --no-render, without which there would be no picture to take.
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(GetParam().chapter) + " --input " + script.string() +
                                 " --frames 112",
                        /*draw=*/true);
    ASSERT_EQ(r.code, 0) << r.Describe();
    ASSERT_TRUE(fs::exists(shot)) << r.Describe();
    // PNG packs a single-colour image into very few bytes, so the size tells a drawn board from a
    // blank one without comparing pixels.
    EXPECT_GT(fs::file_size(shot), 20000u) << "a board, not an empty picture";
}

INSTANTIATE_TEST_SUITE_P(Chapters, ChapterPicture, ::testing::ValuesIn(kSolutions),
                         [](const ::testing::TestParamInfo<Solution>& info) {
                             // The number is not padded here: chapter 7 becomes ch7, where the
                             // solution suite has ch0007.
                             return "ch" + std::to_string(info.param.chapter);
                         });

} // namespace
} // namespace playtest
