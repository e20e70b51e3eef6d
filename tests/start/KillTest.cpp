#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/start/StartRun.h"
#include "tests/support/SqliteIntegrity.h"

namespace {
using namespace starttest;

// Starts the game headless without a shell; its pid.
pid_t Spawn(const RunDir& dir, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {BP_GAME_EXE,
                                     "--headless",
                                     "--no-render",
                                     "--data-dir",
                                     (dir.path() / "data").string(),
                                     "--events",
                                     (dir.path() / "events.jsonl").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Headless frames wait only a moment for each network reply, so a loaded machine can run many
// frames before the embedded server answers: the runs get room enough for a slow Init.
constexpr const char* kRunFrames = " --frames 1200";

// The game, with the server inside it, killed while the server writes (the session, the
// heartbeat): the next start opens the same database and carries on as the same player.
TEST(KillTest, TheNextStartAfterAKillMidWriteReadsAConsistentDatabase) {
    RunDir dir;
    const std::string script = WriteScript(dir, "login.txt", TapAt(200, kGuest));
    GameRun first = RunGame(dir, "--input " + script + kRunFrames);
    ASSERT_EQ(first.code, 0) << first.Describe();
    ASSERT_TRUE(first.Has("hand over")) << first.Describe();

    for (const char* writeSent : {"Start/Init", "Start/Heartbeat"}) {
        SCOPED_TRACE(writeSent);
        fs::remove(dir.path() / "events.jsonl"); // only this run's events count
        pid_t pid = Spawn(dir, {"--frames", "100000"});
        ASSERT_GT(pid, 0);
        bool seen = false;
        // Polls the event file of another process; the bound only ends a run that never gets there.
        for (int i = 0; i < 30000 && !seen; ++i) {
            std::string problems;
            GameRun now;
            now.events = playtest::ReadEvents(dir.path() / "events.jsonl", problems);
            seen = !Requests(now, "request sent", writeSent).empty();
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(seen) << "the run never sent " << writeSent;
        EXPECT_EQ(SqliteIntegrity((dir.path() / "data/gamesvr.db").string()), "ok");

        GameRun next = RunGame(dir, kRunFrames);
        ASSERT_EQ(next.code, 0) << next.Describe();
        EXPECT_FALSE(LoginScreenOpened(next)) << "the kept login still holds\n" << next.Describe();
        const auto inits = Requests(next, "request answered", "Start/Init");
        ASSERT_EQ(inits.size(), 1u) << next.Describe();
        EXPECT_EQ(inits[0]["status"], 200) << next.Describe();
        EXPECT_TRUE(next.Has("hand over")) << next.Describe();
    }
}
} // namespace
