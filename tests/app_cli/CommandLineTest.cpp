/*
 * Runs the built game as a separate process and checks its exit code and printed text. RunGame
 * passes the arguments through a shell and collects both. The cases expect 0 for a completed run,
 * 1 when no display can be opened and 2 for refused arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {
struct Result {
    int code;
    std::string output;
};

// Runs the game with fixed arguments (no user text reaches the shell).
Result RunGame(const std::string& args, const std::string& env = "") {
    // The env text goes in front of the program, so it can be assignments or an env command.
    // Standard error is merged in, so a message is found whichever stream it was written to.
    std::string cmd = (env.empty() ? "" : env + " ") + std::string(BP_GAME_EXE) + " " + args + " 2>&1";
    Result r{-1, {}};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    // Reads to the end before pclose, so the child cannot block on a full pipe while the parent
    // waits for it.
    while (size_t n = fread(buf.data(), 1, buf.size(), p))
        r.output.append(buf.data(), n);
    int status = pclose(p);
    // An exit status exists only after a normal exit; otherwise -1 is returned, which no test
    // expects.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}
} // namespace

TEST(CommandLine, HelpListsTheOptions) {
    auto r = RunGame("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--headless", "--frames", "--input", "--no-render"})
        EXPECT_NE(r.output.find(opt), std::string::npos) << opt;
}

TEST(CommandLine, HeadlessRunStopsAfterItsFrames) {
    auto r = RunGame("--headless --no-render --frames 120");
    EXPECT_EQ(r.code, 0) << r.output;
}

// Without a display a windowed run stops at once and says how to run without one.
TEST(CommandLine, NoDisplayIsAnErrorThatNamesHeadless) {
    // Both display variables are removed and the x11 driver is forced, so SDL cannot fall back to
    // a driver that works without a display.
    auto r = RunGame("--frames 5", "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST(CommandLine, BadArgumentsAreRefused) {
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {{"--frames", "needs a value"},
                 {"--frames -3", "whole number"},
                 {"--bogus", "unknown option"},
                 {"--no-render", "only with --headless"}};
    for (auto& c : cases) {
        auto r = RunGame(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << ": " << r.output;
    }
}
