/*
 * Fills a LoadOptions from the command line, checking each value as it is read. Parse stops at the
 * first bad argument and describes it in error; numeric values go through Number, which also
 * enforces their range.
 */
#include "LoadOptions.h"

#include <cstdlib>

namespace {
// Accepts text only when strtod consumes all of it and the result lies in min to max, both
// included. Empty text leaves end at text, "5s" leaves it at the "s", and NaN fails the
// comparisons.
bool Number(const char* text, double min, double max, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0' && out >= min && out <= max;
}
} // namespace

const char* LoadOptions::Help() {
    return R"(usage: gamesvr-load --server URL [--server URL ...] [options]
Simulated players on real client sessions against one or more gamesvr instances.

  --server URL     a gamesvr base URL (repeat for several instances; players alternate)
  --players N      simulated players (default 50)
  --rate R         requests per second per player (default 5); 0 = closed loop: each player
                   sends its next request as soon as the last is answered (saturation)
  --duration S     seconds of load (default 10)
  --max-chapter N  chapters the players pass (default 50)
Prints throughput, p50/p99 latency and errors, then checks every player's stored progress
against what it sent; exits 1 when a check fails or a request failed.
)";
}

// The final result is read from error, so the caller must pass it in empty. --help returns at
// once, before the check that a server was given.
bool LoadOptions::Parse(int argc, char** argv, std::string& error, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            help = true;
            return true;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        double n = 0;
        if (arg == "--server") {
            std::string url = value;
            if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
                error = "--server needs an http(s) URL";
                return false;
            }
            // SimPlayer appends request paths directly to the base URL's path, so that must end in
            // a slash.
            if (url.back() != '/') url += '/';
            servers.push_back(url);
        } else if (arg == "--players" && Number(value, 1, 10000, n)) {
            players = static_cast<int>(n);
        } else if (arg == "--rate" && Number(value, 0, 1000, n) && (n == 0 || n >= 0.1)) {
            rate = n;
        } else if (arg == "--duration" && Number(value, 0.1, 86400, n)) {
            duration = n;
        } else if (arg == "--max-chapter" && Number(value, 1, 1000, n)) {
            maxChapter = static_cast<int>(n);
        } else {
            // A number that is malformed or out of range fails its branch's condition and lands
            // here too, just like an unknown option.
            error = "bad option or value: " + arg + " " + value;
            return false;
        }
    }
    if (servers.empty()) error = "give at least one --server";
    return error.empty();
}
