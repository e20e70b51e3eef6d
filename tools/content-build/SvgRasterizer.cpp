/*
 * Turns SVG files into PNGs by running an external converter, and keeps the results in a cache
 * folder. Rasterize looks up the cache path, returns a PNG newer than its source at once, and
 * otherwise has RunConverter write a partial file that is checked and renamed into the cache.
 * Failures are logged here and reach the caller as an empty path.
 */
#include "tools/content-build/SvgRasterizer.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"
#include "src/resmgr/MD5Helper.h"

// POSIX leaves this declaration to the program; it passes this process's environment on to the
// converter.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// A missing file or one shorter than 8 bytes fails the count test, so it is not taken for a PNG.
bool HasPngSignature(const fs::path& file) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::ifstream in(file, std::ios::binary);
    unsigned char head[8] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    return in.gcount() == sizeof head && std::memcmp(head, kSig, sizeof head) == 0;
}

} // namespace

SvgRasterizer::SvgRasterizer(std::string program, fs::path cacheDir)
    : program_(std::move(program)), cacheDir_(std::move(cacheDir)) {}

fs::path SvgRasterizer::CachePath(const fs::path& svg) const {
    // Keyed by the source's own path so a changed copy elsewhere (a variant) never takes the
    // base content's PNG, whatever the two files' times.
    std::error_code ec;
    // Normalising makes "a/../b.svg" and "b.svg" share one cache entry.
    fs::path abs = fs::absolute(svg, ec).lexically_normal();
    std::string key = resmgr::MD5Helper::GetMD5Value(abs.string()).substr(0, 16);
    return cacheDir_ / (key + "_" + svg.stem().string() + ".png");
}

fs::path SvgRasterizer::Rasterize(const fs::path& svg) {
    fs::path png = CachePath(svg);
    std::error_code ec;
    auto svgTime = fs::last_write_time(svg, ec);
    if (ec) {
        engine::Log::Error("cannot read " + svg.string() + ": " + ec.message() + " by Rasterize");
        return {};
    }
    auto pngTime = fs::last_write_time(png, ec);
    // Strictly newer: with equal times the SVG may have changed just after the PNG was made, so it
    // is converted again. A missing PNG sets ec and is converted too.
    if (!ec && pngTime > svgTime) {
        ++reused_;
        return png;
    }
    fs::create_directories(cacheDir_, ec);
    if (ec) {
        engine::Log::Error("cannot create " + cacheDir_.string() + ": " + ec.message() + " by Rasterize");
        return {};
    }
    fs::path tmp = png;
    tmp += ".part";
    fs::remove(tmp, ec);
    if (!RunConverter(svg, tmp)) {
        fs::remove(tmp, ec);
        return {};
    }
    if (!HasPngSignature(tmp)) {
        engine::Log::Error("rsvg-convert gave no PNG for " + svg.string() + " by Rasterize");
        fs::remove(tmp, ec);
        return {};
    }
    // The cache name appears after the checks, so an interrupted conversion leaves a .part file
    // that the time test above does not look at.
    fs::rename(tmp, png, ec);
    if (ec) {
        engine::Log::Error("cannot store " + png.string() + ": " + ec.message() + " by Rasterize");
        fs::remove(tmp, ec);
        return {};
    }
    ++rasterised_;
    return png;
}

bool SvgRasterizer::RunConverter(const fs::path& svg, const fs::path& png) {
    std::error_code ec;
    // Absolute paths: a file name starting with "-" can never read as an option.
    std::string in = fs::absolute(svg, ec).string();
    std::string out = fs::absolute(png, ec).string();
    // 96 dpi makes one SVG user unit one pixel, which is what "own pixel size" means.
    std::vector<std::string> args = {program_,     "--format=png",    "--dpi-x=96",
                                     "--dpi-y=96", "--output=" + out, in};
    // argv points into the strings of args, so args must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // No shell is involved, so spaces and quotes in file names need no escaping. The error code is
    // the return value, not errno.
    int rc = posix_spawnp(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        engine::Log::Error("cannot run " + program_ + ": " + std::strerror(rc) +
                           (rc == ENOENT ? " (install librsvg2-bin)" : "") + " by Rasterize");
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait while the converter still runs, so EINTR means wait again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            engine::Log::Error(std::string("lost rsvg-convert: ") + std::strerror(errno) + " by Rasterize");
            return false;
        }
    }
    // The exit code has a meaning just after a normal exit; a converter ended by a signal is
    // reported as killed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        engine::Log::Error(
            "rsvg-convert failed (" +
            (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : std::string("killed")) +
            ") on " + svg.string() + " by Rasterize");
        return false;
    }
    return true;
}
