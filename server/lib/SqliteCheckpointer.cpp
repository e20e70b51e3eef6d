/*
 * Runs passive checkpoints on a thread of its own, driven by the hook SQLite calls after each
 * commit of the writer with the log's length in pages. From kPages on the hook sets asked_ and
 * wakes the thread; from kHardLimit on it checkpoints in the committing thread instead. The flags
 * and the count are shared under mutex_, which the thread lets go while it copies, so a commit can
 * always leave its request.
 */
#include "server/lib/SqliteCheckpointer.h"

#include <sqlite3.h>

namespace gamesvr {

SqliteCheckpointer::SqliteCheckpointer(SqliteConnection& writer, std::unique_ptr<SqliteConnection> connection)
    : writer_(writer), connection_(std::move(connection)) {
    thread_ = std::thread([this] { Run(); });
    sqlite3_wal_hook(writer_.Handle(), &SqliteCheckpointer::OnCommit, this);
}

SqliteCheckpointer::~SqliteCheckpointer() {
    // Unhooked first, so that no later commit calls Ask on an object that is going away; the
    // writer must therefore still be open here.
    sqlite3_wal_hook(writer_.Handle(), nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

int SqliteCheckpointer::Done() {
    std::lock_guard lock(mutex_);
    return done_;
}

int SqliteCheckpointer::OnCommit(void* self, sqlite3* db, const char* schema, int pages) {
    if (pages >= kHardLimit) {
        sqlite3_wal_checkpoint_v2(db, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kPages) {
        static_cast<SqliteCheckpointer*>(self)->Ask();
    }
    return SQLITE_OK;
}

void SqliteCheckpointer::Ask() {
    {
        std::lock_guard lock(mutex_);
        // Commits that come before the thread takes up the request share one checkpoint.
        if (asked_) return;
        asked_ = true;
    }
    wake_.notify_one();
}

void SqliteCheckpointer::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return asked_ || stopping_; });
        if (stopping_) return;
        asked_ = false; // a commit during the checkpoint asks for the next one
        lock.unlock();
        // PASSIVE: it takes no lock a writer or a reader waits for, and copies what it can
        int rc = sqlite3_wal_checkpoint_v2(connection_->Handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                           nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY) connection_->Fail("checkpoint");
        lock.lock();
        ++done_;
    }
}

} // namespace gamesvr
