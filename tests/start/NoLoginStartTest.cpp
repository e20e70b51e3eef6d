// A build whose user configuration switches the account login off: the start sends an empty
// token; the embedded server, which follows that configuration, keys the player by a device cookie
// kept in the data folder, so the next run is the same player with its progress. A server that
// does not take players without an account refuses the start.
#include <sqlite3.h>

#include "src/net/GameLogin.h"
#include "src/progress/GameData.h"
#include "tests/engine_web/Httplib.h"
#include "tests/start/InProcessStart.h"
#include "tests/start/StartRun.h"

namespace {
using namespace starttest;

struct NoLoginStart : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(config.ok()); }
    fs::path Events() { return dir.path() / ("events" + std::to_string(++runs) + ".jsonl"); }

    LoginSetting config{false};
    RunDir dir;
    fs::path data = dir.path() / "data";
    int runs = 0;
};

std::string WithoutSlash(std::string url) {
    if (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The first column of a query's first row, read-only; -1 when the query fails.
int64_t SqliteCount(const fs::path& db, const char* query) {
    sqlite3* h = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, query, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return n;
}

// What the login hands to the session request: an empty token and profile.
void ExpectNothingToSend() {
    GameLogin* login = GameLogin::Instance();
    ASSERT_TRUE(login);
    EXPECT_EQ(login->TokenJson(), "");
    EXPECT_EQ(login->ProfileJson(), "");
}

// The home scene of a start without login: what it showed.
std::optional<nlohmann::json> StartToHome(GameProcess& game) {
    EXPECT_TRUE(game.Await("login result", 300, "code", 0)) << game.Describe();
    ExpectNothingToSend();
    std::optional<nlohmann::json> home = game.Await("home shown", kAnswerFrames);
    EXPECT_TRUE(home) << game.Describe();
    EXPECT_EQ(CountOf(game.all, "login result", "code", 0), 1) << game.Describe();
    EXPECT_EQ(CountOf(game.all, "window opened", "window", "AccountLogin"), 0) << "no account login";
    EXPECT_EQ(CountOf(game.all, "dialog shown"), 0) << game.Describe();
    return home;
}

TEST_F(NoLoginStart, TheEmbeddedServerKeepsTheDevicesPlayerAndItsProgressAcrossRuns) {
    {
        GameProcess game(data, Events());
        std::optional<nlohmann::json> home = StartToHome(game);
        ASSERT_TRUE(home);
        EXPECT_EQ(home->value("cur", 0), 1) << "a new player";
        GameData* gd = GameData::Instance();
        gd->SetSelChID(1);
        bool passed = false;
        gd->PassChapter({}, 2, [&] { passed = true; });
        ASSERT_TRUE(game.Until([&] { return passed; }, kAnswerFrames)) << game.Describe();
    }
    EXPECT_FALSE(fs::exists(data / "account")) << "the account layer was never asked";
    const std::string jar = playtest::ReadFile(data / "cookies.txt");
    EXPECT_NE(jar.find("bpdevice"), std::string::npos) << "the device cookie, kept:\n" << jar;
    {
        GameProcess game(data, Events());
        std::optional<nlohmann::json> home = StartToHome(game);
        ASSERT_TRUE(home);
        EXPECT_EQ(home->value("cur", 0), 2) << "the furthest chapter read back";
        EXPECT_EQ(GameData::Instance()->GetChXing(1), 2);
    }
    const std::string log = playtest::ReadFile(data / "gamesvr.log");
    EXPECT_EQ(log.find("/Account/"), std::string::npos) << "no account service call:\n" << log;
    EXPECT_EQ(SqliteCount(data / "gamesvr.db", "SELECT COUNT(*) FROM players"), 1) << "one player, both runs";
    EXPECT_EQ(SqliteCount(data / "gamesvr.db", "SELECT COUNT(*) FROM accounts"), 0);
}

TEST_F(NoLoginStart, AServerThatWantsAnAccountRefusesWithTheServerError) {
    auto server = StartServer(dir.path(), "external", kPackage); // players without account not taken
    ASSERT_TRUE(server);
    GameProcess game(data, Events(), engine::RenderSystem::Mode::None, {server->BaseUrl(), ""});
    ASSERT_TRUE(game.Await("login result", 300, "code", 0)) << game.Describe();
    ExpectNothingToSend();
    std::optional<nlohmann::json> dialog = game.Await("dialog shown", kAnswerFrames);
    ASSERT_TRUE(dialog) << game.Describe();
    EXPECT_EQ((*dialog)["text"], "连接服务器错误!!");
    EXPECT_EQ((*dialog)["btnType"], 2) << "close only";
    EXPECT_EQ(CountOf(game.all, "login result", "code", 0), 1);
    EXPECT_EQ(CountOf(game.all, "request answered", "status", 401), 1) << game.Describe();
    game.Frames(30);
    EXPECT_EQ(CountOf(game.all, "hand over"), 0);
    EXPECT_FALSE(fs::exists(data / "gamesvr.db")) << "no embedded server beside the external one";
}

// The embedded server takes a player without an account exactly when the build's login is off.
TEST(EmbeddedServer, TakesPlayersWithoutAccountOnlyWhenTheLoginIsOff) {
    for (const bool isLogin : {true, false}) {
        SCOPED_TRACE(isLogin ? "login on" : "login off");
        LoginSetting config(isLogin);
        ASSERT_TRUE(config.ok());
        RunDir dir;
        GameProcess game(dir.path() / "data", dir.path() / "events.jsonl");
        game.Frames(2);
        httplib::Client embedded(WithoutSlash(GameLogin::GameServerAddress()));
        embedded.set_connection_timeout(5);
        embedded.set_read_timeout(5);
        httplib::Result res = embedded.Get("/Start/Init?tk=&pf=");
        ASSERT_TRUE(res) << GameLogin::GameServerAddress();
        EXPECT_EQ(res->status, isLogin ? 401 : 200) << res->body;
    }
}
} // namespace
