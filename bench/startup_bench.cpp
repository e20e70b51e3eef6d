// The start of the game, timed from outside: a headless process from its start to the hand-over
// at the end of the start-up scene (kept login, server inside the game, nothing to download, the
// start picture's 2 s on the virtual clock), against a headless process that runs one empty
// scene for as many frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "BenchFigures.h"

namespace {
namespace fs = std::filesystem;

struct Setup {
    fs::path dir;
    int handOverFrame = -1;
};

int Run(const std::string& args) {
    const std::string cmd =
        std::string(BP_GAME_EXE) + " --headless --no-render " + args + " > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The frame of the first event of that name in an event log; -1 when there is none.
int FrameOf(const fs::path& events, const std::string& name) {
    std::ifstream in(events);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_object() && j.value("event", "") == name) return j.value("frame", -1);
    }
    return -1;
}

// One guest login to keep, then a run that tells at which frame the start hands over.
Setup& Prepared() {
    static Setup s = [] {
        Setup r;
        std::string pattern = (fs::temp_directory_path() / "bp-bench-start-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return r;
        r.dir = pattern;
        const fs::path script = r.dir / "login.txt";
        std::ofstream(script) << "200 press 540 1000\n201 release 540 1000\n";
        Run("--data-dir " + (r.dir / "data").string() + " --input " + script.string() + " --frames 400");
        const fs::path events = r.dir / "events.jsonl";
        Run("--data-dir " + (r.dir / "data").string() + " --events " + events.string() + " --frames 400");
        r.handOverFrame = FrameOf(events, "hand over");
        return r;
    }();
    return s;
}

void Timed(benchmark::State& state, const std::string& args) {
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int rc = Run(args);
        auto t1 = std::chrono::steady_clock::now();
        if (rc != 0) state.SkipWithError("the game exited with an error");
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

void BM_StartToHandOver(benchmark::State& state) {
    Setup& s = Prepared();
    if (s.handOverFrame < 0) {
        state.SkipWithError("the start never handed over");
        return;
    }
    state.counters["frames"] = s.handOverFrame;
    Timed(state, "--data-dir " + (s.dir / "data").string() + " --frames " + std::to_string(s.handOverFrame));
}

void BM_EmptySceneSameFrames(benchmark::State& state) {
    Setup& s = Prepared();
    if (s.handOverFrame < 0) {
        state.SkipWithError("the start never handed over");
        return;
    }
    Timed(state, "--empty-scene --data-dir " + (s.dir / "empty").string() + " --frames " +
                     std::to_string(s.handOverFrame));
}

BENCHMARK(BM_StartToHandOver)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptySceneSameFrames)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    int rc = bench::RunWithFigures(argc, argv,
                                   {{"startup_ratio", "BM_StartToHandOver/iterations:8/manual_time",
                                     "BM_EmptySceneSameFrames/iterations:8/manual_time", 1.5}});
    std::error_code ec;
    if (!Prepared().dir.empty()) fs::remove_all(Prepared().dir, ec);
    return rc;
}
