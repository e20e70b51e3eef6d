#pragma once
// The embedded store: one SQLite file in WAL mode (or memory) behind a pool of connections, every
// statement prepared once per connection with bound values; sessions are checked from memory. Reads run side by side; each call that
// writes is atomic (a savepoint of the writer's commit) and returns only once it is committed.
#include <functional>
#include <mutex>
#include <string>

#include "server/lib/SessionCache.h"
#include "server/lib/SqlitePool.h"
#include "server/lib/Storage.h"

namespace gamesvr {

class SqliteStorage : public Storage {
public:
    static constexpr int kCurrentVersion = 2;
    static constexpr int kDefaultConnections = 16;
    static constexpr int kMaxConnections = 256;
    using ErrorLog = std::function<void(const std::string&)>;

    // path "" = in memory (one connection). targetVersion below kCurrentVersion leaves the schema
    // older (tests of migration build old files with it).
    explicit SqliteStorage(std::string path, ErrorLog log = {}, int targetVersion = kCurrentVersion,
                           int connections = kDefaultConnections);
    ~SqliteStorage() override;

    bool Open(std::string& error) override;
    void Close() override;
    int SchemaVersion() override;

    bool CreateAccount(const std::string& clientKey, const std::string& openID,
                       const std::string& tokenDigest, std::int64_t expiresAt, std::int64_t now,
                       AccountRecord& out) override;
    bool FindAccountByToken(const std::string& tokenDigest, std::int64_t now,
                            std::optional<AccountRecord>& out) override;
    bool PlayerForAccount(const AccountRecord& account, std::int64_t now, PlayerRecord& out) override;
    bool PlayerForDevice(const std::string& deviceDigest, std::int64_t now, PlayerRecord& out) override;
    bool SetProfile(std::int32_t player, const std::string& profile, const std::string& nickName) override;
    bool CreateSession(const std::string& digest, std::int32_t player, std::int64_t now,
                       std::int64_t idleBefore) override;
    bool FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                     std::optional<std::int32_t>& player) override;
    bool LoadProgress(std::int32_t player, Progress& out) override;
    bool RecordPass(std::int32_t player, const StoredPass& pass, StoredPass& kept) override;
    bool AddChapterCount(std::int32_t player, std::int32_t chID) override;
    bool AddLog(std::int32_t player, const LogEntry& entry, int keepPerPlayer) override;
    bool AddAdRecord(std::int32_t player, const AdEntry& entry) override;
    bool SetExitTime(std::int32_t player, std::int64_t when) override;
    bool FindPlayer(std::int32_t player, std::optional<PlayerRecord>& out) override;
    bool Logs(std::int32_t player, std::vector<LogEntry>& out) override;
    bool AdRecords(std::int32_t player, std::vector<AdEntry>& out) override;
    bool ChapterCount(std::int32_t player, std::int32_t chID, std::int64_t& count) override;

private:
    bool Migrate(SqliteConnection& c, std::string& error);
    bool ReadPlayer(SqliteConnection& c, std::int32_t player, std::optional<PlayerRecord>& out);
    bool PlayerWhere(SqliteConnection& c, const char* sql, const std::string& key, PlayerRecord& out);
    bool ReadSession(const std::string& digest, std::optional<SessionCache::Entry>& out);
    // true when pass changes nothing that is stored; kept is then what is stored
    bool KeptAlready(std::int32_t player, const StoredPass& pass, StoredPass& kept);

    std::string path_;
    ErrorLog log_;
    int targetVersion_;
    int connections_;
    std::mutex openMutex_; // Open and Close
    SqlitePool pool_;
    SessionCache sessions_;
};

} // namespace gamesvr
