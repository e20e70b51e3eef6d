// Faults under load, on real processes: gamesvr programs sharing one PostgreSQL, players passing
// chapters on their own threads while the database restarts or an instance is killed.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ServerFixture.h"
#include "server/lib/PassInfo.h"

namespace gamesvr::test {
namespace {

constexpr auto kBound = std::chrono::seconds(60); // every wait below ends by this, or the test fails

// One gamesvr program on a free port.
class GamesvrProcess {
public:
    GamesvrProcess(const std::string& database, const std::filesystem::path& log) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            int err = open((log.string() + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(err, 2);
            execl(BP_GAMESVR_EXE, BP_GAMESVR_EXE, "--db", database.c_str(), "--port", "0", "--log-file",
                  log.c_str(), "--threads", "16", "--db-connections", "4", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        port_ = ReadPort(out[0]);
        close(out[0]);
    }
    ~GamesvrProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    // From "gamesvr listening on http://127.0.0.1:PORT/"; 0 when it never says so.
    static int ReadPort(int fd) {
        std::string text;
        auto until = std::chrono::steady_clock::now() + kBound;
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0) continue;
            char buf[256];
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t colon = text.rfind(':');
        return colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

// The pass a player sends for chapter ch: each chapter's own, so what is stored shows which
// request it came from.
StoredPass PassFor(int ch) {
    return StoredPass{ch, std::string(1, static_cast<char>(1u << (ch % 8))), ch % 4};
}

// A player passing chapter 1, 2, 3, ... on its own thread. A chapter is passed again until a pass
// of it is acknowledged, so the acknowledged ones are exactly chapters 1..acked.
class Player {
public:
    Player(std::vector<int> ports, std::size_t first) : ports_(std::move(ports)), at_(first) {}
    ~Player() { Stop(); }

    // A guest account and a session at the first instance.
    bool LogOn() {
        Client c(ports_[at_]);
        Reply guest = c.Get("/Account/Guest?clientKey=fault-test");
        if (guest.status != 200) return false;
        token_ = guest.body;
        client_ = c;
        return client_.Init(token_).status == 200 && (userID_ = client_.userID()) > 0;
    }
    // alternate: every request to the next instance; otherwise one instance until it is lost
    void Start(bool alternate) {
        thread_ = std::thread([this, alternate] {
            while (!stop_) Step(alternate);
        });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<int> acked{0};
    std::atomic<int> failed{0};
    std::atomic<int> reinits{0};
    // Statuses other than 200 and the wait for the worst of them, read after Stop.
    std::set<int> failures;
    double slowestFailureSec = 0;
    int userID() const { return userID_; }
    int changedUser = 0; // a new Init that answered for another player
    Client& client() { return client_; }

private:
    void Step(bool alternate) {
        int ch = acked + 1;
        auto start = std::chrono::steady_clock::now();
        Reply r = client_.On(ports_[at_]).Get("/Start/AddChPass?userID=" + client_.U() + "&chID=" +
                                               std::to_string(ch) + "&passInfo=" +
                                               Escape(PassInfo::Format(PassFor(ch))));
        if (r.status == 200) {
            acked = ch;
            if (alternate) at_ = (at_ + 1) % ports_.size();
            return;
        }
        ++failed;
        failures.insert(r.status);
        slowestFailureSec = std::max(
            slowestFailureSec, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (r.status != 0) return;
        // the instance is gone: a new session at the next one, as the game logs on again
        at_ = (at_ + 1) % ports_.size();
        ++reinits;
        client_ = client_.On(ports_[at_]);
        if (client_.Init(token_).status == 200 && client_.userID() != userID_) ++changedUser;
    }

    std::vector<int> ports_;
    std::size_t at_;
    std::string token_;
    Client client_{0};
    int userID_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Polls until done() or the bound; false when the bound came first.
bool WaitFor(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + kBound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool AllHave(const std::vector<std::unique_ptr<Player>>& players, const std::function<bool(Player&)>& test) {
    for (auto& p : players)
        if (!test(*p)) return false;
    return true;
}

// The stored progress holds exactly the acknowledged chapters, plus at most the one whose answer
// was lost, each whole, and a furthest chapter that went with its pass.
void ExpectStoredAsAcknowledged(Player& p, int port) {
    SCOPED_TRACE("player " + std::to_string(p.userID()));
    Reply info = p.client().On(port).Get("/Start/GetChapterInfo?userID=" + p.client().U());
    ASSERT_EQ(info.status, 200) << info.body;
    Progress expected;
    for (int ch = 1; ch <= p.acked; ++ch)
        expected.passes.push_back(PassFor(ch));
    expected.furthestCh = p.acked + 1;
    Progress withLost = expected;
    withLost.passes.push_back(PassFor(p.acked + 1));
    withLost.furthestCh = p.acked + 2;
    EXPECT_TRUE(info.body == PassInfo::FormatProgress(expected) || info.body == PassInfo::FormatProgress(withLost))
        << "stored " << info.body << "\nacknowledged " << PassInfo::FormatProgress(expected);
}

// A cluster of the test's own: restarting the shared one would break the tests beside it.
class OwnCluster {
public:
    explicit OwnCluster(const TempDir& dir) : dir_((dir.path() / "pg").string()) {
        ok_ = Script("start") && std::filesystem::exists(dir_ + "/url");
    }
    ~OwnCluster() { Script("stop"); }
    bool ok() const { return ok_; }
    const std::string& dir() const { return dir_; }
    bool Script(const std::string& command) const {
        std::string line = "bash " BP_SOURCE_DIR "/scripts/pg-cluster.sh " + command + " '" + dir_ + "' >> '" +
                           dir_ + ".log' 2>&1";
        return std::system(line.c_str()) == 0;
    }

private:
    std::string dir_;
    bool ok_ = false;
};

class FaultTest : public ::testing::Test {
protected:
    void StartInstances() {
        for (int i = 0; i < 2; ++i) {
            instances.push_back(std::make_unique<GamesvrProcess>(
                db->Setting(), dir.path() / ("gamesvr" + std::to_string(i) + ".log")));
            ASSERT_GT(instances.back()->port(), 0) << "gamesvr " << i << " did not start";
        }
    }
    void StartPlayers(int count, bool alternate) {
        std::vector<int> ports = {instances[0]->port(), instances[1]->port()};
        for (int i = 0; i < count; ++i) {
            players.push_back(std::make_unique<Player>(ports, static_cast<std::size_t>(i) % 2));
            ASSERT_TRUE(players.back()->LogOn());
        }
        for (auto& p : players)
            p->Start(alternate);
    }
    void TearDown() override {
        for (auto& p : players)
            p->Stop();
        instances.clear();
    }

    TempDir dir;
    std::unique_ptr<OwnCluster> cluster; // gone after the database and the instances on it
    std::unique_ptr<TestDatabase> db;
    std::vector<std::unique_ptr<GamesvrProcess>> instances;
    std::vector<std::unique_ptr<Player>> players;
};

TEST_F(FaultTest, ADatabaseRestartFailsRequestsCleanlyAndTheInstancesReconnectByThemselves) {
    cluster = std::make_unique<OwnCluster>(dir);
    if (!cluster->ok()) GTEST_SKIP() << "no PostgreSQL server here";
    db = std::make_unique<TestDatabase>(Backend::Postgres, dir, cluster->dir());
    ASSERT_TRUE(db->Available()) << db->Why();
    StartInstances();
    StartPlayers(4, true);

    ASSERT_TRUE(WaitFor([&] { return AllHave(players, [](Player& p) { return p.acked >= 3; }); }));
    for (auto& p : players)
        ASSERT_EQ(p->failed, 0) << "a request failed before the database went down";
    ASSERT_TRUE(cluster->Script("pause"));
    // down: every player's passes fail, on both instances
    ASSERT_TRUE(WaitFor([&] { return AllHave(players, [](Player& p) { return p.failed >= 4; }); }));
    std::vector<int> ackedWhileDown;
    for (auto& p : players)
        ackedWhileDown.push_back(p->acked);
    ASSERT_TRUE(cluster->Script("resume"));
    ASSERT_TRUE(WaitFor([&] {
        for (std::size_t i = 0; i < players.size(); ++i)
            if (players[i]->acked < ackedWhileDown[i] + 4) return false;
        return true;
    })) << "the instances did not reconnect";
    for (auto& p : players)
        p->Stop();

    for (auto& p : players) {
        EXPECT_EQ(p->reinits, 0) << "an instance dropped a connection";
        for (int status : p->failures)
            EXPECT_TRUE(status == 500 || status == 503) << "status " << status;
        EXPECT_LT(p->slowestFailureSec, 10.0) << "a failure took the client's whole time-out";
        ExpectStoredAsAcknowledged(*p, instances[0]->port());
    }
}

TEST_F(FaultTest, AKilledInstancesPlayersLogOnAtTheOtherAndKeepEveryAcknowledgedPass) {
    db = std::make_unique<TestDatabase>(Backend::Postgres, dir);
    if (!db->Available()) GTEST_SKIP() << db->Why();
    StartInstances();
    StartPlayers(4, false); // players 0 and 2 on instance 0, 1 and 3 on instance 1

    ASSERT_TRUE(WaitFor([&] { return AllHave(players, [](Player& p) { return p.acked >= 3; }); }));
    instances[0]->Kill();
    std::vector<int> ackedAtKill;
    for (auto& p : players)
        ackedAtKill.push_back(p->acked);
    ASSERT_TRUE(WaitFor([&] {
        for (std::size_t i = 0; i < players.size(); ++i)
            if (players[i]->acked < ackedAtKill[i] + 4) return false;
        return true;
    })) << "the killed instance's players did not go on at the other";
    for (auto& p : players)
        p->Stop();

    for (std::size_t i = 0; i < players.size(); ++i) {
        Player& p = *players[i];
        SCOPED_TRACE("player " + std::to_string(i));
        bool onKilled = i % 2 == 0;
        EXPECT_EQ(p.reinits, onKilled ? 1 : 0);
        EXPECT_EQ(p.changedUser, 0) << "the new Init answered for another player";
        EXPECT_EQ(p.failures, onKilled ? std::set<int>{0} : std::set<int>{});
        ExpectStoredAsAcknowledged(p, instances[1]->port());
    }
}

} // namespace
} // namespace gamesvr::test
