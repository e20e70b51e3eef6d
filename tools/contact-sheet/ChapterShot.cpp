/*
 * Runs the game as a child process for one chapter, then decides from its exit status, its picture
 * and its event log whether the shot can be used. Start writes the input script and spawns the
 * process without waiting, so several runs can overlap; Finish has to follow, since it reaps the
 * process. Both use pid_, where -1 means there is nothing to wait for, and frame_, which the end
 * of the loading screen is compared with.
 */
#include "tools/contact-sheet/ChapterShot.h"

#include <fcntl.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

ChapterShot::ChapterShot(int id, fs::path chapterFile, fs::path workDir)
    : id_(id), chapterFile_(std::move(chapterFile)), workDir_(std::move(workDir)),
      picture_(workDir_ / "start.png") {}

bool ChapterShot::Start(const std::string& gameExe, int frame) {
    frame_ = frame;
    std::error_code ec;
    // A picture or event log left by an earlier run would otherwise pass the checks in Finish.
    fs::remove_all(workDir_, ec);
    fs::create_directories(workDir_, ec);
    if (ec) {
        error_ = "cannot create " + workDir_.string() + ": " + ec.message();
        return false;
    }
    const fs::path script = workDir_ / "input.txt";
    std::ofstream(script) << frame << " screenshot " << picture_.string() << "\n" << frame + 1 << " quit\n";

    // Arguments go straight to the program (no shell), so odd file names cannot change the command.
    std::vector<std::string> args = {gameExe,          "--headless",
                                     "--chapter-file", chapterFile_.string(),
                                     "--input",        script.string(),
                                     "--frames",       std::to_string(frame + 10),
                                     "--data-dir",     (workDir_ / "data").string(),
                                     "--events",       (workDir_ / "events.jsonl").string()};
    // The pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // has returned.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = (workDir_ / "output.txt").string();
    // The order matters: descriptor 1 is opened on the log first, then 2 becomes a copy of it, so
    // both streams reach output.txt.
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&pid_, gameExe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        pid_ = -1;
        error_ = "cannot start " + gameExe;
        return false;
    }
    return true;
}

bool ChapterShot::Finish() {
    if (pid_ < 0) return false;
    int status = 0;
    // A signal can interrupt the wait; EINTR means try again.
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) {
            error_ = "lost the game process";
            return false;
        }
    }
    // Once reaped, the pid may be reused by the system, so a second Finish must not wait on it.
    pid_ = -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error_ = "the game failed; see " + (workDir_ / "output.txt").string();
        return false;
    }
    if (!fs::exists(picture_)) {
        error_ = "no picture taken; see " + (workDir_ / "output.txt").string();
        return false;
    }
    return LoadingWasOver();
}

bool ChapterShot::LoadingWasOver() {
    // The loading screen slides away over the board; a picture taken before it has gone shows it.
    std::ifstream in(workDir_ / "events.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a broken line becomes a discarded value, which is_object rejects.
        const auto e = nlohmann::json::parse(line, nullptr, false);
        if (!e.is_object() || e.value("event", "") != "loading done") continue;
        const int64_t done = e.value("frame", int64_t{-1});
        // For frame 110, loading done at 109 passes and at 110 does not. The first such event
        // decides.
        if (done >= 0 && done < frame_) return true;
        error_ = "the loading screen still covered frame " + std::to_string(frame_) + " (gone at frame " +
                 std::to_string(done) + "): take a later --frame";
        return false;
    }
    error_ = "the loading screen never finished by frame " + std::to_string(frame_);
    return false;
}
