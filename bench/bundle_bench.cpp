// Opening a 20 MB bundle and reading 500 assets from it by name through the resource loader,
// against reading the same 500 files straight from disk, timed in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchFigures.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/web/WebSystem.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResHelpper.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

namespace fs = std::filesystem;

namespace {

// Names are formatted with %03d in MakeData, so s000 to s499 all have the same length.
constexpr int kAssets = 500;
// Integer division gives 20971520 / 500 = 41943 bytes, so the set totals 20,971,500. Checks
// compare against kAssets * kAssetBytes, so the 20 bytes lost to rounding don't matter.
constexpr size_t kAssetBytes = 20u * 1024 * 1024 / kAssets;

fs::path gRoot;
std::vector<std::string> gNames; // resource names, "bench/sNNN"
std::vector<std::string> gFiles; // the same assets as loose files

// Script assets of incompressible bytes, so the bundle is 20 MB on disk like the loose files.
void MakeData() {
    // The process id keeps runs going on at the same time out of each other's folders.
    gRoot = fs::temp_directory_path() / ("bundle_bench_" + std::to_string(::getpid()));
    fs::remove_all(gRoot);
    fs::create_directories(gRoot / "loose");
    fs::create_directories(gRoot / "pack/BundelRes");
    engine::BundleWriter writer;
    // State of a xorshift generator. It must not start at zero, because shifts and xors of zero
    // stay zero. The fixed start gives the same bytes on each run, and the state carries on from
    // one asset to the next.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < kAssets; ++i) {
        std::vector<uint8_t> bytes(kAssetBytes);
        for (auto& b : bytes) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            b = static_cast<uint8_t>(x);
        }
        char name[16];
        std::snprintf(name, sizeof name, "s%03d", i);
        gNames.push_back(std::string("bench/") + name);
        gFiles.push_back((gRoot / "loose" / (std::string(name) + ".txt")).string());
        // The loose copy is written first, because the Add below moves the bytes away.
        engine::FileIO::WriteAllBytes(gFiles.back(), bytes);
        writer.Add("assets/resfile/script/bench/" + std::string(name) + ".txt", std::move(bytes));
    }
    // The "bench" and 0 of this file name come back in the MappingInfo entries that
    // BundleThroughLoader fills in.
    writer.WriteFile((gRoot / "pack/BundelRes/4_bench_0.ab").string());
    engine::Paths::SetPackagedFolder((gRoot / "pack").string());
    engine::Paths::SetDataFolder((gRoot / "data").string());
    resmgr::ResConfig::_bIsLoaclMode = false;
}

// Each pass sets up a new Application and mapping table with the timer paused, so what is timed is
// the 500 requests, the frames until the last callback and the check.
void BundleThroughLoader(benchmark::State& state) {
    engine::Clock::UseVirtual(true);
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<engine::Application>();
        app->AddSystem(std::make_shared<engine::WebSystem>(0));
        resmgr::ResManager* mgr = resmgr::ResManager::Instance();
        resmgr::MappingTable& table = (*mgr->mappingTables())[resmgr::ERT_Script];
        for (const std::string& n : gNames)
            table[n] = resmgr::MappingInfo{n, "bench", 0, resmgr::ERT_Script, "txt"};
        state.ResumeTiming();

        // The callbacks write to these two by reference, and both start from zero in each pass.
        int done = 0;
        bytes = 0;
        for (const std::string& n : gNames)
            mgr->Loader->LoadScript(n, [&](const std::string& text) {
                bytes += text.size();
                ++done;
            });
        // Loads may finish during the request or in a later frame. The cap of 500 * 2 + 10 = 1010
        // frames ends the wait if an asset never arrives.
        for (int frame = 0; done < kAssets && frame < kAssets * 2 + 10; ++frame)
            app->Frame();
        if (done != kAssets || bytes != kAssets * kAssetBytes) state.SkipWithError("not every asset arrived");

        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kAssets * kAssetBytes));
}

// A file that can't be read adds nothing, so the total falls short and the check below reports it.
void LooseFilesFromDisk(benchmark::State& state) {
    for (auto _ : state) {
        size_t bytes = 0;
        for (const std::string& f : gFiles) {
            auto text = engine::FileIO::ReadAllText(f);
            if (text) bytes += text->size();
        }
        if (bytes != kAssets * kAssetBytes) state.SkipWithError("a file was not read");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(kAssets * kAssetBytes));
}

} // namespace

// UseRealTime appends "/real_time" to the reported name, which main's figure has to spell out.
BENCHMARK(BundleThroughLoader)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LooseFilesFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// MakeData has to run before the benchmarks, which take their names and paths from gNames and
// gFiles.
int main(int argc, char** argv) {
    engine::Log::SetMinLevel(engine::LogLevel::Warning);
    MakeData();
    int rc = bench::RunWithFigures(
        argc, argv,
        {{"bundle_load_ratio", "BundleThroughLoader/real_time", "LooseFilesFromDisk/real_time", 1.5}});
    std::error_code ec;
    // The error_code overload doesn't throw for a file system error, so a failed cleanup still
    // lets rc be returned.
    fs::remove_all(gRoot, ec);
    return rc;
}
