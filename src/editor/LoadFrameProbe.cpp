/*
 * Finds a chapter's load frame by running this same program as a child process and reading the
 * event log it writes. The chapter, the child's data folder and the log all live in a temporary
 * folder named after the process id, which is deleted at the end whether or not a frame was found.
 * The call blocks its caller until the child ends or the time limit kills it. Failures are logged
 * and come back as -1.
 */
#include "src/editor/LoadFrameProbe.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "src/editor/AtomicFile.h"
#include "src/editor/ChapterWriter.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

// Runs the program with these arguments (no shell) and waits up to timeoutMs; its exit status
// or -1.
int Run(const std::vector<std::string>& args, int timeoutMs) {
    // The pointers refer to the strings in `args`, which must stay unchanged until the spawn. The
    // null pointer at the end is how the child's argument list is terminated.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its own log lines would only clutter the editor's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error code directly, and 0 means that the child was started.
    if (rc != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child is still running, so the loop polls about
    // every 10 ms until it ends or the deadline passes.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // A killed child must still be waited for, or it would stay behind as a zombie
            // process.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child ended by a signal has no exit status and counts as -1, like a timeout.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

int64_t LoadFrameProbe::PlayLoadedFrame(const ChapterCfg& cfg) {
    std::error_code ec;
    // On Linux this link names the running executable, whatever the working directory or the way
    // it was started.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        engine::Log::Error("editor: cannot find the game program to time the chapter's load");
        return -1;
    }
    const fs::path dir = fs::path(engine::Paths::DataFolder()) / ("editor-probe-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so that an old event log
    // cannot be read as this run's.
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    // An id of 0 or less has no file name of its own here, so chapter 1's name is used.
    const fs::path chapter = dir / ChapterCfg::FileNameOf(cfg.id > 0 ? cfg.id : 1);
    const fs::path events = dir / "events.jsonl";
    std::string error;
    int64_t frame = -1;
    if (!AtomicFile::Write(chapter.string(), ChapterWriter::ToText(cfg), error)) {
        engine::Log::Error("editor: " + error + " by PlayLoadedFrame");
    } else {
        // The exit code serves only the message below; a load event found in the log counts even
        // if the child failed or was killed later.
        const int code = Run({exe.string(), "--headless", "--no-render", "--frames", std::to_string(kFramesRun),
                              "--data-dir", (dir / "data").string(), "--events", events.string(),
                              "--chapter-file", chapter.string()},
                             kTimeoutMs);
        std::ifstream in(events);
        // Stops at the first usable load event. If the log was never written, the stream fails at
        // once and the frame stays -1.
        for (std::string line; frame < 0 && std::getline(in, line);) {
            // Parsing without exceptions turns a broken or half-written line into a value that is
            // not an object, which the next check skips.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object() || !j.contains("event") || j["event"] != "chapter loaded") continue;
            const auto& f = j["frame"];
            // Only whole frames from 0 to kFramesRun are accepted. A logged 39 becomes 41, the two
            // extra frames being those by which --play-chapter loads later.
            if (f.is_number_integer() && f.get<int64_t>() >= 0 && f.get<int64_t>() <= kFramesRun)
                frame = f.get<int64_t>() + kRecordReadFrames;
        }
        if (frame < 0)
            engine::Log::Error("editor: the play mode did not load the chapter (exit " + std::to_string(code) +
                               ") by PlayLoadedFrame");
    }
    fs::remove_all(dir, ec);
    return frame;
}
