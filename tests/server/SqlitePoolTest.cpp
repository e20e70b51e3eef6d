/*
 * Tests the SQLite connection pool and the log checkpointer with real files and real threads. The
 * pool tests send jobs through Write and Read on a table of numbered rows, then compare the ids
 * left in it with the ids whose writes reported success. That covers jobs that fail or throw,
 * reads that follow a write, and a close while writers are still busy. The checkpointer test grows
 * the write-ahead log commit by commit past a threshold and waits for another thread to copy it
 * back.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "server/lib/SqliteCheckpointer.h"
#include "server/lib/SqlitePool.h"
#include "server/lib/SqliteStatement.h"

namespace gamesvr::test {
namespace {

// A pool on a fresh file with one table of numbered rows.
struct PoolOnFile {
    // Members are destroyed in reverse order, so the pool goes before the directory its file is
    // in; path is built from dir and must follow it.
    TempDir dir;
    std::string path = (dir.path() / "pool.db").string();
    SqlitePool pool;

    explicit PoolOnFile(int connections = 4) {
        std::string error;
        if (!pool.Open(path, connections, nullptr, error)) ADD_FAILURE() << error;
        EXPECT_TRUE(pool.Write([](SqliteConnection& c) { return c.Exec("CREATE TABLE rows(id INTEGER PRIMARY KEY)"); }));
    }
    static bool Insert(SqliteConnection& c, int id) {
        return SqliteStatement(c, "INSERT INTO rows(id) VALUES (?)").Bind(1, id).Run();
    }
    // Static, so it can also read a pool other than the fixture's own, such as one reopened on the
    // same file.
    static std::set<int> Rows(SqlitePool& pool) {
        std::set<int> ids;
        EXPECT_TRUE(pool.Read([&ids](SqliteConnection& c) {
            SqliteStatement all(c, "SELECT id FROM rows");
            while (all.Step() == SQLITE_ROW)
                ids.insert(static_cast<int>(all.Int(0)));
            return true;
        }));
        return ids;
    }
};

TEST(SqlitePoolTest, AFailedWriteIsUndoneAloneWhileTheWritesSharingItsCommitAreKept) {
    PoolOnFile db;
    constexpr int kThreads = 8, kPerThread = 30;
    // One inner vector per thread: vector<bool> packs its elements into shared words, so threads
    // setting neighbouring elements of a single one would race.
    std::vector<std::vector<bool>> results(kThreads, std::vector<bool>(kPerThread));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                int id = t * kPerThread + i;
                // every third write inserts its row and then fails
                results[t][i] = db.pool.Write([id](SqliteConnection& c) {
                    // The insert runs first so that a failing job has a row to undo: id 4 inserts
                    // and returns true, id 6 inserts and returns false.
                    return PoolOnFile::Insert(c, id) && id % 3 != 0;
                });
            }
        });
    for (auto& t : threads)
        t.join();
    // Ids 0 to 239 were tried; the 80 multiples of three must be missing, which leaves 160.
    std::set<int> expected;
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            int id = t * kPerThread + i;
            EXPECT_EQ(results[t][i], id % 3 != 0) << id;
            if (id % 3 != 0) expected.insert(id);
        }
    EXPECT_EQ(PoolOnFile::Rows(db.pool), expected);
}

TEST(SqlitePoolTest, AWriteThatFailsAloneInItsCommitLeavesNothingAndTheNextWriteWorks) {
    PoolOnFile db;
    EXPECT_FALSE(db.pool.Write([](SqliteConnection& c) { return PoolOnFile::Insert(c, 1) && false; }));
    // An exception counts as a failed job: Write has to return false rather than let it out, and
    // row 2 must be undone too.
    EXPECT_FALSE(db.pool.Write([](SqliteConnection& c) -> bool {
        PoolOnFile::Insert(c, 2);
        throw std::runtime_error("broken job");
    }));
    EXPECT_TRUE(db.pool.Write([](SqliteConnection& c) { return PoolOnFile::Insert(c, 3); }));
    EXPECT_EQ(PoolOnFile::Rows(db.pool), std::set<int>{3});
}

TEST(SqlitePoolTest, EveryReaderSeesAWriteOnceItHasReturned) {
    PoolOnFile db(6);
    constexpr int kThreads = 6, kPerThread = 30;
    std::atomic<int> unseen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                int id = t * kPerThread + i;
                // A failed ASSERT here leaves only this thread's lambda; the other threads carry
                // on and the test is still marked as failed.
                ASSERT_TRUE(db.pool.Write([id](SqliteConnection& c) { return PoolOnFile::Insert(c, id); }));
                std::int64_t found = 0;
                // The read begins after Write has returned, so a count of 0 would mean that a
                // reader was still looking at an older state.
                ASSERT_TRUE(db.pool.Read([&](SqliteConnection& c) {
                    SqliteStatement one(c, "SELECT count(*) FROM rows WHERE id = ?");
                    if (one.Bind(1, id).Step() != SQLITE_ROW) return false;
                    found = one.Int(0);
                    return true;
                }));
                if (found != 1) ++unseen;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(unseen, 0);
}

TEST(SqlitePoolTest, CloseRunsTheWritesAskedForAndRefusesLaterOnesAndEveryAcceptedOneIsOnDisk) {
    auto db = std::make_unique<PoolOnFile>();
    constexpr int kThreads = 6, kPerThread = 200;
    std::vector<std::vector<int>> accepted(kThreads);
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                int id = t * kPerThread + i;
                if (db->pool.Write([id](SqliteConnection& c) { return PoolOnFile::Insert(c, id); }))
                    accepted[t].push_back(id);
                // Refused writes are counted as well, so the wait below ends even if the pool
                // accepts nothing.
                ++done;
            }
        });
    // Close has to meet writers at work: it is called once 50 of the 1200 calls have finished.
    while (done < 50)
        std::this_thread::yield();
    db->pool.Close();
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(db->pool.Write([](SqliteConnection&) { return true; }));
    EXPECT_FALSE(db->pool.Read([](SqliteConnection&) { return true; }));

    // A second pool opens the file afresh, so the rows it finds come from disk and not from
    // anything the closed pool held.
    SqlitePool again;
    std::string error;
    ASSERT_TRUE(again.Open(db->path, 2, nullptr, error)) << error;
    std::set<int> expected;
    for (auto& ids : accepted)
        expected.insert(ids.begin(), ids.end());
    // The 50 calls waited for had returned before Close began, so at least that many must have
    // been accepted.
    EXPECT_GE(expected.size(), 50u);
    EXPECT_EQ(PoolOnFile::Rows(again), expected);
}

TEST(SqliteCheckpointerTest, TheLogIsCopiedBackOnItsOwnThreadOnceItIsLongEnoughAndNotBefore) {
    TempDir dir;
    std::string path = (dir.path() / "log.db").string();
    std::string error;
    auto writer = SqliteConnection::Open(path, nullptr, error);
    ASSERT_TRUE(writer) << error;
    auto own = SqliteConnection::Open(path, nullptr, error);
    ASSERT_TRUE(own) << error;
    // The checkpointer takes over its own connection but is handed the writer by reference;
    // declared after the writer, it is destroyed before it.
    SqliteCheckpointer checkpointer(*writer, std::move(own));
    ASSERT_TRUE(writer->Exec("CREATE TABLE blobs(id INTEGER PRIMARY KEY, data BLOB)"));
    // The log's size in units of 4096 bytes; its headers are counted in, so this runs slightly
    // above the number of pages logged.
    auto walPages = [&] { return std::filesystem::file_size(path + "-wal") / 4096; };
    const std::string page(4000, 'x'); // one row a page
    int id = 0;
    auto commit = [&] {
        SqliteStatement insert(*writer, "INSERT INTO blobs(id, data) VALUES (?, ?)");
        return insert.Bind(1, ++id).BindBlob(2, page).Run();
    };
    while (walPages() < SqliteCheckpointer::kPages / 2)
        ASSERT_TRUE(commit());
    EXPECT_EQ(checkpointer.Done(), 0);
    while (walPages() < SqliteCheckpointer::kPages + 10)
        ASSERT_TRUE(commit());
    // The copying happens on another thread, so poll for it; the limit turns a checkpoint that
    // does not come into a failure instead of a hang.
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (checkpointer.Done() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_GE(checkpointer.Done(), 1) << "never checkpointed";
    // a commit writes its row's page and the pages above it: fewer rows than frames reach the file
    EXPECT_GE(std::filesystem::file_size(path), std::uintmax_t(SqliteCheckpointer::kPages / 4) * 4096)
        << "the rows are in the database file, not only in the log";
    // the writer goes on, and starts the log over once it was copied to its end
    ASSERT_TRUE(commit());
    SqliteStatement count(*writer, "SELECT count(*) FROM blobs");
    ASSERT_EQ(count.Step(), SQLITE_ROW);
    // id went up by one with each commit, so it equals the row count if no row was lost across the
    // checkpoint.
    EXPECT_EQ(count.Int(0), id);
}

} // namespace
} // namespace gamesvr::test
