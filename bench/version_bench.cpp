// Reading a resource server's version file and comparing it with the local one: 20,000 entries
// once against 2,000 entries ten times, timed in the same run. Linear work gives a ratio near 1.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResManager.h"

namespace fs = std::filesystem;

namespace {

fs::path gRoot;

// The three texts of one comparison: the server's file, the cached entry lines and the package's
// file. Every tenth bundle changed on the server; none of them is cached, so each kept entry is
// judged against the package.
struct Files {
    std::string server, package;
    std::vector<std::string> cachedLines;
};

Files MakeFiles(int entries) {
    Files f;
    f.server = f.package = "version:1.0.0\n";
    for (int i = 0; i < entries; ++i) {
        const std::string kind = std::to_string(i % 9), name = "b" + std::to_string(i);
        const std::string md5 = "5b0e2c6f1a9d4e7b8c3f2a1d" + std::to_string(100000 + i);
        const std::string tail = "|7f3e91c0b2d4a6e8f1c3b5d7e9a|3120|" + std::to_string(i % 2);
        const std::string local = kind + "|" + name + "|" + md5 + tail;
        f.package += local + "\n";
        f.cachedLines.push_back(local);
        f.server += kind + "|" + name + "|" + (i % 10 == 0 ? md5 + "x" : md5) + tail + "\n";
    }
    return f;
}

void ReadAndCompare(resmgr::ResManager& mgr, const Files& f, benchmark::State& state) {
    resmgr::VerFileData svr;
    if (!resmgr::ResHelpper::PraseVerFile(f.server, svr)) state.SkipWithError("server file not read");
    const auto down = mgr._CompareVerFile(svr, f.cachedLines, f.package);
    if (down.size() != (svr.lstEntries().size() + 9) / 10) state.SkipWithError("wrong download list");
    benchmark::DoNotOptimize(down.data());
}

void Run(benchmark::State& state, int entries, int times) {
    const Files files = MakeFiles(entries);
    engine::Clock::UseVirtual(true);
    auto app = std::make_unique<engine::Application>();
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    for (auto _ : state)
        for (int i = 0; i < times; ++i)
            ReadAndCompare(*mgr, files, state);
}

void VersionFile20000(benchmark::State& state) {
    Run(state, 20000, 1);
}
void VersionFile2000x10(benchmark::State& state) {
    Run(state, 2000, 10);
}

} // namespace

BENCHMARK(VersionFile20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VersionFile2000x10)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    // Each comparison writes the cached version file (flushed to disk): in memory, so the figure
    // measures the reading and comparing, not ten disk flushes against one.
    const fs::path shm = "/dev/shm";
    gRoot = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) /
            ("version_bench_" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    fs::create_directories(gRoot / "data" / "BundelRes");
    fs::create_directories(gRoot / "pack");
    engine::Paths::SetDataFolder((gRoot / "data").string());
    engine::Paths::SetPackagedFolder((gRoot / "pack").string());
    resmgr::ResConfig::_bIsLoaclMode = false;
    int rc = bench::RunWithFigures(
        argc, argv,
        {{"version_scaling_ratio", "VersionFile20000/real_time", "VersionFile2000x10/real_time", 1.5}});
    std::error_code ec;
    fs::remove_all(gRoot, ec);
    return rc;
}
