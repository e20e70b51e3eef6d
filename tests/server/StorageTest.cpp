/*
 * Tests the storage layer without HTTP for the most part, on both backends where the behaviour is
 * shared. Rows are written directly with SQL where a test needs a state that the storage calls
 * would not produce, such as data from an older schema. The session tests open two stores on one
 * database and pass the time in by hand, which shows when one store's memory must give way to the
 * table. The last tests cover several instances starting at once, files that must be refused, and
 * running without a file.
 */
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "ServerFixture.h"
#include "server/lib/PgStorage.h"
#include "server/lib/SqliteStorage.h"

namespace gamesvr::test {
namespace {

// Player 7 with furthest chapter 2 and a pass of chID (coins 0x05, two stars), written directly.
bool InsertPlayerSevenWithAPass(const TestDatabase& db, int chID) {
    // One byte, 0x05, in each backend's own notation: a blob literal for SQLite, a bytea cast for
    // PostgreSQL.
    const std::string coins = db.backend() == Backend::Sqlite ? "x'05'" : "'\\x05'::bytea";
    // Runs against version 1 as well as the current schema, so it may name only columns that exist
    // in both.
    return db.Exec("INSERT INTO players(id, device_digest, sz_user_id, furthest_ch, created_at) "
                   "VALUES (7, 'digest', 'guest-7', 2, 10);"
                   "INSERT INTO passes(player_id, ch_id, coins, stars) VALUES (7, " +
                   std::to_string(chID) + ", " + coins + ", 2);");
}

class MigrationTest : public ::testing::TestWithParam<Backend> {};

TEST_P(MigrationTest, AnOlderSchemaIsMigratedWithItsDataKept) {
    TempDir dir;
    TestDatabase db(GetParam(), dir);
    if (!db.Available()) GTEST_SKIP() << db.Why();
    {
        // The inner scope closes the version 1 storage before the rows are written and the
        // database is opened again at the current version.
        auto v1 = db.Open(1);
        ASSERT_TRUE(v1);
        EXPECT_EQ(v1->SchemaVersion(), 1);
    }
    // rows as the first release wrote them
    ASSERT_TRUE(InsertPlayerSevenWithAPass(db, 1));
    auto current = db.Open();
    ASSERT_TRUE(current);
    // The SQLite constant is used for both backends, so their current version numbers have to be
    // equal.
    EXPECT_EQ(current->SchemaVersion(), SqliteStorage::kCurrentVersion);
    Progress progress;
    ASSERT_TRUE(current->LoadProgress(7, progress));
    EXPECT_EQ(progress.furthestCh, 2);
    ASSERT_EQ(progress.passes.size(), 1u);
    EXPECT_EQ(progress.passes[0].coins, "\x05");
    EXPECT_EQ(progress.passes[0].stars, 2);
    // what version 2 added works on the migrated database
    ASSERT_TRUE(current->SetExitTime(7, 77));
    ASSERT_TRUE(current->AddAdRecord(7, AdEntry{"slot", 1, 5}));
    std::optional<PlayerRecord> read;
    ASSERT_TRUE(current->FindPlayer(7, read));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lastExitTime, 77);
    PlayerRecord same;
    // The digest matches the row written by hand, so the existing player 7 must come back instead
    // of a new one.
    ASSERT_TRUE(current->PlayerForDevice("digest", 20, same));
    EXPECT_EQ(same.id, 7);
    // opening again changes nothing
    auto again = db.Open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->SchemaVersion(), SqliteStorage::kCurrentVersion);
}

INSTANTIATE_TEST_SUITE_P(Backends, MigrationTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

class PassStoreTest : public ::testing::TestWithParam<Backend> {};

// A replay that improves nothing still opens the next chapter where the stored rows (an older or
// foreign writer's) have not.
TEST_P(PassStoreTest, AReplayOfTheStoredBestStillOpensTheNextChapter) {
    TempDir dir;
    TestDatabase db(GetParam(), dir);
    if (!db.Available()) GTEST_SKIP() << db.Why();
    auto store = db.Open();
    ASSERT_TRUE(store);
    // Written behind the open store: a pass of chapter 5 beside a furthest chapter of 2, two
    // values that do not fit together.
    ASSERT_TRUE(InsertPlayerSevenWithAPass(db, 5));
    StoredPass kept;
    ASSERT_TRUE(store->RecordPass(7, StoredPass{5, "\x05", 2}, kept));
    EXPECT_EQ(kept.coins, "\x05");
    EXPECT_EQ(kept.stars, 2);
    Progress progress;
    ASSERT_TRUE(store->LoadProgress(7, progress));
    // The same pass again improves neither coins nor stars, but it must still move the furthest
    // chapter from 2 to 5 + 1.
    EXPECT_EQ(progress.furthestCh, 6);
    // once open, a worse replay changes nothing and answers the stored best
    ASSERT_TRUE(store->RecordPass(7, StoredPass{5, "\x01", 1}, kept));
    EXPECT_EQ(kept.coins, "\x05");
    EXPECT_EQ(kept.stars, 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, PassStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

// Two stores on one database, as two servers would have, and a player of theirs.
class SessionStoreTest : public ::testing::TestWithParam<Backend> {
protected:
    static constexpr std::int64_t kIdle = 1000;
    TempDir dir;
    TestDatabase db{GetParam(), dir};
    // Declared after db, so both stores are closed before the database object is destroyed.
    std::unique_ptr<Storage> a, b;
    PlayerRecord player;
    std::optional<std::int32_t> found;

    void SetUp() override {
        if (!db.Available()) GTEST_SKIP() << db.Why();
        a = db.Open();
        b = db.Open();
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(a->PlayerForDevice("device", 0, player));
    }
    // The session "digest" looked up through store at the time now.
    bool Find(Storage& store, std::int64_t now) {
        // Cleared first, so that a player found by an earlier lookup cannot pass for the result of
        // this one.
        found.reset();
        // The return value says whether the lookup worked; a missing or lapsed session is a
        // success that leaves found empty. The second argument is the oldest last use still
        // accepted.
        return store.FindSession("digest", now - kIdle, now, found);
    }
};

// What one instance knows of a session must not outlive what the table says.
TEST_P(SessionStoreTest, ASessionKeptInUseThroughAnotherInstanceStaysValidAndLapsesForBoth) {
    ASSERT_TRUE(a->CreateSession("digest", player.id, 0, -kIdle));
    ASSERT_TRUE(Find(*a, 10));
    EXPECT_EQ(found, player.id);
    // This use at 900 has to reach the table, because the first store knows only of the one at 10.
    ASSERT_TRUE(Find(*b, 900));
    EXPECT_EQ(found, player.id);
    // The limit is now 500: the use at 10 is too old, and only the one at 900 keeps the session
    // alive.
    ASSERT_TRUE(Find(*a, 1500));
    EXPECT_EQ(found, player.id) << "used at 900 through the other instance";
    // The limit is 1600, just past the last use at 1500.
    ASSERT_TRUE(Find(*a, 2600));
    EXPECT_FALSE(found) << "unused since 1500";
    ASSERT_TRUE(Find(*b, 2600));
    EXPECT_FALSE(found) << "dropped from the table, not only from one instance";
    ASSERT_TRUE(Find(*a, 2601));
    EXPECT_FALSE(found);
}

// The instances' clocks differ: one drops as lapsed a session the other still holds as fresh.
TEST_P(SessionStoreTest, ASessionAnotherInstanceDroppedIsGoneWhenItIsNextTouched) {
    ASSERT_TRUE(a->CreateSession("digest", player.id, 0, -kIdle));
    // At 5000 the limit is 4000, and "digest" was last used at 0, so creating the new session
    // removes it from the table.
    ASSERT_TRUE(b->CreateSession("newer", player.id, 5000, 5000 - kIdle)); // drops "digest"
    ASSERT_TRUE(Find(*a, 30));
    EXPECT_EQ(found, player.id) << "not yet due for a touch: memory answers";
    ASSERT_TRUE(Find(*a, 90));
    EXPECT_FALSE(found) << "the touch finds no row";
    // One second later the store must not fall back on what it remembered before the touch failed.
    ASSERT_TRUE(Find(*a, 91));
    EXPECT_FALSE(found);
}

INSTANTIATE_TEST_SUITE_P(Backends, SessionStoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

TEST(StorageTest, InstancesStartingTogetherOnANewPostgresDatabaseAllMigrateIt) {
    TempDir dir;
    TestDatabase db(Backend::Postgres, dir);
    if (!db.Available()) GTEST_SKIP() << db.Why();
    constexpr int kInstances = 4;
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int i = 0; i < kInstances; ++i)
        threads.emplace_back([&] {
            // Each thread has a storage object of its own, as separate servers would, so only the
            // database can put the migrations in order.
            PgStorage storage(db.Setting(), 1);
            std::string error;
            if (storage.Open(error)) ++opened;
            else ADD_FAILURE() << error;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(opened, kInstances);
    auto storage = db.Open();
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->SchemaVersion(), PgStorage::kCurrentVersion);
}

TEST(StorageTest, ANewerOrForeignDatabaseIsRefusedAndLeftAlone) {
    TempDir dir;
    std::string newer = (dir.path() / "newer.db").string();
    {
        // The scope closes the file before its version is changed through the raw handle.
        SqliteStorage db(newer);
        std::string error;
        ASSERT_TRUE(db.Open(error)) << error;
    }
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(newer.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    std::string garbage = (dir.path() / "garbage.db").string();
    // The temporary stream is destroyed at the end of the statement, so the text is on file before
    // a server tries to open it.
    std::ofstream(garbage) << "this is not a database, but the player's file";

    for (const std::string& path : {newer, garbage}) {
        ServerOptions options;
        options.database = path;
        GameServer server(options);
        std::string error;
        // Start has to report the refusal by returning false with an error text, both for the
        // version 99 and for the file that is no database.
        EXPECT_FALSE(server.Start(error)) << path;
        EXPECT_FALSE(error.empty());
    }
    std::ifstream in(garbage);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "this is not a database, but the player's file");
}

TEST(StorageTest, AnInMemoryDatabaseServesWithoutAFile) {
    // The database option keeps its default here, which is what selects the in-memory database.
    ServerOptions options;
    options.allowAnonymous = true;
    options.logFile = "/dev/null";
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    Client c(server);
    ASSERT_EQ(c.Init().status, 200);
    EXPECT_EQ(c.Get("/Start/AddChPass?userID=" + c.U() + "&chID=5&passInfo=%7C3").body, "|3");
    // Passing chapter 5 opens 6; chapters 1 to 4 are empty, which leaves four underscores in front
    // of the one pass.
    EXPECT_EQ(c.Get("/Start/GetChapterInfo?userID=" + c.U()).body, "6:____|3");
}

} // namespace
} // namespace gamesvr::test
