// gamesvr under 16 concurrent loopback clients: "Start/AddChPass" on SQLite (WAL) against a bare
// cpp-httplib handler that answers a fixed text. Both listen with the same settings and are driven
// by the same keep-alive clients, warmed up first; each figure is the median of five repetitions,
// and mean_us is the time a client waits for one reply. The clients replay a hundred chapters;
// BM_GamesvrAddChPassNewChapter passes each chapter once, so that every pass is a commit.
// With BP_PG_URL set (a database of scripts/pg-cluster.sh), the same on PostgreSQL against SQLite.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/BenchFigures.h"
#include "server/lib/GameServer.h"
#include "server/lib/HttpListener.h"

namespace {

constexpr int kClients = 16;
constexpr int kRepetitions = 5;
constexpr int kWarmUpRequests = 50; // per client, before the clock runs

std::unique_ptr<gamesvr::GameServer> StartGame(const std::string& database,
                                               const std::filesystem::path& dir) {
    gamesvr::ServerOptions options;
    options.database = database;
    options.logFile = (dir / "requests.log").string();
    options.allowAnonymous = true;
    auto game = std::make_unique<gamesvr::GameServer>(options);
    std::string error;
    if (!game->Start(error)) {
        std::fprintf(stderr, "gamesvr: %s\n", error.c_str());
        std::exit(1);
    }
    return game;
}

struct Servers {
    std::filesystem::path dir;
    std::unique_ptr<gamesvr::GameServer> game;
    std::unique_ptr<gamesvr::GameServer> pg; // only with BP_PG_URL
    httplib::Server bare;
    std::thread bareThread;
    int barePort = 0;

    Servers() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("gamesvr-bench-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        game = StartGame((dir / "bench.db").string(), dir);
        if (const char* url = std::getenv("BP_PG_URL")) pg = StartGame(url, dir);
        // the settings gamesvr serves with above: the figure compares handlers, not listeners
        auto settings = gamesvr::HttpListener::FromOptions(gamesvr::ServerOptions{});
        gamesvr::HttpListener::Configure(bare, settings);
        bare.Get("/Start/AddChPass", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\x05|2", "text/plain");
        });
        barePort = gamesvr::HttpListener::Bind(bare, "127.0.0.1", 0, settings);
        if (barePort <= 0) {
            std::fprintf(stderr, "bare server: cannot listen\n");
            std::exit(1);
        }
        bareThread = std::thread([this] { bare.listen_after_bind(); });
        while (!bare.is_running())
            std::this_thread::yield();
    }
    ~Servers() {
        bare.stop();
        bareThread.join();
        game->Stop();
        if (pg) pg->Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Servers& TheServers() {
    static Servers servers;
    return servers;
}

// Which chapters a player passes: the same hundred again and again (after the first round each
// replay finds its best already stored), or each chapter once, so that every pass is written.
enum class Chapters { Replayed, New };

// One player: a keep-alive client with its session cookie.
struct Player {
    httplib::Client http;
    httplib::Headers headers;
    std::string userID = "0";
    int ch = 0;
    Chapters chapters;

    Player(int port, Chapters c) : http("127.0.0.1", port), chapters(c) {
        http.set_keep_alive(true);
        http.set_url_encode(false);
    }
    void Init() {
        headers.clear();
        auto res = http.Get("/Start/Init?tk=&pf=");
        if (!res || res->status != 200) return;
        for (auto& [name, value] : res->headers)
            if (name == "Set-Cookie" && value.rfind("bpsession=", 0) == 0)
                headers.emplace("Cookie", value.substr(0, value.find(';')));
        userID = std::to_string(nlohmann::json::parse(res->body)["qwUserID"].get<int>());
    }
    bool Pass() {
        if (chapters == Chapters::New && ch == gamesvr::ServerOptions{}.maxChapter) {
            ch = 0;
            Init(); // a new player (no device cookie is kept) with every chapter still to pass
        }
        ch = chapters == Chapters::New ? ch + 1 : ch % 100 + 1;
        auto res = http.Get("/Start/AddChPass?userID=" + userID + "&chID=" + std::to_string(ch) +
                                "&passInfo=%05%7C2",
                            headers);
        return res && res->status == 200;
    }
};

void Run(benchmark::State& state, int port, bool session, Chapters chapters) {
    Player player(port, chapters);
    if (session) player.Init();
    for (int i = 0; i < kWarmUpRequests; ++i)
        player.Pass();
    std::int64_t failed = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        failed += !player.Pass();
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    state.counters["mean_us"] =
        benchmark::Counter(us / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
    if (failed) state.SkipWithError("requests failed");
}

void Register(const char* name, int port, bool session, Chapters chapters = Chapters::Replayed) {
    benchmark::RegisterBenchmark(name, [port, session, chapters](benchmark::State& state) {
        Run(state, port, session, chapters);
    })
        ->Threads(kClients)
        ->UseRealTime()
        ->Repetitions(kRepetitions)
        ->DisplayAggregatesOnly(true);
}

std::string Timed(const char* name) {
    return std::string(name) + "/repeats:" + std::to_string(kRepetitions) +
           "/real_time/threads:" + std::to_string(kClients);
}

} // namespace

int main(int argc, char** argv) {
    Register("BM_GamesvrAddChPass", TheServers().game->Port(), true);
    Register("BM_BareHttplibText", TheServers().barePort, false);
    // no figure: shows what a pass costs when it must wait for a commit
    Register("BM_GamesvrAddChPassNewChapter", TheServers().game->Port(), true, Chapters::New);
    std::vector<bench::Figure> figures = {
        {"server_pass_ratio", Timed("BM_GamesvrAddChPass"), Timed("BM_BareHttplibText"), 2.0}};
    if (TheServers().pg) {
        Register("BM_GamesvrAddChPassPostgres", TheServers().pg->Port(), true);
        figures.push_back(
            {"pg_pass_ratio", Timed("BM_GamesvrAddChPassPostgres"), Timed("BM_GamesvrAddChPass"), 2.0});
    }
    return bench::RunWithFigures(argc, argv, figures);
}
