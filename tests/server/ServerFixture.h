#pragma once
// A real gamesvr on 127.0.0.1 (port 0) with a database in a fresh temporary folder, and a client
// that keeps cookies the way the game's request layer does.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>

#include "server/lib/GameServer.h"
#include "server/lib/Storage.h"

namespace gamesvr::test {

// Every byte but unreserved ones as %XX, so the server sees exactly the bytes given.
std::string Escape(const std::string& text);

class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct Reply {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

// One player's client: sends requests with the cookies it was given.
class Client {
public:
    explicit Client(const GameServer& server) : port_(server.Port()) {}
    explicit Client(int port) : port_(port) {}
    Reply Get(const std::string& target);
    // Init with the given tk and pf; userID() is the player's number afterwards.
    Reply Init(const std::string& tk = "", const std::string& pf = "");
    int userID() const { return userID_; }
    // The same player (cookies and number) talking to another instance.
    Client On(const GameServer& server) const { return On(server.Port()); }
    Client On(int port) const {
        Client copy = *this;
        copy.port_ = port;
        return copy;
    }
    std::string U() const { return std::to_string(userID_); }
    std::map<std::string, std::string> cookies;

private:
    int port_;
    int userID_ = 0;
};

enum class Backend { Sqlite, Postgres };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// A database of its own for one test: an SQLite file in dir, or a fresh PostgreSQL database on the
// test cluster of pgDir (none when there is no cluster: the test then skips).
class TestDatabase {
public:
    TestDatabase(Backend backend, const TempDir& dir, const std::string& pgDir = BP_PG_DIR);
    ~TestDatabase();
    bool Available() const { return !setting_.empty(); }
    const std::string& Setting() const { return setting_; } // ServerOptions::database
    const std::string& Why() const { return why_; }
    // Opened storage at targetVersion (0 = current), or null.
    std::unique_ptr<Storage> Open(int targetVersion = 0) const;
    // Runs SQL directly (raw rows of an older release); false on failure.
    bool Exec(const std::string& sql) const;
    Backend backend() const { return backend_; }

private:
    Backend backend_;
    std::string setting_, adminUrl_, name_, why_;
};

class ServerTest : public ::testing::TestWithParam<Backend> {
protected:
    ServerTest() { options.allowAnonymous = true; }
    void SetUp() override;
    void TearDown() override;
    // (Re)starts the server with options on the fixture's database.
    void StartServer();
    std::unique_ptr<Storage> OpenStorage() const { return db->Open(); }
    // Another instance on the same database with the same options, started; null (a failure
    // added) when it does not start.
    std::unique_ptr<GameServer> SecondInstance();
    std::string DatabasePath() const { return (dir.path() / "gamesvr.db").string(); }
    std::unique_ptr<TestDatabase> db;

    TempDir dir;
    ServerOptions options;
    std::unique_ptr<GameServer> server;
    std::shared_ptr<std::atomic<std::int64_t>> clock =
        std::make_shared<std::atomic<std::int64_t>>(1'800'000'000);
};

} // namespace gamesvr::test
