#pragma once
// The embedded store: one SQLite file in WAL mode (or memory), one connection guarded by a mutex,
// every statement prepared with bound values.
#include <functional>
#include <mutex>
#include <string>

#include "server/lib/Storage.h"

struct sqlite3;

namespace gamesvr {

class SqliteStorage : public Storage {
public:
    static constexpr int kCurrentVersion = 2;
    using ErrorLog = std::function<void(const std::string&)>;

    // path "" = in memory. targetVersion below kCurrentVersion leaves the schema older (tests of
    // migration build old files with it).
    explicit SqliteStorage(std::string path, ErrorLog log = {}, int targetVersion = kCurrentVersion);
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
    bool Exec(const char* sql);
    bool Migrate(std::string& error);
    bool ReadPlayer(std::int32_t player, std::optional<PlayerRecord>& out);
    bool PlayerWhere(const char* sql, const std::string& key, std::int64_t now, PlayerRecord& out);
    bool Fail(const char* what);

    std::string path_;
    ErrorLog log_;
    int targetVersion_;
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

} // namespace gamesvr
