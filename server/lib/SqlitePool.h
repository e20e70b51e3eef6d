#pragma once
// Connections to one SQLite file: one writer and a pool of readers. Writes are committed in
// groups by the request threads themselves: the first thread to ask while no commit runs leads,
// takes every write queued so far into one transaction (each in a savepoint of its own) and
// commits it; the writes that queue up meanwhile wait (watching for a moment before they sleep),
// and the first of them leads the next group. No write is handed to another thread and back, and
// as only one leader at a time writes, no two threads hand SQLite's write lock to one another (its
// busy handler sleeps whole milliseconds) and the writer's page cache stays valid. In WAL mode the
// readers run side by side with the writer, each lent to one request thread at a time.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/lib/SqliteCheckpointer.h"
#include "server/lib/SqliteConnection.h"

namespace gamesvr {

class SqlitePool {
public:
    // Work on a connection; false when it failed (it has logged why).
    using Job = std::function<bool(SqliteConnection&)>;

    ~SqlitePool();

    // connections counts the writer; path "" = in memory, which is the writer alone: each
    // connection would see a database of its own.
    bool Open(const std::string& path, int connections, const SqliteConnection::ErrorLog& log,
              std::string& error);
    // Runs the writes already asked for, waits for the readers to come back, closes everything.
    void Close();
    bool IsOpen();

    // Runs job on a reader in this thread (on the writer when there are no readers); false when
    // the job fails or the pool is closed.
    bool Read(const Job& job);
    // Runs job on the writer, all of it or none, and returns once it is committed.
    bool Write(const Job& job);

private:
    struct Pending;
    bool Lead(std::unique_lock<std::mutex>& lock, Pending& own);
    void RunBatch(const std::vector<std::shared_ptr<Pending>>& batch, std::vector<bool>& results);
    bool RunJob(SqliteConnection& c, const Job& job);
    SqliteConnection* Borrow();
    void GiveBack(SqliteConnection* connection);
    bool NotOpen() const;

    SqliteConnection::ErrorLog log_;
    std::mutex openMutex_; // Open and Close

    std::unique_ptr<SqliteConnection> writer_;
    std::unique_ptr<SqliteCheckpointer> checkpointer_; // after the writer: it hooks the writer's commits
    std::mutex queueMutex_;
    std::condition_variable idle_; // no leader and nothing queued: Close may go on
    std::vector<std::shared_ptr<Pending>> queue_; // writes waiting for the next group
    bool leading_ = false;         // a thread is running a group on the writer
    bool accepting_ = false;       // Write takes jobs
    std::atomic<int> watchers_{0}; // waiting writes that watch rather than sleep

    std::mutex readersMutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<SqliteConnection>> readers_;
    std::vector<SqliteConnection*> free_;
    int waiting_ = 0; // threads waiting for a reader to come back
    bool reading_ = false;
};

} // namespace gamesvr
