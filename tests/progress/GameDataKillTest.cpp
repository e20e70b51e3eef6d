#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "server/lib/GameServer.h"
#include "src/progress/GameData.h"
#include "tests/support/NetRun.h"
#include "tests/support/SqliteIntegrity.h"

namespace {

// A gamesvr in a child process on a database file, so that it can be killed like a crashed
// server: nothing of it runs after SIGKILL, not even its own shutdown.
class ServerProcess {
public:
    explicit ServerProcess(const std::string& database) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) Serve(database, fds[1]);
        close(fds[1]);
        int port = 0;
        if (read(fds[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port)) port_ = port;
        close(fds[0]);
    }
    ~ServerProcess() { Kill(); }

    bool ok() const { return pid_ > 0 && port_ > 0; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // kill() only queues the stop: until the child has taken it, its threads run on and may answer
    // a request sent meanwhile. waitpid reports the stop once every thread is held.
    bool Stop() {
        if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0) return false;
        int status = 0;
        return waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    [[noreturn]] static void Serve(const std::string& database, int fd) {
        gamesvr::ServerOptions o;
        o.database = database;
        o.allowAnonymous = true;
        o.logFile = database + ".log";
        auto* server = new gamesvr::GameServer(o); // lives until the kill
        std::string error;
        int port = server->Start(error) ? server->Port() : 0;
        if (write(fd, &port, sizeof port) != static_cast<ssize_t>(sizeof port) || port == 0) _exit(1);
        for (;;)
            pause();
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

class GameDataKillTest : public NetRun {
protected:
    GameDataKillTest() {
        gd = GameData::Instance();
        std::vector<std::shared_ptr<ChapterCfg>> list;
        for (int i = 1; i <= 40; ++i) {
            auto c = std::make_shared<ChapterCfg>();
            c->id = i;
            list.push_back(c);
        }
        gd->SetChList(&list);
    }
    ~GameDataKillTest() override { engine::WebRequest::Shutdown(); }

    bool LogOn(const std::string& url) {
        bool ok = false;
        gd->Create(
            url, "", "", [&](const svrInfo&) { ok = true; }, [](const std::string&) {});
        return FramesUntil([&] { return ok; });
    }
    bool ChInfo() {
        bool done = false;
        gd->GetChInfo([&] { done = true; });
        return FramesUntil([&] { return done; });
    }
    // Sends a 3-star pass of chID; `acked` gets chID once the server has answered it.
    void SendPass(int chID, std::set<int>& acked) {
        gd->SetSelChID(chID);
        gd->PassChapter({1}, 3, [&acked, chID] { acked.insert(chID); });
    }
    // What a fresh server on the same file says of the player: every acknowledged pass is there,
    // nothing that was never sent is, and no pass is stored without the chapter it opens.
    void ExpectProgress(const std::set<int>& acked, const std::set<int>& sent) {
        gamesvr::ServerOptions o;
        o.database = db;
        o.allowAnonymous = true;
        o.logFile = db + ".log";
        gamesvr::GameServer server(o);
        std::string error;
        ASSERT_TRUE(server.Start(error)) << error;
        ASSERT_TRUE(LogOn(server.BaseUrl()));
        ASSERT_TRUE(ChInfo());
        int furthest = 1;
        for (int ch = 1; ch <= 40; ++ch) {
            const int stars = gd->GetChXing(ch);
            if (acked.count(ch)) {
                EXPECT_EQ(stars, 3) << "acknowledged pass of chapter " << ch << " lost";
            }
            if (!sent.count(ch)) {
                EXPECT_EQ(stars, 0) << "chapter " << ch << " was never sent";
            }
            if (stars > 0) furthest = std::max(furthest, ch + 1);
        }
        EXPECT_GE(gd->CurChID(), furthest) << "a pass is stored without the chapter it opens";
        Settle();
        engine::WebRequest::Shutdown();
        server.Stop();
    }

    GameData* gd = nullptr;
    const std::string db = dir / "game.db";
};

// Killed while a burst of passes is being written: whatever the timing, the database the next
// server opens is whole and holds every pass the client was told was stored.
TEST_F(GameDataKillTest, AServerKilledDuringPassesKeepsEveryAcknowledgedOne) {
    std::set<int> acked, sent;
    {
        ServerProcess server(db);
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(LogOn(server.BaseUrl()));
        for (int ch = 1; ch <= 3; ++ch) {
            SendPass(ch, acked);
            sent.insert(ch);
            ASSERT_TRUE(FramesUntil([&] { return acked.count(ch) == 1; }));
        }
        for (int ch = 4; ch <= 23; ++ch) {
            SendPass(ch, acked);
            sent.insert(ch);
        }
        ASSERT_TRUE(FramesUntil([&] { return acked.size() > 3; }));
        server.Kill();
        Settle();
    }
    RecordProperty("acknowledged", static_cast<int>(acked.size()));
    EXPECT_EQ(SqliteIntegrity(db), "ok");
    ExpectProgress(acked, sent);
}

// Killed with the request in its socket but not yet read: the client takes the error path, the
// pass is not kept on the client, and the next server does not have it either.
TEST_F(GameDataKillTest, APassCutOffByTheKillIsAnErrorAndStoredNowhere) {
    std::set<int> acked, sent;
    {
        ServerProcess server(db);
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(LogOn(server.BaseUrl()));
        SendPass(1, acked);
        sent.insert(1);
        ASSERT_TRUE(FramesUntil([&] { return acked.count(1) == 1; }));
        ASSERT_TRUE(Settle());

        ASSERT_TRUE(server.Stop());
        log.clear();
        SendPass(2, acked);
        sent.insert(2);
        ASSERT_TRUE(FramesUntil([&] { return SentFrames("Start/AddChPass").size() >= 2; }));
        Frames(3);
        server.Kill();
        ASSERT_TRUE(Settle());
    }
    EXPECT_EQ(acked.count(2), 0u);
    EXPECT_TRUE(Logged(engine::LogLevel::Error, "Start/AddChPass"))
        << "the failed pass reaches the error log";
    EXPECT_EQ(gd->GetChXing(2), 0);
    EXPECT_EQ(SqliteIntegrity(db), "ok");
    ExpectProgress(acked, {1});
}

} // namespace
