/*
 * Stores accounts, players, sessions, passes, logs and advert records in PostgreSQL. Open connects
 * the pool and then brings the schema up to the target version; after that a call leases a
 * connection, runs its statements and gives the connection back as it returns. Writes that belong
 * together run inside a PgTransaction, so an early return undoes them. Session lookups go through
 * the sessions_ cache, which reaches the table by callbacks made here. Where a result is optional,
 * a missing row is a success with nothing in it, while false means the database could not do the
 * work.
 */
#include "server/lib/PgStorage.h"

#include <libpq-fe.h>

#include "server/lib/PassInfo.h"
#include "server/lib/PgQuery.h"

namespace gamesvr {

namespace {
// The same steps as the SQLite schema, in PostgreSQL's words.
constexpr const char* kMigrations[] = {
    // 1: accounts, players, sessions, passes, logs
    R"(CREATE TABLE accounts(id BIGSERIAL PRIMARY KEY, open_id TEXT NOT NULL UNIQUE, client_key TEXT NOT NULL,
                             nick_name TEXT NOT NULL, created_at BIGINT NOT NULL);
       CREATE TABLE tokens(digest TEXT PRIMARY KEY, account_id BIGINT NOT NULL REFERENCES accounts(id),
                           expires_at BIGINT NOT NULL);
       CREATE TABLE players(id SERIAL PRIMARY KEY, account_id BIGINT UNIQUE REFERENCES accounts(id),
                            device_digest TEXT UNIQUE, sz_user_id TEXT NOT NULL, profile TEXT NOT NULL DEFAULT '',
                            nick_name TEXT NOT NULL DEFAULT '', furthest_ch INTEGER NOT NULL DEFAULT 1,
                            last_ch INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL);
       CREATE TABLE sessions(digest TEXT PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                             created_at BIGINT NOT NULL, last_seen BIGINT NOT NULL);
       CREATE TABLE passes(player_id INTEGER NOT NULL REFERENCES players(id), ch_id INTEGER NOT NULL,
                           coins BYTEA NOT NULL, stars INTEGER NOT NULL, PRIMARY KEY(player_id, ch_id));
       CREATE TABLE logs(id BIGSERIAL PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                         n_type INTEGER NOT NULL, msg TEXT NOT NULL, pm TEXT NOT NULL, at BIGINT NOT NULL);
       CREATE INDEX logs_by_player ON logs(player_id, id);)",
    // 2: exit time, chapter play counts, advert records
    R"(ALTER TABLE players ADD COLUMN last_exit_time BIGINT NOT NULL DEFAULT 0;
       CREATE TABLE chapter_counts(player_id INTEGER NOT NULL REFERENCES players(id), ch_id INTEGER NOT NULL,
                                   count BIGINT NOT NULL, PRIMARY KEY(player_id, ch_id));
       CREATE TABLE ad_records(id BIGSERIAL PRIMARY KEY, player_id INTEGER NOT NULL REFERENCES players(id),
                               slot_id TEXT NOT NULL, n_type INTEGER NOT NULL, at BIGINT NOT NULL);
       CREATE INDEX ad_records_by_player ON ad_records(player_id, id);)",
};
// Script i takes the schema from version i to i + 1, so a script added without raising the
// version, or the reverse, stops the build here.
static_assert(std::size(kMigrations) == PgStorage::kCurrentVersion);

// PQexec accepts several statements in one string, which a prepared statement does not, so the
// migration scripts have to run through here. It returns the last statement's result, or that of
// the one that failed, after which the rest are not run.
bool Exec(PgConnection* conn, const char* sql, std::string& error) {
    PGresult* res = PQexec(conn->raw(), sql);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK || PQresultStatus(res) == PGRES_TUPLES_OK;
    if (!ok) error = PQresultErrorMessage(res);
    PQclear(res);
    return ok;
}

// Rolls back unless committed: an early return or a lost connection never leaves one open.
class PgTransaction {
public:
    // begin may carry an isolation level, as in LoadProgress. Callers must check Begun before
    // going on: without an open transaction each statement would commit by itself.
    explicit PgTransaction(PgConnection* conn, const char* begin = "BEGIN") : conn_(conn) {
        begun_ = Exec(conn_, begin, error_);
    }
    // Needs the connection still leased: callers declare the transaction after the lease, so it is
    // destroyed first and the connection goes back to the pool with no transaction open.
    ~PgTransaction() {
        if (begun_) Exec(conn_, "ROLLBACK", error_);
    }
    bool Begun() const { return begun_; }
    bool Commit() {
        // Cleared before COMMIT is sent, so the destructor sends no ROLLBACK after it, whether or
        // not the commit succeeds.
        begun_ = false;
        return Exec(conn_, "COMMIT", error_);
    }
    const std::string& Error() const { return error_; }

private:
    PgConnection* conn_;
    bool begun_ = false;
    std::string error_;
};
} // namespace

// No connection is made until Open. connections caps the size of the pool, and targetVersion is
// where Migrate stops: with 1, a new database gets the first script only.
PgStorage::PgStorage(std::string url, int connections, ErrorLog log, int targetVersion)
    : pool_(std::move(url), connections, log), log_(log), targetVersion_(targetVersion) {}

PgStorage::~PgStorage() {
    Close();
}

// The result is always false, so callers can write "return Fail(...)" or "Run() || Fail(...)",
// where the right side logs only after the left side failed. what names the step, detail carries
// the database's message.
bool PgStorage::Fail(const char* what, const std::string& detail) {
    if (log_) log_(std::string("postgresql: ") + what + ": " + detail);
    return false;
}

bool PgStorage::Open(std::string& error) {
    // Migrate leases from the pool, so the pool has to be open first; when connecting fails, the
    // migration is not tried.
    return pool_.Open(error) && Migrate(error);
}

// The destructor calls this too, so it has to bear a second call: the pool then finds no idle
// connections left to finish.
void PgStorage::Close() {
    pool_.Close();
    sessions_.Clear();
}

// The lock, the version read, the scripts and the version write share one transaction. PostgreSQL
// undoes CREATE TABLE and ALTER TABLE on rollback as well, so a failure at any step leaves both
// the schema and its number as they were. The advisory lock is released when the transaction ends.
bool PgStorage::Migrate(std::string& error) {
    auto conn = pool_.Take();
    if (!conn) {
        error = "no PostgreSQL connection";
        return false;
    }
    PgTransaction tx(conn.get());
    // The assignment inside the argument fills the caller's message and passes the same text to
    // the log.
    if (!tx.Begun()) return Fail("begin migration", error = tx.Error());
    // instances starting together migrate one after the other; the lock is taken before the
    // version table exists, as two CREATE TABLE IF NOT EXISTS at once fail one of them
    if (!Exec(conn.get(), "SELECT pg_advisory_xact_lock(hashtext('gamesvr schema migration'))", error) ||
        !Exec(conn.get(), "CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL)", error))
        return Fail("lock migration", error);
    // The table has to exist by now, as PostgreSQL looks up a statement's tables when preparing
    // it.
    PgQuery read(conn.get(), "SELECT version FROM schema_version");
    if (!read.Run()) return Fail("read schema version", error = read.Error());
    // No row means a new database: it counts as version 0, and a row is inserted so that the
    // UPDATE at the end has one to change.
    std::int64_t version = 0;
    if (read.Rows() > 0)
        version = read.Int(0, 0);
    else if (!Exec(conn.get(), "INSERT INTO schema_version(version) VALUES (0)", error))
        return false;
    // A schema from a newer server is refused rather than used; returning here rolls the
    // transaction back, so that database is left as it was.
    if (version > kCurrentVersion) {
        error = "database has schema version " + std::to_string(version) + ", newer than this server's " +
                std::to_string(kCurrentVersion);
        return false;
    }
    // version is also the index of the next script: a database at 1 with target 2 runs
    // kMigrations[1] alone. One already at or past the target runs none, and its number is written
    // back unchanged.
    for (; version < targetVersion_; ++version)
        if (!Exec(conn.get(), kMigrations[version], error)) return Fail("migrate", error);
    PgQuery set(conn.get(), "UPDATE schema_version SET version = $1");
    if (!set.Add(version).Run()) return Fail("write schema version", error = set.Error());
    if (!tx.Commit()) return Fail("commit migration", error = tx.Error());
    return true;
}

// The answer is -1 alike for no connection, a failed read and a table without a row.
int PgStorage::SchemaVersion() {
    auto conn = pool_.Take();
    if (!conn) return -1;
    PgQuery read(conn.get(), "SELECT version FROM schema_version");
    return read.Run() && read.Rows() > 0 ? static_cast<int>(read.Int(0, 0)) : -1;
}

// The account goes in first, because its id is needed for the nickname and the token; the three
// writes commit together, so a failure leaves no account without a token. out is filled before the
// commit and counts only when the call returns true.
bool PgStorage::CreateAccount(const std::string& clientKey, const std::string& openID,
                              const std::string& tokenDigest, std::int64_t expiresAt, std::int64_t now,
                              AccountRecord& out) {
    auto conn = pool_.Take();
    if (!conn) return Fail("account", "no connection");
    PgTransaction tx(conn.get());
    if (!tx.Begun()) return Fail("begin account", tx.Error());
    // nick_name may not be NULL, so an empty text holds its place until RETURNING has delivered
    // the id it is built from.
    PgQuery insert(conn.get(), "INSERT INTO accounts(open_id, client_key, nick_name, created_at) "
                               "VALUES ($1, $2, '', $3) RETURNING id");
    if (!insert.Add(openID).Add(clientKey).Add(now).Run() || insert.Rows() != 1)
        return Fail("insert account", insert.Error());
    out.id = insert.Int(0, 0);
    out.openID = openID;
    // The id makes the name distinct without a search: account 42 becomes 游客42.
    out.nickName = "游客" + std::to_string(out.id);
    out.expiresAt = expiresAt;
    PgQuery nick(conn.get(), "UPDATE accounts SET nick_name = $1 WHERE id = $2");
    if (!nick.Add(out.nickName).Add(out.id).Run()) return Fail("name account", nick.Error());
    // The foreign key requires the account's row to be there already. A digest that is already in
    // the table breaks the primary key, and the new account is then rolled back too.
    PgQuery token(conn.get(), "INSERT INTO tokens(digest, account_id, expires_at) VALUES ($1, $2, $3)");
    if (!token.Add(tokenDigest).Add(out.id).Add(expiresAt).Run()) return Fail("insert token", token.Error());
    return tx.Commit() || Fail("commit account", tx.Error());
}

// True with an empty out means the token is unknown or has expired; false means the database could
// not be asked. Callers have to keep the two apart.
bool PgStorage::FindAccountByToken(const std::string& tokenDigest, std::int64_t now,
                                   std::optional<AccountRecord>& out) {
    out.reset();
    auto conn = pool_.Take();
    if (!conn) return Fail("token", "no connection");
    // Expiry is part of the search and strict: a token with expires_at 1000 is found at 999 and no
    // longer at 1000.
    PgQuery find(conn.get(),
                 "SELECT a.id, a.open_id, a.nick_name, t.expires_at FROM tokens t "
                 "JOIN accounts a ON a.id = t.account_id WHERE t.digest = $1 AND t.expires_at > $2");
    if (!find.Add(tokenDigest).Add(now).Run()) return Fail("find token", find.Error());
    if (find.Rows() > 0)
        out = AccountRecord{find.Int(0, 0), find.Text(0, 1), find.Text(0, 2), find.Int(0, 3)};
    return true;
}

// Works on the caller's connection instead of leasing one: a second Take under a held lease could
// wait for a pool whose connections are all out, and with a pool of one it would time out.
bool PgStorage::ReadPlayer(PgConnection* conn, std::int32_t player, std::optional<PlayerRecord>& out) {
    out.reset();
    PgQuery read(conn, "SELECT id, sz_user_id, nick_name, furthest_ch, last_ch, last_exit_time "
                       "FROM players WHERE id = $1");
    if (!read.Add(player).Run()) return Fail("read player", read.Error());
    // Cells are read by position, so the SELECT list, these indexes and the field order of
    // PlayerRecord have to change together.
    if (read.Rows() > 0)
        out = PlayerRecord{static_cast<std::int32_t>(read.Int(0, 0)),
                           read.Text(0, 1),
                           read.Text(0, 2),
                           static_cast<std::int32_t>(read.Int(0, 3)),
                           static_cast<std::int32_t>(read.Int(0, 4)),
                           read.Int(0, 5)};
    return true;
}

// Finds or creates the player without a transaction: the insert does nothing when the account
// already has one, and the select then finds the row whoever made it. Two first calls at the same
// moment therefore end with the same player. An existing player keeps its stored nickname, even
// when the account's differs.
bool PgStorage::PlayerForAccount(const AccountRecord& account, std::int64_t now, PlayerRecord& out) {
    auto conn = pool_.Take();
    if (!conn) return Fail("player", "no connection");
    PgQuery insert(conn.get(), "INSERT INTO players(account_id, sz_user_id, nick_name, created_at) "
                               "VALUES ($1, $2, $3, $4) ON CONFLICT (account_id) DO NOTHING");
    if (!insert.Add(account.id).Add(account.openID).Add(account.nickName).Add(now).Run())
        return Fail("insert player", insert.Error());
    // The insert could not return the id itself, as a conflict that does nothing yields no row.
    PgQuery find(conn.get(), "SELECT id FROM players WHERE account_id = $1");
    if (!find.Add(account.id).Run() || find.Rows() != 1) return Fail("find player", find.Error());
    std::optional<PlayerRecord> player;
    // ReadPlayer also returns true when it finds no row, hence the second test.
    if (!ReadPlayer(conn.get(), static_cast<std::int32_t>(find.Int(0, 0)), player) || !player)
        return Fail("read player", "vanished");
    out = *player;
    return true;
}

// Finds or creates as PlayerForAccount does, but by device_digest and without an account. When the
// sequence yields 7, the row gets id 7 and sz_user_id guest-7. A number drawn from the sequence is
// not given back on a conflict, so a repeated call uses one up and ids may have gaps.
bool PgStorage::PlayerForDevice(const std::string& deviceDigest, std::int64_t now, PlayerRecord& out) {
    auto conn = pool_.Take();
    if (!conn) return Fail("player", "no connection");
    // the name needs the number, so both come from one statement
    PgQuery insert(conn.get(),
                   "INSERT INTO players(id, device_digest, sz_user_id, created_at) "
                   "SELECT n, $1, 'guest-' || n, $2 FROM (SELECT nextval('players_id_seq') AS n) s "
                   "ON CONFLICT (device_digest) DO NOTHING");
    if (!insert.Add(deviceDigest).Add(now).Run()) return Fail("insert player", insert.Error());
    PgQuery find(conn.get(), "SELECT id FROM players WHERE device_digest = $1");
    if (!find.Add(deviceDigest).Run() || find.Rows() != 1) return Fail("find player", find.Error());
    std::optional<PlayerRecord> player;
    if (!ReadPlayer(conn.get(), static_cast<std::int32_t>(find.Int(0, 0)), player) || !player)
        return Fail("read player", "vanished");
    out = *player;
    return true;
}

bool PgStorage::SetProfile(std::int32_t player, const std::string& profile, const std::string& nickName) {
    auto conn = pool_.Take();
    if (!conn) return Fail("profile", "no connection");
    PgQuery set(conn.get(), "UPDATE players SET profile = $1, nick_name = $2 WHERE id = $3");
    // An UPDATE that matches no row still succeeds, so true does not prove that the player exists.
    return set.Add(profile).Add(nickName).Add(player).Run() || Fail("set profile", set.Error());
}

// Clearing the player's lapsed sessions and adding the new one commit together, so a failed insert
// also brings the lapsed rows back.
bool PgStorage::CreateSession(const std::string& digest, std::int32_t player, std::int64_t now,
                              std::int64_t idleBefore) {
    auto conn = pool_.Take();
    if (!conn) return Fail("session", "no connection");
    PgTransaction tx(conn.get());
    if (!tx.Begun()) return Fail("begin session", tx.Error());
    // The comparison is strict: with idleBefore 500, a session last seen at 499 goes and one at
    // 500 stays.
    PgQuery lapsed(conn.get(), "DELETE FROM sessions WHERE player_id = $1 AND last_seen < $2");
    if (!lapsed.Add(player).Add(idleBefore).Run()) return Fail("drop lapsed sessions", lapsed.Error());
    PgQuery insert(conn.get(),
                   "INSERT INTO sessions(digest, player_id, created_at, last_seen) VALUES ($1, $2, $3, $3)");
    if (!insert.Add(digest).Add(player).Add(now).Run()) return Fail("insert session", insert.Error());
    if (!tx.Commit()) return Fail("commit session", tx.Error());
    // The cache hears of the session only after the commit; told earlier, it could hold one that
    // the table never got.
    sessions_.Created(digest, player, now, idleBefore);
    return true;
}

// Serves the cache as its read of the table. It does not judge age: last_seen goes back with the
// player, and a digest without a row is a success with an empty out.
bool PgStorage::ReadSession(const std::string& digest, std::optional<SessionCache::Entry>& out) {
    out.reset();
    auto conn = pool_.Take();
    if (!conn) return Fail("session", "no connection");
    PgQuery find(conn.get(), "SELECT player_id, last_seen FROM sessions WHERE digest = $1");
    if (!find.Add(digest).Run()) return Fail("find session", find.Error());
    if (find.Rows() > 0) out = SessionCache::Entry{static_cast<std::int32_t>(find.Int(0, 0)), find.Int(0, 1)};
    return true;
}

// Hands the cache three callbacks for this digest, to read, drop and touch its row, and leaves it
// to the cache which of them run. Each leases its own connection when called, so a lookup that
// needs none of them takes none. They capture digest by reference and must not be kept beyond this
// call.
bool PgStorage::FindSession(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                            std::optional<std::int32_t>& player) {
    SessionCache::Table table{
        [this, &digest](std::optional<SessionCache::Entry>& out) { return ReadSession(digest, out); },
        [this, &digest] {
            auto conn = pool_.Take();
            if (!conn) return Fail("session", "no connection");
            PgQuery drop(conn.get(), "DELETE FROM sessions WHERE digest = $1");
            return drop.Add(digest).Run() || Fail("drop session", drop.Error());
        },
        [this, &digest](std::int64_t at, bool& gone) {
            auto conn = pool_.Take();
            if (!conn) return Fail("session", "no connection");
            PgQuery touch(conn.get(), "UPDATE sessions SET last_seen = $1 WHERE digest = $2");
            if (!touch.Add(at).Add(digest).Run()) return Fail("touch session", touch.Error());
            // No changed row means that the session was deleted meanwhile, perhaps by another
            // instance. The statement itself succeeded, so this is reported through gone and not
            // as a failure.
            gone = touch.Changed() == 0;
            return true;
        }};
    return sessions_.Lookup(digest, idleBefore, now, table, player);
}

// An unknown player is a failure here, whereas a player without passes succeeds with the furthest
// chapter and an empty list.
bool PgStorage::LoadProgress(std::int32_t player, Progress& out) {
    out = Progress{};
    auto conn = pool_.Take();
    if (!conn) return Fail("progress", "no connection");
    // one snapshot, so the furthest chapter and the passes agree
    PgTransaction tx(conn.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ");
    if (!tx.Begun()) return Fail("begin progress", tx.Error());
    PgQuery furthest(conn.get(), "SELECT furthest_ch FROM players WHERE id = $1");
    if (!furthest.Add(player).Run() || furthest.Rows() != 1)
        return Fail("read furthest chapter", furthest.Error());
    out.furthestCh = static_cast<std::int32_t>(furthest.Int(0, 0));
    // The order is required: PassInfo::FormatProgress walks the passes once, by rising chapter,
    // and takes the last one as the end of its reply.
    PgQuery passes(conn.get(), "SELECT ch_id, coins, stars FROM passes WHERE player_id = $1 ORDER BY ch_id");
    if (!passes.Add(player).Run()) return Fail("read passes", passes.Error());
    for (int r = 0; r < passes.Rows(); ++r)
        out.passes.push_back(StoredPass{static_cast<std::int32_t>(passes.Int(r, 0)), passes.ByteaColumn(r, 1),
                                        static_cast<std::int32_t>(passes.Int(r, 2))});
    return tx.Commit() || Fail("commit progress", tx.Error());
}

// Tries a plain read first and goes on to lock, read, merge and write only when the pass may
// change something. After a true result kept holds the merged pass, not merely the one sent in;
// after false it may be partly set and means nothing.
bool PgStorage::RecordPass(std::int32_t player, const StoredPass& pass, StoredPass& kept) {
    auto conn = pool_.Take();
    if (!conn) return Fail("pass", "no connection");
    // A replay that improves nothing and opens nothing is answered from what is committed, with
    // no transaction and no lock on the player.
    {
        PgQuery stored(conn.get(), "SELECT s.coins, s.stars, p.furthest_ch FROM players p JOIN passes s "
                                   "ON s.player_id = p.id AND s.ch_id = $2 WHERE p.id = $1");
        // A failed read is not reported here: the code falls through to the transaction, which
        // logs the fault if it persists. A chapter without a stored pass takes the same way.
        if (stored.Add(player).Add(pass.chID).Run() && stored.Rows() == 1) {
            StoredPass best{pass.chID, stored.ByteaColumn(0, 0), static_cast<std::int32_t>(stored.Int(0, 1))};
            // The next chapter has to be open already: for chapter 5 the furthest must be 6 or
            // more. Otherwise the write below is needed even if stars and coins stay the same.
            if (stored.Int(0, 2) > pass.chID && !PassInfo::Improves(best, pass)) {
                kept = best;
                return true;
            }
        }
    }
    PgTransaction tx(conn.get());
    if (!tx.Begun()) return Fail("begin pass", tx.Error());
    // the player's row is the lock: passes of one player, from any instance, take turns. The pass
    // is read by a statement of its own, after the lock: one joined to the locking statement
    // would keep the row it saw before waiting, and lose the pass that was being written.
    PgQuery lock(conn.get(), "SELECT 1 FROM players WHERE id = $1 FOR UPDATE");
    // FOR UPDATE locks nothing when no row matches, so an unknown player is turned away before
    // anything is written.
    if (!lock.Add(player).Run() || lock.Rows() != 1) return Fail("lock player", lock.Error());
    PgQuery read(conn.get(), "SELECT coins, stars FROM passes WHERE player_id = $1 AND ch_id = $2");
    if (!read.Add(player).Add(pass.chID).Run()) return Fail("read pass", read.Error());
    // The first pass of a chapter is kept as it came. A later one is merged: 2 stars with coin
    // byte 0x01 stored, and 1 star with 0x02 sent, give 2 stars and 0x03.
    kept = pass;
    if (read.Rows() > 0)
        kept = PassInfo::Merge(
            StoredPass{pass.chID, read.ByteaColumn(0, 0), static_cast<std::int32_t>(read.Int(0, 1))}, pass);
    // PostgreSQL carries out the INSERT inside WITH although nothing reads w, so one round trip
    // writes both tables. The stored values may simply be replaced, as kept already contains them.
    // GREATEST stops a replay from moving the player back: with furthest 8, passing chapter 3
    // leaves 8 and passing chapter 8 gives 9.
    PgQuery write(conn.get(), "WITH w AS (INSERT INTO passes(player_id, ch_id, coins, stars) "
                              "VALUES ($1, $2, $3, $4) ON CONFLICT (player_id, ch_id) DO UPDATE SET "
                              "coins = EXCLUDED.coins, stars = EXCLUDED.stars) "
                              "UPDATE players SET furthest_ch = GREATEST(furthest_ch, $2 + 1) WHERE id = $1");
    // The coins go as binary because they may contain zero bytes, at which a text parameter would
    // end.
    if (!write.Add(player).Add(pass.chID).Bytes(kept.coins).Add(kept.stars).Run())
        return Fail("write pass", write.Error());
    return tx.Commit() || Fail("commit pass", tx.Error());
}

// The count and the last chapter commit together, so last_ch never names a chapter whose play was
// not counted by this call.
bool PgStorage::AddChapterCount(std::int32_t player, std::int32_t chID) {
    auto conn = pool_.Take();
    if (!conn) return Fail("count", "no connection");
    PgTransaction tx(conn.get());
    if (!tx.Begun()) return Fail("begin count", tx.Error());
    // The first play inserts 1 and later ones add to the row inside the database, so two calls at
    // once both count; a value read first and written back could lose one.
    PgQuery count(conn.get(),
                  "INSERT INTO chapter_counts(player_id, ch_id, count) VALUES ($1, $2, 1) "
                  "ON CONFLICT (player_id, ch_id) DO UPDATE SET count = chapter_counts.count + 1");
    if (!count.Add(player).Add(chID).Run()) return Fail("count chapter", count.Error());
    PgQuery last(conn.get(), "UPDATE players SET last_ch = $1 WHERE id = $2");
    if (!last.Add(chID).Add(player).Run()) return Fail("set last chapter", last.Error());
    return tx.Commit() || Fail("commit count", tx.Error());
}

// Insert and trim share a transaction, so a failed trim also takes back the new entry.
bool PgStorage::AddLog(std::int32_t player, const LogEntry& entry, int keepPerPlayer) {
    auto conn = pool_.Take();
    if (!conn) return Fail("log", "no connection");
    PgTransaction tx(conn.get());
    if (!tx.Begun()) return Fail("begin log", tx.Error());
    PgQuery insert(conn.get(),
                   "INSERT INTO logs(player_id, n_type, msg, pm, at) VALUES ($1, $2, $3, $4, $5)");
    if (!insert.Add(player).Add(entry.nType).Add(entry.msg).Add(entry.pm).Add(entry.at).Run())
        return Fail("insert log", insert.Error());
    // The subquery skips the newest keepPerPlayer entries and names the next one. With ids 1 to 5
    // and 3 to keep, that is 2, so 1 and 2 are deleted. With no more entries than the limit it
    // yields NULL, and a comparison with NULL deletes nothing.
    PgQuery trim(conn.get(), "DELETE FROM logs WHERE player_id = $1 AND id <= (SELECT id FROM logs "
                             "WHERE player_id = $1 ORDER BY id DESC LIMIT 1 OFFSET $2)");
    if (!trim.Add(player).Add(keepPerPlayer).Run()) return Fail("trim logs", trim.Error());
    return tx.Commit() || Fail("commit log", tx.Error());
}

// A single INSERT commits by itself, so no transaction is opened. An unknown player breaks the
// foreign key and makes the call fail.
bool PgStorage::AddAdRecord(std::int32_t player, const AdEntry& entry) {
    auto conn = pool_.Take();
    if (!conn) return Fail("ad record", "no connection");
    PgQuery insert(conn.get(),
                   "INSERT INTO ad_records(player_id, slot_id, n_type, at) VALUES ($1, $2, $3, $4)");
    return insert.Add(player).Add(entry.slotID).Add(entry.nType).Add(entry.at).Run() ||
           Fail("insert ad record", insert.Error());
}

// The given time replaces the stored one without a comparison, so the last call wins. As in
// SetProfile, an unknown player changes no row and still gives true.
bool PgStorage::SetExitTime(std::int32_t player, std::int64_t when) {
    auto conn = pool_.Take();
    if (!conn) return Fail("exit", "no connection");
    PgQuery set(conn.get(), "UPDATE players SET last_exit_time = $1 WHERE id = $2");
    return set.Add(when).Add(player).Run() || Fail("set exit time", set.Error());
}

// An unknown player gives true with an empty out, as ReadPlayer leaves it.
bool PgStorage::FindPlayer(std::int32_t player, std::optional<PlayerRecord>& out) {
    auto conn = pool_.Take();
    if (!conn) return Fail("player", "no connection");
    return ReadPlayer(conn.get(), player, out);
}

// Entries come in order of their ids, not of their at values. A player without entries, or an
// unknown one, gives an empty list and true.
bool PgStorage::Logs(std::int32_t player, std::vector<LogEntry>& out) {
    out.clear();
    auto conn = pool_.Take();
    if (!conn) return Fail("logs", "no connection");
    PgQuery read(conn.get(), "SELECT n_type, msg, pm, at FROM logs WHERE player_id = $1 ORDER BY id");
    if (!read.Add(player).Run()) return Fail("read logs", read.Error());
    for (int r = 0; r < read.Rows(); ++r)
        out.push_back(LogEntry{static_cast<std::int32_t>(read.Int(r, 0)), read.Text(r, 1), read.Text(r, 2),
                               read.Int(r, 3)});
    return true;
}

bool PgStorage::AdRecords(std::int32_t player, std::vector<AdEntry>& out) {
    // Cleared before the lease is taken, so a failed call leaves no entries of an earlier one
    // behind.
    out.clear();
    auto conn = pool_.Take();
    if (!conn) return Fail("ad records", "no connection");
    PgQuery read(conn.get(), "SELECT slot_id, n_type, at FROM ad_records WHERE player_id = $1 ORDER BY id");
    if (!read.Add(player).Run()) return Fail("read ad records", read.Error());
    for (int r = 0; r < read.Rows(); ++r)
        out.push_back(AdEntry{read.Text(r, 0), static_cast<std::int32_t>(read.Int(r, 1)), read.Int(r, 2)});
    return true;
}

bool PgStorage::ChapterCount(std::int32_t player, std::int32_t chID, std::int64_t& count) {
    count = 0;
    auto conn = pool_.Take();
    if (!conn) return Fail("chapter count", "no connection");
    PgQuery read(conn.get(), "SELECT count FROM chapter_counts WHERE player_id = $1 AND ch_id = $2");
    if (!read.Add(player).Add(chID).Run()) return Fail("read chapter count", read.Error());
    // A chapter never counted has no row, and the 0 set at the start stands as its answer.
    if (read.Rows() > 0) count = read.Int(0, 0);
    return true;
}

} // namespace gamesvr
