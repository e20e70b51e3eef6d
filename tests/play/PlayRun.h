#pragma once
// Runs the program the way a player's machine would, headless, and reads back what it reported.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace playtest {

namespace fs = std::filesystem;

inline fs::path SourceDir() { return fs::path(BP_SOURCE_DIR); }
inline fs::path Solutions() { return SourceDir() / "tests" / "play" / "solutions"; }
inline fs::path Fixtures() { return SourceDir() / "tests" / "play" / "chapters"; }

// A folder of its own per run, so that parallel tests share no cache, preferences or logs.
class RunDir {
public:
    RunDir() {
        std::string pattern = (fs::temp_directory_path() / "bp-play-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path_ = made;
    }
    ~RunDir() {
        std::error_code ec;
        if (!path_.empty() && !std::getenv("BP_KEEP_PLAY_RUNS")) fs::remove_all(path_, ec);
    }
    RunDir(const RunDir&) = delete;
    RunDir& operator=(const RunDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct GameRun {
    int code = -1;
    std::string output; // stdout and stderr
    std::vector<nlohmann::json> events;

    // The events of this name, in order.
    std::vector<nlohmann::json> Named(const std::string& name) const {
        std::vector<nlohmann::json> out;
        for (const auto& e : events)
            if (e.value("event", "") == name) out.push_back(e);
        return out;
    }
    bool Has(const std::string& name) const { return !Named(name).empty(); }
    // The frame of the first event of this name; -1 when there is none.
    int64_t FrameOf(const std::string& name) const {
        for (const auto& e : events)
            if (e.value("event", "") == name) return e.value("frame", int64_t{-1});
        return -1;
    }
    std::string Describe() const {
        std::string s = "exit " + std::to_string(code) + "\nevents:\n";
        for (const auto& e : events) s += "  " + e.dump() + "\n";
        return s + "output:\n" + output;
    }
};

inline std::vector<nlohmann::json> ReadEvents(const fs::path& file, std::string& problems) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object())
            problems += "line " + std::to_string(n) + " is not a JSON object: " + line + "\n";
        else
            out.push_back(std::move(j));
    }
    return out;
}

// Runs a command line, its output (stdout and stderr) and exit code kept, then reads the event
// log it wrote (none when `events` does not exist).
inline GameRun RunCommand(const std::string& cmd, const fs::path& events) {
    GameRun r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string problems;
    r.events = ReadEvents(events, problems);
    r.output += problems;
    return r;
}

// Runs the game headless (no drawing unless `draw`) with the arguments given, its data folder and
// event log inside `dir`. The arguments come from the tests only; nothing reaches the shell from
// outside.
inline GameRun RunGame(const RunDir& dir, const std::string& args, bool draw = false) {
    const fs::path events = dir.path() / "events.jsonl";
    std::string cmd = std::string(BP_GAME_EXE) + " --headless" + (draw ? "" : " --no-render") + " --data-dir " +
                      (dir.path() / "data").string() + " --events " + events.string() + " " + args;
    return RunCommand(cmd, events);
}

#if defined(__SANITIZE_ADDRESS__)
// X, GL and D-Bus keep allocations to the end of the process; address checks stay on.
constexpr const char* kWindowAsan = "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ";
#else
constexpr const char* kWindowAsan = "";
#endif

// A command (of the tests' own making) under a virtual X server of 1280 × 720, with SDL on it.
inline GameRun RunUnderXvfb(const std::string& command, const fs::path& events) {
    return RunCommand("xvfb-run -a -n " + std::to_string(200 + getpid() % 5000) +
                          " -s '-screen 0 1280x720x24' env SDL_VIDEODRIVER=x11 " + kWindowAsan + command,
                      events);
}

struct Solution {
    int chapter;
    int frames; // enough for the recorded play to finish, with room to spare
};

// Every shipped chapter and how long its recorded solution takes.
inline const Solution kSolutions[] = {
    {1, 800},
    {2, 700},
    {3, 600},
    {4, 500},
    {5, 600},
    {6, 700},
    {7, 800},
    {8, 600},
    {9, 600},
    {10, 700},
    {11, 600},
    {12, 600},
    {13, 1400},
    {14, 800},
    {15, 700},
    {16, 600},
    {17, 700},
    {18, 800},
    {19, 600},
    {20, 600},
    {21, 700},
    {22, 600},
    {23, 700},
    {24, 450},
    {25, 600},
    {26, 520},
    {27, 760},
    {28, 700},
    {29, 620},
    {30, 900},
};

inline void PrintTo(const Solution& s, std::ostream* os) { *os << "chapter " << s.chapter; }

// The solution script of a chapter: tests/play/solutions/chNNNN.txt.
inline fs::path SolutionOf(int chapter) {
    char name[32];
    std::snprintf(name, sizeof name, "ch%04d.txt", chapter);
    return Solutions() / name;
}

// The frame at which play mode builds a chapter: its recorded solution's frames count from there.
inline int PlayModeBuildFrame(int chapter) {
    RunDir dir;
    GameRun r = RunGame(dir, "--play-chapter " + std::to_string(chapter) + " --frames 80");
    return static_cast<int>(r.FrameOf("chapter loaded"));
}

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shipped chapter's record in the source content: content/resfile/chapter/chNNNN.asset.
inline fs::path ChapterFile(int chapter) {
    char name[32];
    std::snprintf(name, sizeof name, "ch%04d.asset", chapter);
    return SourceDir() / "content" / "resfile" / "chapter" / name;
}

// The chapters the content ships: ch0001.asset on, without a gap.
inline int ShippedChapters() {
    int n = 0;
    while (fs::exists(ChapterFile(n + 1)))
        ++n;
    return n;
}

} // namespace playtest
