// MD5 of a 64 MB file: MD5Helper against the system's md5sum, timed in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchFigures.h"
#include "src/resmgr/MD5Helper.h"

// Writes a pseudo-random file to the temporary directory, hashes it once on each side, and goes on
// to the timed runs only when the digests agree. gFile carries the path from main to both
// benchmark functions, which take no other input, so it must be set and the file written before
// RunWithFigures. Both ways out of main delete the file.
extern char** environ;

namespace {

constexpr size_t kFileSize = 64u * 1024 * 1024;
std::string gFile;

void MakeFile(const std::string& path) {
    std::vector<uint64_t> block(1024 * 1024 / sizeof(uint64_t));
    uint64_t x = 0x9E3779B97F4A7C15ull;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (size_t written = 0; written < kFileSize; written += block.size() * sizeof(uint64_t)) {
        for (uint64_t& v : block) {
            // One xorshift step per 64-bit word. The seed is fixed, so each run hashes the same
            // bytes, and x carries on from block to block, so the 64 blocks of 1 MiB are not
            // copies of one another.
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
}

// md5sum's digest of the file, or "" when it could not be run.
std::string RunMd5sum(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    // File actions run in the child in the order added: the write end becomes its stdout first,
    // and only then are both original descriptors closed.
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    std::string prog = "md5sum", arg = path;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "md5sum", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t got;
    while (rc == 0 && (got = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(got));
    close(fds[0]);
    if (rc != 0) return {};
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() < 32) return {};
    return out.substr(0, 32);
}

void MD5Helper64MB(benchmark::State& state) {
    for (auto _ : state) {
        std::string d = resmgr::MD5Helper::GetMD5HashFromFile(gFile);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

void md5sum64MB(benchmark::State& state) {
    for (auto _ : state) {
        std::string d = RunMd5sum(gFile);
        if (d.empty()) state.SkipWithError("md5sum could not be run");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kFileSize));
}

// Fixed counts: each run is ~0.1 s, and both sides get the same number, whatever min_time says.
BENCHMARK(MD5Helper64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
// Real time is needed here because md5sum burns its CPU time in a child process.
BENCHMARK(md5sum64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    gFile = (std::filesystem::temp_directory_path() / ("md5_bench_" + std::to_string(getpid()) + ".bin"))
                .string();
    MakeFile(gFile);
    // Both sides read from the page cache, and must agree before their times mean anything.
    std::string ours = resmgr::MD5Helper::GetMD5HashFromFile(gFile);
    std::string theirs = RunMd5sum(gFile);
    // Two failures would give two equal empty strings, so the empty test comes first.
    if (ours.empty() || ours != theirs) {
        std::fprintf(stderr, "MD5Helper gave '%s', md5sum '%s'\n", ours.c_str(), theirs.c_str());
        std::printf("figure md5_ratio nan ratio target <= 1.1 FAIL\n");
        std::filesystem::remove(gFile);
        return 1;
    }
    // These names carry the suffixes made by Iterations(8) and UseRealTime(), so they must change
    // together with the registrations.
    int rc = bench::RunWithFigures(
        argc, argv,
        {{"md5_ratio", "MD5Helper64MB/iterations:8/real_time", "md5sum64MB/iterations:8/real_time", 1.1}});
    std::filesystem::remove(gFile);
    return rc;
}
