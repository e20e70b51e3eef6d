#pragma once
// Connections to one SQLite file: one writer and a pool of readers. Every write runs on the
// writer's own thread: no two request threads hand a write lock to one another (on a busy machine
// each hand-over waits for the next thread to be scheduled, and SQLite's busy handler sleeps whole
// milliseconds), and as no other connection writes, the writer's page cache stays valid. The
// writes that queue up while one commit runs share the next commit, each in a savepoint of its
// own. In WAL mode the readers run side by side with the writer, each lent to one request thread
// at a time.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
    // Runs job on the writer thread, all of it or none, and returns once it is committed.
    bool Write(const Job& job);

private:
    struct Pending;
    void WriterLoop();
    void RunBatch(const std::vector<std::shared_ptr<Pending>>& batch, std::vector<bool>& results);
    SqliteConnection* Borrow();
    void GiveBack(SqliteConnection* connection);
    bool NotOpen() const;

    SqliteConnection::ErrorLog log_;
    std::mutex openMutex_; // Open and Close

    std::unique_ptr<SqliteConnection> writer_;
    std::thread writerThread_;
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::vector<std::shared_ptr<Pending>> queue_;
    bool accepting_ = false; // Write takes jobs

    std::mutex readersMutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<SqliteConnection>> readers_;
    std::vector<SqliteConnection*> free_;
    int waiting_ = 0; // threads waiting for a reader to come back
    bool reading_ = false;
};

} // namespace gamesvr
