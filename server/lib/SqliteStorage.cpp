/*
 * Keeps accounts, tokens, players, sessions, passes, counts and records in SQLite, with each
 * operation passed as a job to pool_. Lookups go through Read and changes through Write, which
 * commits all of a job's statements or none, so related rows are changed inside one job. Open has
 * to succeed first: it opens the pool and brings the schema up to targetVersion_. A job that fails
 * logs the reason through Fail, whose false becomes the job's result. Session checks go through
 * sessions_, which is kept in step with the sessions table and emptied on Close.
 */
#include "server/lib/SqliteStorage.h"

#include <sqlite3.h>

#include "server/lib/PassInfo.h"
#include "server/lib/SqliteConnection.h"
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
// A step added without raising kCurrentVersion, or the reverse, does not compile.
static_assert(std::size(kMigrations) == SqliteStorage::kCurrentVersion);

// One consistent view for several reads: a savepoint, which opens a read transaction on a reader
// and nests inside the writer's batch when there are no readers.
class Snapshot {
public:
    explicit Snapshot(SqliteConnection& connection) : connection_(connection) {
        begun_ = connection_.Run("SAVEPOINT snapshot");
    }
    // On a reader this is the outermost savepoint, so its release ends the read transaction;
    // inside a write it only folds into the transaction around it. If the savepoint never began
    // there is nothing to release, and a RELEASE would fail.
    ~Snapshot() {
        if (begun_) connection_.Run("RELEASE snapshot");
    }
    bool Begun() const { return begun_; }

private:
    SqliteConnection& connection_;
    bool begun_ = false;
};
} // namespace

SqliteStorage::SqliteStorage(std::string path, ErrorLog log, int targetVersion, int connections)
    : path_(std::move(path)), log_(std::move(log)), targetVersion_(targetVersion), connections_(connections) {}

SqliteStorage::~SqliteStorage() {
    Close();
}

// Opening twice is harmless: the second call finds the pool open and returns at once. openMutex_
// is held to the end, so a second caller waits until the schema is ready and does not see the pool
// open but the tables missing.
bool SqliteStorage::Open(std::string& error) {
    std::lock_guard lock(openMutex_);
    if (pool_.IsOpen()) return true;
    if (connections_ < 1 || connections_ > kMaxConnections) {
        error = "SQLite connections must be 1.." + std::to_string(kMaxConnections);
        return false;
    }
    if (!pool_.Open(path_, connections_, log_, error)) return false;
    // All schema steps run in one write, so if one fails the database stays at the version it had.
    if (!pool_.Write([&](SqliteConnection& c) { return Migrate(c, error); })) {
        // Migrate sets a text of its own only for a schema that is too new; its other failures are
        // in the log and get this general one.
        if (error.empty()) error = "cannot prepare database " + path_;
        // Left open, the pool would make the next Open return true on a schema that was never
        // brought up to date.
        pool_.Close();
        return false;
    }
    return true;
}

// Runs inside Open's write. The version lives in a single row, which is created with 0 for a new
// database, so a new and an old file take the same path through the steps.
bool SqliteStorage::Migrate(SqliteConnection& c, std::string& error) {
    if (!c.Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)")) return false;
    std::int64_t version = 0;
    {
        // The block ends this read, and resets its statement, before the steps below change the
        // schema.
        SqliteStatement read(c, "SELECT version FROM schema_version");
        int rc = read.Step();
        if (rc == SQLITE_ROW)
            version = read.Int(0);
        else if (rc != SQLITE_DONE)
            return c.Fail("read schema version");
        else if (!c.Exec("INSERT INTO schema_version(version) VALUES (0)"))
            return false;
    }
    // Steps lead only upwards, and the tables of a later version are unknown here, so such a
    // database is refused untouched.
    if (version > kCurrentVersion) {
        error = "database " + path_ + " has schema version " + std::to_string(version) +
                ", newer than this server's " + std::to_string(kCurrentVersion);
        return false;
    }
    // Version v is reached by entry v - 1, so the current version is the index of the next step:
    // from 0 to target 2 this runs entries 0 and 1 and stops with version at 2, the value stored
    // below. A database already at or above the target runs no step and has its own version
    // written back.
    for (; version < targetVersion_; ++version)
        if (!c.Exec(kMigrations[version])) return false;
    SqliteStatement set(c, "UPDATE schema_version SET version = ?");
    if (!set.Bind(1, version).Run()) return c.Fail("write schema version");
    return true;
}

// The cache goes with the pool: Open may be called again, and for an in-memory database it then
// starts with empty tables, in which the remembered sessions do not exist.
void SqliteStorage::Close() {
    std::lock_guard lock(openMutex_);
    pool_.Close();
    sessions_.Clear();
}

// Gives -1 when the pool is closed or the row cannot be read; the result of Read is not needed, as
// version then keeps its first value.
int SqliteStorage::SchemaVersion() {
    int version = -1;
    pool_.Read([&version](SqliteConnection& c) {
        SqliteStatement read(c, "SELECT version FROM schema_version");
        if (read.Step() == SQLITE_ROW) version = static_cast<int>(read.Int(0));
        return true;
    });
    return version;
}

// Account, name and token are written in one job, so no account is left without the token its
// owner needs to get in. An openID already taken breaks the UNIQUE rule and fails the whole job.
// out is filled before the commit, so it counts only when the call returns true.
bool SqliteStorage::CreateAccount(const std::string& clientKey, const std::string& openID,
                                  const std::string& tokenDigest, std::int64_t expiresAt, std::int64_t now,
                                  AccountRecord& out) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement insert(
            c, "INSERT INTO accounts(open_id, client_key, nick_name, created_at) VALUES (?, ?, '', ?)");
        if (!insert.Bind(1, openID).Bind(2, clientKey).Bind(3, now).Run()) return c.Fail("insert account");
        // The row id is known only after the insert, which is why the name starts out empty and is
        // set by a second statement: id 42 gives the name 游客42.
        out.id = sqlite3_last_insert_rowid(c.Handle());
        out.openID = openID;
        out.nickName = "游客" + std::to_string(out.id);
        out.expiresAt = expiresAt;
        SqliteStatement nick(c, "UPDATE accounts SET nick_name = ? WHERE id = ?");
        if (!nick.Bind(1, out.nickName).Bind(2, out.id).Run()) return c.Fail("name account");
        SqliteStatement token(c, "INSERT INTO tokens(digest, account_id, expires_at) VALUES (?, ?, ?)");
        if (!token.Bind(1, tokenDigest).Bind(2, out.id).Bind(3, expiresAt).Run()) return c.Fail("insert token");
        return true;
    });
}

// True with an empty out means that the token is unknown or has expired; false means that the
// database failed. The comparison is strict: a token with expires_at 1000 is still good at 999 and
// no longer at 1000.
bool SqliteStorage::FindAccountByToken(const std::string& tokenDigest, std::int64_t now,
                                       std::optional<AccountRecord>& out) {
    out.reset();
    return pool_.Read([&](SqliteConnection& c) {
        SqliteStatement find(c,
                             "SELECT a.id, a.open_id, a.nick_name, t.expires_at FROM tokens t "
                             "JOIN accounts a ON a.id = t.account_id WHERE t.digest = ? AND t.expires_at > ?");
        int rc = find.Bind(1, tokenDigest).Bind(2, now).Step();
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return c.Fail("find token");
        out = AccountRecord{find.Int(0), find.Text(1), find.Text(2), find.Int(3)};
        return true;
    });
}

// Takes the connection instead of going to the pool itself, so it serves a plain read in
// FindPlayer as well as a write in PlayerWhere, where it must see rows that are not committed yet.
// A player who does not exist leaves out empty and returns true.
bool SqliteStorage::ReadPlayer(SqliteConnection& c, std::int32_t player, std::optional<PlayerRecord>& out) {
    out.reset();
    SqliteStatement read(c, "SELECT id, sz_user_id, nick_name, furthest_ch, last_ch, last_exit_time "
                            "FROM players WHERE id = ?");
    int rc = read.Bind(1, player).Step();
    if (rc == SQLITE_DONE) return true;
    if (rc != SQLITE_ROW) return c.Fail("read player");
    out = PlayerRecord{static_cast<std::int32_t>(read.Int(0)),
                       read.Text(1),
                       read.Text(2),
                       static_cast<std::int32_t>(read.Int(3)),
                       static_cast<std::int32_t>(read.Int(4)),
                       read.Int(5)};
    return true;
}

// Loads the player whose id sql finds by its one text parameter. It is called straight after an
// insert in the same write, so the row has to be there: here, unlike in ReadPlayer, a missing row
// is a failure and undoes the write.
bool SqliteStorage::PlayerWhere(SqliteConnection& c, const char* sql, const std::string& key, PlayerRecord& out) {
    std::int32_t id = 0;
    {
        SqliteStatement find(c, sql);
        if (find.Bind(1, key).Step() != SQLITE_ROW) return c.Fail("find player");
        id = static_cast<std::int32_t>(find.Int(0));
    }
    std::optional<PlayerRecord> player;
    if (!ReadPlayer(c, id, player)) return false;
    if (!player) return c.Fail("player vanished");
    out = *player;
    return true;
}

// Finds or creates the account's player. account_id is UNIQUE, so for a known account the insert
// is ignored and the row keeps the user id and nickname stored the first time; either way the
// select below finds exactly one row.
bool SqliteStorage::PlayerForAccount(const AccountRecord& account, std::int64_t now, PlayerRecord& out) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement insert(c,
                               "INSERT OR IGNORE INTO players(account_id, sz_user_id, nick_name, created_at) "
                               "VALUES (?, ?, ?, ?)");
        if (!insert.Bind(1, account.id).Bind(2, account.openID).Bind(3, account.nickName).Bind(4, now).Run())
            return c.Fail("insert player");
        // PlayerWhere binds its key as text, so the number travels as a string and is cast back to
        // be compared with account_id.
        return PlayerWhere(c, "SELECT id FROM players WHERE account_id = CAST(? AS INTEGER)",
                           std::to_string(account.id), out);
    });
}

bool SqliteStorage::PlayerForDevice(const std::string& deviceDigest, std::int64_t now, PlayerRecord& out) {
    return pool_.Write([&](SqliteConnection& c) {
        // account_id stays NULL for a device player. SQLite's UNIQUE lets many rows be NULL, so
        // such players do not collide with each other.
        SqliteStatement insert(c, "INSERT OR IGNORE INTO players(device_digest, sz_user_id, created_at) "
                                   "VALUES (?, '', ?)");
        if (!insert.Bind(1, deviceDigest).Bind(2, now).Run()) return c.Fail("insert player");
        // a device player is named after its number, which exists only once inserted
        if (sqlite3_changes(c.Handle()) > 0) {
            // Only for a row just inserted: when the insert was ignored, sqlite3_changes gives 0
            // and the last rowid would belong to some earlier insert. Player 7 becomes guest-7.
            SqliteStatement name(c, "UPDATE players SET sz_user_id = 'guest-' || id WHERE id = ?");
            if (!name.Bind(1, sqlite3_last_insert_rowid(c.Handle())).Run()) return c.Fail("name player");
        }
        return PlayerWhere(c, "SELECT id FROM players WHERE device_digest = ?", deviceDigest, out);
    });
}

bool SqliteStorage::SetProfile(std::int32_t player, const std::string& profile, const std::string& nickName) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement set(c, "UPDATE players SET profile = ?, nick_name = ? WHERE id = ?");
        // Fail logs and returns false, so this line is the job's result in both cases. An id that
        // matches no row updates nothing and still counts as success.
        return set.Bind(1, profile).Bind(2, nickName).Bind(3, player).Run() || c.Fail("set profile");
    });
}

// The player's lapsed sessions are deleted along with the insert, so rows do not pile up for
// someone who signs in again and again. If the insert fails, for instance on a digest already
// stored, the deletion is undone too.
bool SqliteStorage::CreateSession(const std::string& digest, std::int32_t player, std::int64_t now,
                                  std::int64_t idleBefore) {
    bool created = pool_.Write([&](SqliteConnection& c) {
        SqliteStatement lapsed(c, "DELETE FROM sessions WHERE player_id = ? AND last_seen < ?");
        if (!lapsed.Bind(1, player).Bind(2, idleBefore).Run()) return c.Fail("drop lapsed sessions");
        SqliteStatement insert(
            c, "INSERT INTO sessions(digest, player_id, created_at, last_seen) VALUES (?, ?, ?, ?)");
        if (!insert.Bind(1, digest).Bind(2, player).Bind(3, now).Bind(4, now).Run())
            return c.Fail("insert session");
        return true;
    });
    if (!created) return false;
    // Only after the commit, so that the cache does not know a session the table lacks. It drops
    // the same lapsed sessions there, by the same idleBefore.
    sessions_.Created(digest, player, now, idleBefore);
    return true;
}

// No row is a valid answer, an empty out with true; Lookup needs the difference, since it forgets
// the session on the one and reports an error on the other.
bool SqliteStorage::ReadSession(const std::string& digest, std::optional<SessionCache::Entry>& out) {
    out.reset();
    return pool_.Read([&](SqliteConnection& c) {
        SqliteStatement find(c, "SELECT player_id, last_seen FROM sessions WHERE digest = ?");
        int rc = find.Bind(1, digest).Step();
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return c.Fail("find session");
        out = SessionCache::Entry{static_cast<std::int32_t>(find.Int(0)), find.Int(1)};
        return true;
    });
}

// Gives Lookup the three table operations it may need; a session seen recently enough uses none of
// them. The callbacks hold digest by reference, which is sound because table does not outlive this
// call.
bool SqliteStorage::FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                                std::optional<std::int32_t>& player) {
    SessionCache::Table table{
        [this, &digest](std::optional<SessionCache::Entry>& out) { return ReadSession(digest, out); },
        [this, &digest] {
            return pool_.Write([&](SqliteConnection& c) {
                SqliteStatement drop(c, "DELETE FROM sessions WHERE digest = ?");
                return drop.Bind(1, digest).Run() || c.Fail("drop session");
            });
        },
        [this, &digest](std::int64_t at, bool& gone) {
            return pool_.Write([&](SqliteConnection& c) {
                SqliteStatement touch(c, "UPDATE sessions SET last_seen = ? WHERE digest = ?");
                if (!touch.Bind(1, at).Bind(2, digest).Run()) return c.Fail("touch session");
                // No row changed means the session was deleted since it was last read. Lookup then
                // forgets it and reports no player, instead of keeping it alive in memory alone.
                gone = sqlite3_changes(c.Handle()) == 0;
                return true;
            });
        }};
    return sessions_.Lookup(digest, idleBefore, now, table, player);
}

bool SqliteStorage::LoadProgress(std::int32_t player, Progress& out) {
    out = Progress{};
    return pool_.Read([&](SqliteConnection& c) {
        Snapshot snapshot(c); // the furthest chapter and the passes as one pass left them
        if (!snapshot.Begun()) return c.Fail("begin progress");
        {
            // The block resets both statements before the snapshot is released, on the early
            // returns as well.
            SqliteStatement furthest(c, "SELECT furthest_ch FROM players WHERE id = ?");
            // A player without a row is an error here and not an empty progress; a player without
            // passes gets an empty list and true.
            if (furthest.Bind(1, player).Step() != SQLITE_ROW) return c.Fail("read furthest chapter");
            out.furthestCh = static_cast<std::int32_t>(furthest.Int(0));
            SqliteStatement passes(c, "SELECT ch_id, coins, stars FROM passes WHERE player_id = ? ORDER BY ch_id");
            // A failed bind needs no check: Step then returns SQLITE_MISUSE, the loop does not
            // run, and the test after it reports the failure.
            passes.Bind(1, player);
            int rc;
            while ((rc = passes.Step()) == SQLITE_ROW)
                out.passes.push_back(StoredPass{static_cast<std::int32_t>(passes.Int(0)), passes.Text(1),
                                                static_cast<std::int32_t>(passes.Int(2))});
            if (rc != SQLITE_DONE) return c.Fail("read passes");
        }
        return true;
    });
}

// True only when the stored pass already covers the new one, and kept is set only then. A failed
// read also gives false, which merely sends RecordPass on to its write, where everything is read
// afresh.
bool SqliteStorage::KeptAlready(std::int32_t player, const StoredPass& pass, StoredPass& kept) {
    bool same = false;
    bool read = pool_.Read([&](SqliteConnection& c) {
        // The parameters are numbered because the join names the chapter before the player, while
        // the binds keep the order player, chapter. No pass stored yet for the chapter gives no
        // row, and so false.
        SqliteStatement find(c, "SELECT s.coins, s.stars, p.furthest_ch FROM players p JOIN passes s "
                                "ON s.player_id = p.id AND s.ch_id = ?2 WHERE p.id = ?1");
        int rc = find.Bind(1, player).Bind(2, pass.chID).Step();
        if (rc == SQLITE_DONE) return true;
        if (rc != SQLITE_ROW) return c.Fail("read pass");
        StoredPass stored{pass.chID, find.Text(0), static_cast<std::int32_t>(find.Int(1))};
        // Passing chapter 5 opens chapter 6: with furthest_ch at 6 there is nothing left to open,
        // while at 5 the write path has to raise it.
        same = find.Int(2) > pass.chID && !PassInfo::Improves(stored, pass);
        if (same) kept = stored;
        return true;
    });
    return read && same;
}

// Stores the merge of the new pass with the one on record and opens the next chapter, both in one
// write. kept returns what is now stored, which can differ from the pass that came in.
bool SqliteStorage::RecordPass(std::int32_t player, const StoredPass& pass, StoredPass& kept) {
    // A replay that improves nothing and opens nothing is answered from what is committed, in
    // parallel with other reads; only a pass that changes something waits for a commit.
    if (KeptAlready(player, pass, kept)) return true;
    return pool_.Write([&](SqliteConnection& c) {
        // Stands for a first pass of the chapter. Otherwise the stored row is merged in, read
        // inside this write so that a pass committed since KeptAlready looked is not overwritten.
        kept = pass;
        {
            SqliteStatement read(c, "SELECT coins, stars FROM passes WHERE player_id = ? AND ch_id = ?");
            int rc = read.Bind(1, player).Bind(2, pass.chID).Step();
            if (rc == SQLITE_ROW)
                kept = PassInfo::Merge(
                    StoredPass{pass.chID, read.Text(0), static_cast<std::int32_t>(read.Int(1))}, pass);
            else if (rc != SQLITE_DONE)
                return c.Fail("read pass");
        }
        SqliteStatement write(c, "INSERT INTO passes(player_id, ch_id, coins, stars) VALUES (?, ?, ?, ?) "
                                  "ON CONFLICT(player_id, ch_id) DO UPDATE SET coins = excluded.coins, "
                                  "stars = excluded.stars");
        // coins is bound as a blob to match its column, and Text reads it back byte for byte.
        if (!write.Bind(1, player).Bind(2, pass.chID).BindBlob(3, kept.coins).Bind(4, kept.stars).Run())
            return c.Fail("write pass");
        // only when it opens a chapter: an update that changes nothing still rewrites the row
        SqliteStatement open(c, "UPDATE players SET furthest_ch = ?1 WHERE id = ?2 AND furthest_ch < ?1");
        // Widened before the addition, as the largest 32-bit chapter number plus 1 would overflow.
        // Chapter 5 sets furthest_ch to 6 if it was lower; a player already at 9 stays there.
        if (!open.Bind(1, std::int64_t(pass.chID) + 1).Bind(2, player).Run()) return c.Fail("open chapter");
        return true;
    });
}

// The first play inserts a count of 1 and each later one adds 1 to it. last_ch changes in the same
// write and takes the chapter just played, even when it is a lower one than before.
bool SqliteStorage::AddChapterCount(std::int32_t player, std::int32_t chID) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement count(c, "INSERT INTO chapter_counts(player_id, ch_id, count) VALUES (?, ?, 1) "
                                  "ON CONFLICT(player_id, ch_id) DO UPDATE SET count = count + 1");
        if (!count.Bind(1, player).Bind(2, chID).Run()) return c.Fail("count chapter");
        SqliteStatement last(c, "UPDATE players SET last_ch = ? WHERE id = ?");
        if (!last.Bind(1, chID).Bind(2, player).Run()) return c.Fail("set last chapter");
        return true;
    });
}

bool SqliteStorage::AddLog(std::int32_t player, const LogEntry& entry, int keepPerPlayer) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement insert(c, "INSERT INTO logs(player_id, n_type, msg, pm, at) VALUES (?, ?, ?, ?, ?)");
        if (!insert.Bind(1, player)
                 .Bind(2, entry.nType)
                 .Bind(3, entry.msg)
                 .Bind(4, entry.pm)
                 .Bind(5, entry.at)
                 .Run())
            return c.Fail("insert log");
        // Finds the newest entry that is one too many and deletes it with all older ones. With ids
        // 3, 5, 8, 9 and keepPerPlayer 3, the offset skips 9, 8 and 5 and lands on 3, so only 3
        // goes. With no more than keepPerPlayer entries the subquery gives NULL, the comparison is
        // not true for any row, and nothing is deleted.
        SqliteStatement trim(c, "DELETE FROM logs WHERE player_id = ?1 AND id <= (SELECT id FROM logs "
                                 "WHERE player_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
        if (!trim.Bind(1, player).Bind(2, keepPerPlayer).Run()) return c.Fail("trim logs");
        return true;
    });
}

bool SqliteStorage::AddAdRecord(std::int32_t player, const AdEntry& entry) {
    return pool_.Write([&](SqliteConnection& c) {
        // Foreign keys are switched on for each connection, so a record for a player who does not
        // exist is refused. Unlike the logs, these rows are not trimmed.
        SqliteStatement insert(c, "INSERT INTO ad_records(player_id, slot_id, n_type, at) VALUES (?, ?, ?, ?)");
        return insert.Bind(1, player).Bind(2, entry.slotID).Bind(3, entry.nType).Bind(4, entry.at).Run() ||
               c.Fail("insert ad record");
    });
}

// Overwrites the earlier time without comparing, so the last call wins even if its time is the
// older one.
bool SqliteStorage::SetExitTime(std::int32_t player, std::int64_t when) {
    return pool_.Write([&](SqliteConnection& c) {
        SqliteStatement set(c, "UPDATE players SET last_exit_time = ? WHERE id = ?");
        return set.Bind(1, when).Bind(2, player).Run() || c.Fail("set exit time");
    });
}

bool SqliteStorage::FindPlayer(std::int32_t player, std::optional<PlayerRecord>& out) {
    out.reset();
    return pool_.Read([&](SqliteConnection& c) {
        return ReadPlayer(c, player, out);
    });
}

// Ordered by id, which follows the order of insertion even for entries of the same second. If the
// read breaks off, out may hold the rows read so far, so it counts only when the call returns
// true.
bool SqliteStorage::Logs(std::int32_t player, std::vector<LogEntry>& out) {
    out.clear();
    return pool_.Read([&](SqliteConnection& c) {
        SqliteStatement read(c, "SELECT n_type, msg, pm, at FROM logs WHERE player_id = ? ORDER BY id");
        read.Bind(1, player);
        int rc;
        while ((rc = read.Step()) == SQLITE_ROW)
            out.push_back(
                LogEntry{static_cast<std::int32_t>(read.Int(0)), read.Text(1), read.Text(2), read.Int(3)});
        return rc == SQLITE_DONE || c.Fail("read logs");
    });
}

bool SqliteStorage::AdRecords(std::int32_t player, std::vector<AdEntry>& out) {
    out.clear();
    return pool_.Read([&](SqliteConnection& c) {
        SqliteStatement read(c, "SELECT slot_id, n_type, at FROM ad_records WHERE player_id = ? ORDER BY id");
        read.Bind(1, player);
        int rc;
        while ((rc = read.Step()) == SQLITE_ROW)
            out.push_back(AdEntry{read.Text(0), static_cast<std::int32_t>(read.Int(1)), read.Int(2)});
        // The loop ends on the first result that is not a row; only SQLITE_DONE means the list is
        // complete.
        return rc == SQLITE_DONE || c.Fail("read ad records");
    });
}

bool SqliteStorage::ChapterCount(std::int32_t player, std::int32_t chID, std::int64_t& count) {
    count = 0;
    return pool_.Read([&](SqliteConnection& c) {
        SqliteStatement read(c, "SELECT count FROM chapter_counts WHERE player_id = ? AND ch_id = ?");
        int rc = read.Bind(1, player).Bind(2, chID).Step();
        if (rc == SQLITE_ROW) count = read.Int(0);
        // A chapter never counted has no row: that is a success, with count left at 0.
        return rc == SQLITE_ROW || rc == SQLITE_DONE || c.Fail("read chapter count");
    });
}

} // namespace gamesvr
