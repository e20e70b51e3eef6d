/*
 * Implements the Storage interface with calls that report success as a bool and hand data back
 * through reference parameters. Where a lookup may find nothing, that parameter is a
 * std::optional, which keeps an absent record apart from a failed call. The private readers use
 * the same convention, and pool_ and sessions_ are state shared by the calls.
 */
#pragma once
// The store of a deployment: PostgreSQL through a pool of libpq connections. Instances share
// nothing but the database, so any of them answers any player's request; each checks sessions
// from memory, backed by the table.
#include <string>

#include "server/lib/PgConnectionPool.h"
#include "server/lib/SessionCache.h"
#include "server/lib/Storage.h"

namespace gamesvr {

class PgStorage : public Storage {
public:
    static constexpr int kCurrentVersion = 2; // the same versions as SqliteStorage
    using ErrorLog = PgConnectionPool::ErrorLog;

    // Only url and connections must be given. Without a log, log_ may be a default-constructed
    // ErrorLog, so code that reports through it has to allow for that.
    PgStorage(std::string url, int connections, ErrorLog log = {}, int targetVersion = kCurrentVersion);
    ~PgStorage() override;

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
    // The caller supplies both the current time and the idle cutoff, so the idle limit is decided
    // outside this class.
    bool FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                     std::optional<std::int32_t>& player) override;
    bool LoadProgress(std::int32_t player, Progress& out) override;
    // kept is separate from pass: a caller should read the result from kept rather than assume it
    // equals what was sent.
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
    bool Migrate(std::string& error);
    bool Fail(const char* what, const std::string& detail);
    // Takes the connection as an argument, so a caller that already holds one can read on it
    // instead of drawing a second from the pool.
    bool ReadPlayer(PgConnection* conn, std::int32_t player, std::optional<PlayerRecord>& out);
    bool ReadSession(const std::string& digest, std::optional<SessionCache::Entry>& out);

    // Members are built in this order whatever an initialiser list says, and destroyed in reverse,
    // so pool_ outlives the session cache.
    PgConnectionPool pool_;
    SessionCache sessions_;
    ErrorLog log_;
    int targetVersion_;
};

} // namespace gamesvr
