/*
 * Gives the server tests their surroundings: a temporary folder, a database for one test, a
 * running GameServer and an HTTP client that keeps cookies. TestDatabase hides the choice between
 * SQLite and PostgreSQL behind one setting string, which ServerTest passes to the server. SetUp
 * builds database, options and server in that order, and TearDown takes them down in reverse.
 * Where no PostgreSQL is available the test is skipped.
 */
#include "ServerFixture.h"

#include <fstream>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <random>

#include "server/lib/PgStorage.h"
#include "server/lib/SqliteStorage.h"
#include <sqlite3.h>

namespace gamesvr::test {

std::string Escape(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: as a negative char, 0xE4 would index outside kHex instead of
    // giving %E4.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

TempDir::TempDir() {
    std::random_device rd;
    // Two random numbers keep tests that run at the same time out of each other's folders.
    path_ = std::filesystem::temp_directory_path() /
            ("gamesvr-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without throwing, which would end the program
    // from a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

Reply Client::Get(const std::string& target) {
    httplib::Client http("127.0.0.1", port_);
    // The target goes out as given, so callers escape their values first, as Init does.
    http.set_url_encode(false);
    http.set_keep_alive(false);
    http.set_connection_timeout(5);
    http.set_read_timeout(10);
    httplib::Headers headers;
    std::string cookie;
    for (auto& [name, value] : cookies)
        cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
    if (!cookie.empty()) headers.emplace("Cookie", cookie);
    auto res = http.Get(target, headers);
    Reply reply;
    // No answer at all gives an empty Reply, and the cookies stay as they were.
    if (!res) return reply;
    reply.status = res->status;
    reply.body = res->body;
    reply.headers = res->headers;
    auto range = res->headers.equal_range("Set-Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& line = it->second;
        std::size_t eq = line.find('='), semi = line.find(';');
        // Keeps name and value and drops the attributes: in "sid=abc; Path=/" eq is 3 and semi is
        // 7, so three characters from position 4 are taken. Without a semicolon the value runs to
        // the end.
        cookies[line.substr(0, eq)] = line.substr(eq + 1, semi == std::string::npos ? semi : semi - eq - 1);
    }
    return reply;
}

Reply Client::Init(const std::string& tk, const std::string& pf) {
    Reply reply = Get("/Start/Init?tk=" + Escape(tk) + "&pf=" + Escape(pf));
    if (reply.status == 200) {
        // With exceptions off, a body that is not JSON gives a value that is no object, and
        // userID_ keeps its old value.
        auto json = nlohmann::json::parse(reply.body, nullptr, false);
        if (json.is_object() && json.contains("qwUserID")) userID_ = json["qwUserID"].get<int>();
    }
    return reply;
}

std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "SQLite" : "PostgreSQL";
}

namespace {
bool PgExec(const std::string& url, const std::string& sql, std::string& error) {
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        // The result is that of the last statement, or of the first that failed. The SET quiets
        // notices such as those of DROP ... CASCADE.
        PGresult* res = PQexec(conn, ("SET client_min_messages = warning; " + sql).c_str());
        ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
        PQclear(res);
    }
    // The message belongs to the connection, so it is copied before PQfinish, which is due even
    // when connecting failed.
    if (!ok) error = PQerrorMessage(conn);
    PQfinish(conn);
    return ok;
}
} // namespace

TestDatabase::TestDatabase(Backend backend, const TempDir& dir, const std::string& pgDir)
    : backend_(backend) {
    if (backend == Backend::Sqlite) {
        setting_ = (dir.path() / "gamesvr.db").string();
        return;
    }
    std::ifstream in(pgDir + "/url");
    if (!std::getline(in, adminUrl_) || adminUrl_.empty()) {
        why_ = "no PostgreSQL test cluster (scripts/pg-cluster.sh start " + pgDir + " or run through ctest)";
        return;
    }
    std::random_device rd;
    // The letter in front is needed, since an unquoted SQL name cannot begin with a digit.
    name_ = "t" + std::to_string(rd()) + std::to_string(rd());
    std::string error;
    // a schema of its own: unlike databases, schemas can be made by many tests at once
    if (!PgExec(adminUrl_, "CREATE SCHEMA " + name_, error)) {
        why_ = "cannot create a schema: " + error;
        return;
    }
    // The search path travels in the URL, so each connection made from it finds its tables in this
    // schema. The admin URL must not have a query part of its own.
    setting_ = adminUrl_ + "?options=-c%20search_path%3D" + name_;
}

TestDatabase::~TestDatabase() {
    std::string error;
    if (!name_.empty()) PgExec(adminUrl_, "DROP SCHEMA IF EXISTS " + name_ + " CASCADE", error);
}

// A targetVersion of 0 means the current version; another value lets a test open an older schema.
// On failure the test is marked failed and null returned, so callers have to check.
std::unique_ptr<Storage> TestDatabase::Open(int targetVersion) const {
    std::unique_ptr<Storage> storage;
    if (backend_ == Backend::Sqlite)
        storage = std::make_unique<SqliteStorage>(
            setting_, nullptr, targetVersion ? targetVersion : SqliteStorage::kCurrentVersion);
    else
        storage = std::make_unique<PgStorage>(setting_, 2, nullptr,
                                              targetVersion ? targetVersion : PgStorage::kCurrentVersion);
    std::string error;
    if (!storage->Open(error)) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return storage;
}

bool TestDatabase::Exec(const std::string& sql) const {
    std::string error;
    // Uses setting_ and not adminUrl_, so the SQL runs inside the test's own schema.
    if (backend_ == Backend::Postgres) return PgExec(setting_, sql, error);
    sqlite3* raw = nullptr;
    bool ok = sqlite3_open(setting_.c_str(), &raw) == SQLITE_OK &&
              sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // A handle has to be closed even when sqlite3_open failed; closing null does nothing.
    sqlite3_close(raw);
    return ok;
}

void ServerTest::SetUp() {
    db = std::make_unique<TestDatabase>(GetParam(), dir);
    if (!db->Available()) GTEST_SKIP() << db->Why();
    options.database = db->Setting();
    options.logFile = std::getenv("BP_SERVER_LOG") ? "" : (dir.path() / "requests.log").string();
    // The lambda copies the pointer, so a test that stores a new time in the clock moves the
    // server's time too.
    options.now = [c = clock] { return c->load(); };
    StartServer();
}

void ServerTest::TearDown() {
    // The server is null when SetUp skipped the test. It goes before the database, whose
    // destructor drops the schema it works in.
    if (server) server->Stop();
    server.reset();
    db.reset();
}

std::unique_ptr<GameServer> ServerTest::SecondInstance() {
    // Built from the same options, so it shares the first server's database, clock and log file.
    auto second = std::make_unique<GameServer>(options);
    std::string error;
    if (second->Start(error)) return second;
    ADD_FAILURE() << error;
    return nullptr;
}

void ServerTest::StartServer() {
    // Also serves as a restart: the old server is stopped before the new one starts with the
    // current options.
    if (server) server->Stop();
    server = std::make_unique<GameServer>(options);
    std::string error;
    ASSERT_TRUE(server->Start(error)) << error;
}

} // namespace gamesvr::test
