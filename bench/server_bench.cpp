// gamesvr under 16 concurrent loopback clients: "Start/AddChPass" on SQLite (WAL) against a bare
// cpp-httplib handler that answers a fixed text, with the same workers and keep-alive clients.
// With BP_PG_URL set (a database of scripts/pg-cluster.sh), the same on PostgreSQL against SQLite.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/BenchFigures.h"
#include "server/lib/GameServer.h"

namespace {

constexpr int kClients = 16;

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
        bare.new_task_queue = [] { return new httplib::ThreadPool(32); };
        bare.set_keep_alive_timeout(1);
        bare.set_tcp_nodelay(true); // as gamesvr: the figure compares handlers, not Nagle delays
        bare.Get("/Start/AddChPass", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("\x05|2", "text/plain");
        });
        barePort = bare.bind_to_any_port("127.0.0.1");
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

// One player: a keep-alive client with its session cookie.
struct Player {
    httplib::Client http;
    httplib::Headers headers;
    std::string userID = "0";

    explicit Player(int port) : http("127.0.0.1", port) {
        http.set_keep_alive(true);
        http.set_url_encode(false);
    }
    void Init() {
        auto res = http.Get("/Start/Init?tk=&pf=");
        if (!res || res->status != 200) return;
        for (auto& [name, value] : res->headers)
            if (name == "Set-Cookie" && value.rfind("bpsession=", 0) == 0)
                headers.emplace("Cookie", value.substr(0, value.find(';')));
        userID = std::to_string(nlohmann::json::parse(res->body)["qwUserID"].get<int>());
    }
};

void Run(benchmark::State& state, int port, bool session) {
    Player player(port);
    if (session) player.Init();
    int ch = 0;
    std::int64_t failed = 0;
    for (auto _ : state) {
        ch = ch % 100 + 1;
        auto res = player.http.Get("/Start/AddChPass?userID=" + player.userID +
                                       "&chID=" + std::to_string(ch) + "&passInfo=%05%7C2",
                                   player.headers);
        if (!res || res->status != 200) ++failed;
    }
    if (failed) state.SkipWithError("requests failed");
}

void BM_GamesvrAddChPass(benchmark::State& state) {
    Run(state, TheServers().game->Port(), true);
}
void BM_BareHttplibText(benchmark::State& state) {
    Run(state, TheServers().barePort, false);
}

BENCHMARK(BM_GamesvrAddChPass)->Threads(kClients)->UseRealTime();
BENCHMARK(BM_BareHttplibText)->Threads(kClients)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    std::vector<bench::Figure> figures = {{"server_pass_ratio", "BM_GamesvrAddChPass/real_time/threads:16",
                                           "BM_BareHttplibText/real_time/threads:16", 2.0}};
    if (TheServers().pg) {
        benchmark::RegisterBenchmark(
            "BM_GamesvrAddChPassPostgres",
            [](benchmark::State& state) { Run(state, TheServers().pg->Port(), true); })
            ->Threads(kClients)
            ->UseRealTime();
        figures.push_back({"pg_pass_ratio", "BM_GamesvrAddChPassPostgres/real_time/threads:16",
                           "BM_GamesvrAddChPass/real_time/threads:16", 2.0});
    }
    return bench::RunWithFigures(argc, argv, figures);
}
