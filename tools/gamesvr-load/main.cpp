// gamesvr-load: N simulated players on loopback against one or more gamesvr instances.
#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "LoadOptions.h"
#include "SimPlayer.h"

namespace {
// Takes the element at rank p * (size - 1), rounded down: for 200 values and p = 0.99 that is
// 197.01, so index 197. p must lie in 0 to 1, and an empty list gives 0. nth_element reorders v,
// which does not affect later calls.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(i), v.end());
    return v[i];
}
} // namespace

// Runs one thread per player, joins them all, sums their statistics and only then checks the
// stored progress. Exits with 2 for a bad command line.
int main(int argc, char** argv) {
    LoadOptions options;
    std::string error;
    bool help = false;
    if (!options.Parse(argc, argv, error, help)) {
        std::fprintf(stderr, "gamesvr-load: %s (see --help)\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(LoadOptions::Help(), stdout);
        return 0;
    }
    std::vector<std::unique_ptr<SimPlayer>> players;
    for (int i = 0; i < options.players; ++i)
        players.push_back(std::make_unique<SimPlayer>(options.servers, i, options.maxChapter));
    // every player logs on first, so the measured time is the players' play, not a log-on burst
    std::vector<char> started(players.size(), 0);
    std::chrono::steady_clock::time_point start, deadline;
    // The completion step runs once, after the last player arrives and before any is released, so
    // every thread reads a finished deadline without a lock. The count must equal the number of
    // threads, or they would wait forever.
    std::barrier allLoggedOn(static_cast<std::ptrdiff_t>(players.size()), [&]() noexcept {
        start = std::chrono::steady_clock::now();
        deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(options.duration));
    });
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < players.size(); ++i)
        threads.emplace_back([&, i] {
            // Each thread writes only its own element. That needs char: vector<bool> packs its
            // elements into shared bytes, and neighbouring writes would race.
            started[i] = players[i]->LogOn();
            // A player whose log-on failed must arrive too, or the others would never be released.
            allLoggedOn.arrive_and_wait();
            if (started[i]) players[i]->Run(options.rate, deadline);
        });
    // After the joins, the players and started belong to this thread alone.
    for (auto& t : threads)
        t.join();

    std::vector<double> latency;
    long requests = 0, errors = 0, reinits = 0, noSession = 0, inTime = 0;
    std::map<std::string, long> errorKinds;
    for (std::size_t i = 0; i < players.size(); ++i) {
        const auto& s = players[i]->stats();
        latency.insert(latency.end(), s.latencyMs.begin(), s.latencyMs.end());
        requests += static_cast<long>(s.latencyMs.size());
        errors += s.errors;
        for (auto& [kind, n] : s.errorKinds)
            errorKinds[kind] += n;
        reinits += s.reinits;
        noSession += !started[i];
        // Answers that came after the deadline, including those to the closing UserExit requests,
        // count as requests but not towards throughput. With 480 of 500 answered in time over 10
        // seconds, throughput is 48.0 per second.
        inTime += std::count_if(s.doneAt.begin(), s.doneAt.end(), [&](auto t) { return t <= deadline; });
    }
    double throughput = static_cast<double>(inTime) / options.duration;
    long mismatches = 0;
    // Check sends requests of its own, which can add errors to a player's statistics, so the sums
    // above are taken first.
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (!started[i]) continue;
        std::string problem = players[i]->Check();
        if (!problem.empty()) {
            ++mismatches;
            // All mismatches are counted, but only the first ten are printed.
            if (mismatches <= 10) std::printf("check failed: %s\n", problem.c_str());
        }
    }
    std::printf("players %d  servers %zu  seconds %.1f  %s\n", options.players, options.servers.size(),
                options.duration, options.rate > 0 ? "paced" : "closed loop");
    std::printf("requests %ld  throughput %.1f/s  errors %ld  re-inits %ld  players without session %ld\n",
                requests, throughput, errors, reinits, noSession);
    for (auto& [kind, n] : errorKinds)
        std::printf("  errors: %ld %s\n", n, kind.c_str());
    std::printf("latency p50 %.2f ms  p99 %.2f ms\n", Percentile(latency, 0.5), Percentile(latency, 0.99));
    std::printf("progress check: %ld of %ld players match what they sent\n",
                static_cast<long>(players.size()) - noSession - mismatches,
                static_cast<long>(players.size()) - noSession);
    std::printf("figure load_throughput %.1f requests/s\n", throughput);
    // Re-inits need no test here: the lost answer or 401 that led to one is already among the
    // errors.
    return (mismatches || noSession || errors) ? 1 : 0;
}
