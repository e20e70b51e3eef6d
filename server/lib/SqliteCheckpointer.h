#pragma once
// Copies the write-ahead log back into the database file on a thread and connection of its own.
// Done by the writer, as SQLite does by default, a checkpoint syncs both files while every write
// queued behind the commit waits; here the writer only tells it how long the log has grown, and
// commits go on while it copies. The log starts over only once it was copied to its end with no
// reader still in it, which readers that start all the time can put off; so at the hard limit
// (about 64 MB of log) the writer checkpoints after each commit itself until it does.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "server/lib/SqliteConnection.h"

namespace gamesvr {

class SqliteCheckpointer {
public:
    static constexpr int kPages = 1000;       // a checkpoint is asked for at this length of log
    static constexpr int kHardLimit = 16000; // the writer checkpoints itself beyond this

    // Hooks itself to writer's commits; connection is its own, on the same file.
    SqliteCheckpointer(SqliteConnection& writer, std::unique_ptr<SqliteConnection> connection);
    // Stops the thread (a checkpoint running is finished); the writer's hook is removed.
    ~SqliteCheckpointer();
    SqliteCheckpointer(const SqliteCheckpointer&) = delete;
    SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

    // Checkpoints done on the thread so far (for tests).
    int Done();

private:
    static int OnCommit(void* self, sqlite3* db, const char* schema, int pages);
    void Ask();
    void Run();

    SqliteConnection& writer_;
    std::unique_ptr<SqliteConnection> connection_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool asked_ = false;
    bool stopping_ = false;
    int done_ = 0;
    std::thread thread_;
};

} // namespace gamesvr
