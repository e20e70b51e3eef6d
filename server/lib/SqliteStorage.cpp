#include "server/lib/SqliteStorage.h"

#include <sqlite3.h>

#include "server/lib/PassInfo.h"
#include "server/lib/SqliteStatement.h"

namespace gamesvr {

namespace {
// Schema steps: entry v - 1 takes a database from version v - 1 to v. Never edit a released step;
// add the next one.
constexpr const char* kMigrations[] = {
    // 1: accounts, players, sessions, passes, logs
    R"(CREATE TABLE accounts(id INTEGER PRIMARY KEY, open_id TEXT NOT NULL UNIQUE, client_key TEXT NOT NULL,
                             nick_name TEXT NOT NULL, created_at INTEGER NOT NULL);
       CREATE TABLE tokens(digest TEXT PRIMARY KEY, account_id INTEGER NOT NULL REFERENCES accounts(id),
                           expires_at INTEGER NOT NULL);
       CREATE TABLE players(id INTEGER PRIMARY KEY, account_id INTEGER UNIQUE REFERENCES accounts(id),
                            device_digest TEXT UNIQUE, sz_user_id TEXT NOT NULL, profile TEXT NOT NULL DEFAULT '',
                            nick_name TEXT NOT NULL DEFAULT '', furthest_ch INTEGER NOT NULL DEFAULT 1,
                            last_ch INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
       CREATE TABLE sessions(digest TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                             created_at INTEGER NOT NULL, last_seen INTEGER NOT NULL);
       CREATE TABLE passes(player_id INTEGER NOT NULL REFERENCES players(id), ch_id INTEGER NOT NULL,
                           coins BLOB NOT NULL, stars INTEGER NOT NULL, PRIMARY KEY(player_id, ch_id));
       CREATE TABLE logs(id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                         n_type INTEGER NOT NULL, msg TEXT NOT NULL, pm TEXT NOT NULL, at INTEGER NOT NULL);
       CREATE INDEX logs_by_player ON logs(player_id, id);)",
    // 2: exit time, chapter play counts, advert records
    R"(ALTER TABLE players ADD COLUMN last_exit_time INTEGER NOT NULL DEFAULT 0;
       CREATE TABLE chapter_counts(player_id INTEGER NOT NULL REFERENCES players(id), ch_id INTEGER NOT NULL,
                                   count INTEGER NOT NULL, PRIMARY KEY(player_id, ch_id));
       CREATE TABLE ad_records(id INTEGER PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                               slot_id TEXT NOT NULL, n_type INTEGER NOT NULL, at INTEGER NOT NULL);
       CREATE INDEX ad_records_by_player ON ad_records(player_id, id);)",
};
static_assert(std::size(kMigrations) == SqliteStorage::kCurrentVersion);

// Rolls back unless committed, so an early return never leaves a transaction open.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {
        begun_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction() {
        if (begun_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool Begun() const { return begun_; }
    bool Commit() {
        if (!begun_) return false;
        begun_ = false;
        if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

private:
    sqlite3* db_;
    bool begun_ = false;
};
} // namespace

SqliteStorage::SqliteStorage(std::string path, ErrorLog log, int targetVersion)
    : path_(std::move(path)), log_(std::move(log)), targetVersion_(targetVersion) {}

SqliteStorage::~SqliteStorage() {
    Close();
}

bool SqliteStorage::Fail(const char* what) {
    if (log_) log_(std::string("sqlite: ") + what + ": " + (db_ ? sqlite3_errmsg(db_) : "not open"));
    return false;
}

bool SqliteStorage::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (log_) log_(std::string("sqlite: ") + (message ? message : "error"));
    sqlite3_free(message);
    return false;
}

bool SqliteStorage::Open(std::string& error) {
    std::lock_guard lock(mutex_);
    if (db_ != nullptr) return true;
    const char* file = path_.empty() ? ":memory:" : path_.c_str();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file, &db_, flags, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path_ + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 5000);
    // NORMAL in WAL mode loses nothing committed when the process dies, only on power loss.
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;") ||
        !Migrate(error)) {
        if (error.empty()) error = "cannot prepare database " + path_;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool SqliteStorage::Migrate(std::string& error) {
    if (!Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) return false;
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin migration");
    std::int64_t version = 0;
    {
        SqliteStatement read(db_, "SELECT version FROM schema_version");
        int rc = read.Step();
        if (rc == SQLITE_ROW)
            version = read.Int(0);
        else if (rc != SQLITE_DONE)
            return Fail("read schema version");
        else if (!Exec("INSERT INTO schema_version(version) VALUES (0)"))
            return false;
    }
    if (version > kCurrentVersion) {
        error = "database " + path_ + " has schema version " + std::to_string(version) +
                ", newer than this server's " + std::to_string(kCurrentVersion);
        return false;
    }
    for (; version < targetVersion_; ++version)
        if (!Exec(kMigrations[version])) return false;
    SqliteStatement set(db_, "UPDATE schema_version SET version = ?");
    if (!set.Bind(1, version).Run()) return Fail("write schema version");
    return tx.Commit() || Fail("commit migration");
}

void SqliteStorage::Close() {
    std::lock_guard lock(mutex_);
    if (db_ == nullptr) return;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteStorage::SchemaVersion() {
    std::lock_guard lock(mutex_);
    SqliteStatement read(db_, "SELECT version FROM schema_version");
    return read.Step() == SQLITE_ROW ? static_cast<int>(read.Int(0)) : -1;
}

bool SqliteStorage::CreateAccount(const std::string& clientKey, const std::string& openID,
                                  const std::string& tokenDigest, std::int64_t expiresAt, std::int64_t now,
                                  AccountRecord& out) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin account");
    SqliteStatement insert(
        db_, "INSERT INTO accounts(open_id, client_key, nick_name, created_at) VALUES (?, ?, '', ?)");
    if (!insert.Bind(1, openID).Bind(2, clientKey).Bind(3, now).Run()) return Fail("insert account");
    out.id = sqlite3_last_insert_rowid(db_);
    out.openID = openID;
    out.nickName = "游客" + std::to_string(out.id);
    out.expiresAt = expiresAt;
    SqliteStatement nick(db_, "UPDATE accounts SET nick_name = ? WHERE id = ?");
    if (!nick.Bind(1, out.nickName).Bind(2, out.id).Run()) return Fail("name account");
    SqliteStatement token(db_, "INSERT INTO tokens(digest, account_id, expires_at) VALUES (?, ?, ?)");
    if (!token.Bind(1, tokenDigest).Bind(2, out.id).Bind(3, expiresAt).Run()) return Fail("insert token");
    return tx.Commit() || Fail("commit account");
}

bool SqliteStorage::FindAccountByToken(const std::string& tokenDigest, std::int64_t now,
                                       std::optional<AccountRecord>& out) {
    std::lock_guard lock(mutex_);
    out.reset();
    SqliteStatement find(db_,
                         "SELECT a.id, a.open_id, a.nick_name, t.expires_at FROM tokens t "
                         "JOIN accounts a ON a.id = t.account_id WHERE t.digest = ? AND t.expires_at > ?");
    int rc = find.Bind(1, tokenDigest).Bind(2, now).Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return Fail("find token");
    out = AccountRecord{find.Int(0), find.Text(1), find.Text(2), find.Int(3)};
    return true;
}

bool SqliteStorage::ReadPlayer(std::int32_t player, std::optional<PlayerRecord>& out) {
    out.reset();
    SqliteStatement read(db_, "SELECT id, sz_user_id, nick_name, furthest_ch, last_ch, last_exit_time "
                              "FROM players WHERE id = ?");
    int rc = read.Bind(1, player).Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return Fail("read player");
    out = PlayerRecord{static_cast<std::int32_t>(read.Int(0)),
                       read.Text(1),
                       read.Text(2),
                       static_cast<std::int32_t>(read.Int(3)),
                       static_cast<std::int32_t>(read.Int(4)),
                       read.Int(5)};
    return true;
}

bool SqliteStorage::PlayerWhere(const char* sql, const std::string& key, std::int64_t now,
                                PlayerRecord& out) {
    (void)now;
    SqliteStatement find(db_, sql);
    int rc = find.Bind(1, key).Step();
    if (rc != SQLITE_ROW) return Fail("find player");
    std::optional<PlayerRecord> player;
    if (!ReadPlayer(static_cast<std::int32_t>(find.Int(0)), player)) return false;
    if (!player) return Fail("player vanished");
    out = *player;
    return true;
}

bool SqliteStorage::PlayerForAccount(const AccountRecord& account, std::int64_t now, PlayerRecord& out) {
    std::lock_guard lock(mutex_);
    SqliteStatement insert(db_,
                           "INSERT OR IGNORE INTO players(account_id, sz_user_id, nick_name, created_at) "
                           "VALUES (?, ?, ?, ?)");
    if (!insert.Bind(1, account.id).Bind(2, account.openID).Bind(3, account.nickName).Bind(4, now).Run())
        return Fail("insert player");
    return PlayerWhere("SELECT id FROM players WHERE account_id = CAST(? AS INTEGER)",
                       std::to_string(account.id), now, out);
}

bool SqliteStorage::PlayerForDevice(const std::string& deviceDigest, std::int64_t now, PlayerRecord& out) {
    std::lock_guard lock(mutex_);
    SqliteStatement insert(db_, "INSERT OR IGNORE INTO players(device_digest, sz_user_id, created_at) "
                                "VALUES (?, '', ?)");
    if (!insert.Bind(1, deviceDigest).Bind(2, now).Run()) return Fail("insert player");
    // a device player is named after its number, which exists only once inserted
    if (sqlite3_changes(db_) > 0) {
        SqliteStatement name(db_, "UPDATE players SET sz_user_id = 'guest-' || id WHERE id = ?");
        if (!name.Bind(1, sqlite3_last_insert_rowid(db_)).Run()) return Fail("name player");
    }
    return PlayerWhere("SELECT id FROM players WHERE device_digest = ?", deviceDigest, now, out);
}

bool SqliteStorage::SetProfile(std::int32_t player, const std::string& profile, const std::string& nickName) {
    std::lock_guard lock(mutex_);
    SqliteStatement set(db_, "UPDATE players SET profile = ?, nick_name = ? WHERE id = ?");
    return set.Bind(1, profile).Bind(2, nickName).Bind(3, player).Run() || Fail("set profile");
}

bool SqliteStorage::CreateSession(const std::string& digest, std::int32_t player, std::int64_t now,
                                  std::int64_t idleBefore) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin session");
    SqliteStatement lapsed(db_, "DELETE FROM sessions WHERE player_id = ? AND last_seen < ?");
    if (!lapsed.Bind(1, player).Bind(2, idleBefore).Run()) return Fail("drop lapsed sessions");
    SqliteStatement insert(
        db_, "INSERT INTO sessions(digest, player_id, created_at, last_seen) VALUES (?, ?, ?, ?)");
    if (!insert.Bind(1, digest).Bind(2, player).Bind(3, now).Bind(4, now).Run())
        return Fail("insert session");
    return tx.Commit() || Fail("commit session");
}

bool SqliteStorage::FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                                std::optional<std::int32_t>& player) {
    std::lock_guard lock(mutex_);
    player.reset();
    SqliteStatement find(db_, "SELECT player_id, last_seen FROM sessions WHERE digest = ?");
    int rc = find.Bind(1, digest).Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return Fail("find session");
    std::int64_t lastSeen = find.Int(1);
    if (lastSeen < idleBefore) {
        SqliteStatement drop(db_, "DELETE FROM sessions WHERE digest = ?");
        return drop.Bind(1, digest).Run() || Fail("drop session");
    }
    player = static_cast<std::int32_t>(find.Int(0));
    // a write per request would cost more than the request; a minute's precision is plenty
    if (now - lastSeen >= 60) {
        SqliteStatement touch(db_, "UPDATE sessions SET last_seen = ? WHERE digest = ?");
        if (!touch.Bind(1, now).Bind(2, digest).Run()) return Fail("touch session");
    }
    return true;
}

bool SqliteStorage::LoadProgress(std::int32_t player, Progress& out) {
    std::lock_guard lock(mutex_);
    out = Progress{};
    SqliteStatement furthest(db_, "SELECT furthest_ch FROM players WHERE id = ?");
    int rc = furthest.Bind(1, player).Step();
    if (rc != SQLITE_ROW) return Fail("read furthest chapter");
    out.furthestCh = static_cast<std::int32_t>(furthest.Int(0));
    SqliteStatement passes(db_, "SELECT ch_id, coins, stars FROM passes WHERE player_id = ? ORDER BY ch_id");
    passes.Bind(1, player);
    while ((rc = passes.Step()) == SQLITE_ROW)
        out.passes.push_back(StoredPass{static_cast<std::int32_t>(passes.Int(0)), passes.Text(1),
                                        static_cast<std::int32_t>(passes.Int(2))});
    return rc == SQLITE_DONE || Fail("read passes");
}

bool SqliteStorage::RecordPass(std::int32_t player, const StoredPass& pass, StoredPass& kept) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin pass");
    kept = pass;
    SqliteStatement read(db_, "SELECT coins, stars FROM passes WHERE player_id = ? AND ch_id = ?");
    int rc = read.Bind(1, player).Bind(2, pass.chID).Step();
    if (rc == SQLITE_ROW)
        kept = PassInfo::Merge(StoredPass{pass.chID, read.Text(0), static_cast<std::int32_t>(read.Int(1))},
                               pass);
    else if (rc != SQLITE_DONE)
        return Fail("read pass");
    SqliteStatement write(db_, "INSERT INTO passes(player_id, ch_id, coins, stars) VALUES (?, ?, ?, ?) "
                               "ON CONFLICT(player_id, ch_id) DO UPDATE SET coins = excluded.coins, "
                               "stars = excluded.stars");
    if (!write.Bind(1, player).Bind(2, pass.chID).BindBlob(3, kept.coins).Bind(4, kept.stars).Run())
        return Fail("write pass");
    SqliteStatement open(db_, "UPDATE players SET furthest_ch = MAX(furthest_ch, ?) WHERE id = ?");
    if (!open.Bind(1, std::int64_t(pass.chID) + 1).Bind(2, player).Run()) return Fail("open chapter");
    return tx.Commit() || Fail("commit pass");
}

bool SqliteStorage::AddChapterCount(std::int32_t player, std::int32_t chID) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin count");
    SqliteStatement count(db_, "INSERT INTO chapter_counts(player_id, ch_id, count) VALUES (?, ?, 1) "
                               "ON CONFLICT(player_id, ch_id) DO UPDATE SET count = count + 1");
    if (!count.Bind(1, player).Bind(2, chID).Run()) return Fail("count chapter");
    SqliteStatement last(db_, "UPDATE players SET last_ch = ? WHERE id = ?");
    if (!last.Bind(1, chID).Bind(2, player).Run()) return Fail("set last chapter");
    return tx.Commit() || Fail("commit count");
}

bool SqliteStorage::AddLog(std::int32_t player, const LogEntry& entry, int keepPerPlayer) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    if (!tx.Begun()) return Fail("begin log");
    SqliteStatement insert(db_, "INSERT INTO logs(player_id, n_type, msg, pm, at) VALUES (?, ?, ?, ?, ?)");
    if (!insert.Bind(1, player)
             .Bind(2, entry.nType)
             .Bind(3, entry.msg)
             .Bind(4, entry.pm)
             .Bind(5, entry.at)
             .Run())
        return Fail("insert log");
    SqliteStatement trim(db_, "DELETE FROM logs WHERE player_id = ?1 AND id <= (SELECT id FROM logs "
                              "WHERE player_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    if (!trim.Bind(1, player).Bind(2, keepPerPlayer).Run()) return Fail("trim logs");
    return tx.Commit() || Fail("commit log");
}

bool SqliteStorage::AddAdRecord(std::int32_t player, const AdEntry& entry) {
    std::lock_guard lock(mutex_);
    SqliteStatement insert(db_, "INSERT INTO ad_records(player_id, slot_id, n_type, at) VALUES (?, ?, ?, ?)");
    return insert.Bind(1, player).Bind(2, entry.slotID).Bind(3, entry.nType).Bind(4, entry.at).Run() ||
           Fail("insert ad record");
}

bool SqliteStorage::SetExitTime(std::int32_t player, std::int64_t when) {
    std::lock_guard lock(mutex_);
    SqliteStatement set(db_, "UPDATE players SET last_exit_time = ? WHERE id = ?");
    return set.Bind(1, when).Bind(2, player).Run() || Fail("set exit time");
}

bool SqliteStorage::FindPlayer(std::int32_t player, std::optional<PlayerRecord>& out) {
    std::lock_guard lock(mutex_);
    return ReadPlayer(player, out);
}

bool SqliteStorage::Logs(std::int32_t player, std::vector<LogEntry>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    SqliteStatement read(db_, "SELECT n_type, msg, pm, at FROM logs WHERE player_id = ? ORDER BY id");
    read.Bind(1, player);
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW)
        out.push_back(
            LogEntry{static_cast<std::int32_t>(read.Int(0)), read.Text(1), read.Text(2), read.Int(3)});
    return rc == SQLITE_DONE || Fail("read logs");
}

bool SqliteStorage::AdRecords(std::int32_t player, std::vector<AdEntry>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    SqliteStatement read(db_, "SELECT slot_id, n_type, at FROM ad_records WHERE player_id = ? ORDER BY id");
    read.Bind(1, player);
    int rc;
    while ((rc = read.Step()) == SQLITE_ROW)
        out.push_back(AdEntry{read.Text(0), static_cast<std::int32_t>(read.Int(1)), read.Int(2)});
    return rc == SQLITE_DONE || Fail("read ad records");
}

bool SqliteStorage::ChapterCount(std::int32_t player, std::int32_t chID, std::int64_t& count) {
    std::lock_guard lock(mutex_);
    count = 0;
    SqliteStatement read(db_, "SELECT count FROM chapter_counts WHERE player_id = ? AND ch_id = ?");
    int rc = read.Bind(1, player).Bind(2, chID).Step();
    if (rc == SQLITE_ROW) count = read.Int(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE || Fail("read chapter count");
}

} // namespace gamesvr
