#include "server/lib/SqlitePool.h"

#include <pthread.h>

#include <exception>

namespace gamesvr {

// A write waiting for the writer thread. Shared: the writer and the asker before it in the batch
// may still wake it after its own asker has given up its reference.
struct SqlitePool::Pending {
    const Job& job;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool result = false;
    std::shared_ptr<Pending> next; // woken by this one's thread, not by the writer

    explicit Pending(const Job& j) : job(j) {}
    void Finish(bool ok, std::shared_ptr<Pending> after) {
        std::lock_guard lock(mutex);
        result = ok;
        next = std::move(after);
        done = true;
    }
    void Wake() { finished.notify_one(); }
    bool Wait() {
        bool ok;
        std::shared_ptr<Pending> after;
        {
            std::unique_lock lock(mutex);
            finished.wait(lock, [this] { return done; });
            ok = result;
            after = std::move(next);
        }
        if (after) after->Wake();
        return ok;
    }
};

SqlitePool::~SqlitePool() {
    Close();
}

bool SqlitePool::Open(const std::string& path, int connections, const SqliteConnection::ErrorLog& log,
                      std::string& error) {
    std::lock_guard open(openMutex_);
    if (writer_) return true;
    log_ = log;
    // the writer first: it turns the file to WAL before any reader looks at it
    auto writer = SqliteConnection::Open(path, log, error);
    if (!writer) return false;
    std::vector<std::unique_ptr<SqliteConnection>> readers;
    for (int i = 1; i < connections && !path.empty(); ++i) {
        auto reader = SqliteConnection::Open(path, log, error);
        if (!reader) return false;
        readers.push_back(std::move(reader));
    }
    writer_ = std::move(writer);
    {
        std::lock_guard lock(readersMutex_);
        readers_ = std::move(readers);
        for (auto& reader : readers_)
            free_.push_back(reader.get());
        reading_ = true;
    }
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = true;
    }
    writerThread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "sqlite-writer");
        WriterLoop();
    });
    return true;
}

void SqlitePool::Close() {
    std::lock_guard open(openMutex_);
    if (!writer_) return;
    {
        std::lock_guard lock(queueMutex_);
        accepting_ = false;
    }
    queued_.notify_one();
    writerThread_.join(); // after the jobs already queued
    {
        std::unique_lock lock(readersMutex_);
        reading_ = false;
        ++waiting_;
        returned_.wait(lock, [this] { return free_.size() == readers_.size(); });
        --waiting_;
        free_.clear();
        readers_.clear();
    }
    returned_.notify_all(); // a reader waiting for a connection now finds the pool closed
    writer_.reset();
}

bool SqlitePool::IsOpen() {
    std::lock_guard open(openMutex_);
    return writer_ != nullptr;
}

bool SqlitePool::NotOpen() const {
    if (log_) log_("sqlite: the database is not open");
    return false;
}

bool SqlitePool::Read(const Job& job) {
    bool viaWriter = false;
    {
        std::lock_guard lock(readersMutex_);
        if (!reading_) return NotOpen();
        viaWriter = readers_.empty();
    }
    if (viaWriter) return Write(job);
    SqliteConnection* reader = Borrow();
    if (reader == nullptr) return NotOpen();
    bool ok = false;
    try {
        ok = job(*reader);
    } catch (...) {
        GiveBack(reader);
        throw;
    }
    GiveBack(reader);
    return ok;
}

bool SqlitePool::Write(const Job& job) {
    auto pending = std::make_shared<Pending>(job);
    {
        std::lock_guard lock(queueMutex_);
        if (!accepting_) return NotOpen();
        queue_.push_back(pending);
    }
    queued_.notify_one();
    return pending->Wait();
}

void SqlitePool::WriterLoop() {
    std::vector<std::shared_ptr<Pending>> batch;
    std::vector<bool> results;
    for (;;) {
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [this] { return !queue_.empty() || !accepting_; });
            if (queue_.empty()) return; // closing, and nothing left to run
            batch.swap(queue_);
        }
        RunBatch(batch, results);
        // The writer wakes only the first asker and each asker the next: on a busy machine a woken
        // thread takes the waker's CPU, and the writer has the next batch to run.
        for (std::size_t i = batch.size(); i-- > 0;)
            batch[i]->Finish(results[i], i + 1 < batch.size() ? batch[i + 1] : nullptr);
        batch.front()->Wake();
        batch.clear();
    }
}

void SqlitePool::RunBatch(const std::vector<std::shared_ptr<Pending>>& batch, std::vector<bool>& results) {
    // The writes that queued up while the last batch ran share one commit, each in a savepoint of
    // its own: one that fails is undone alone, and none is answered before the commit.
    results.assign(batch.size(), false);
    SqliteConnection& c = *writer_;
    if (!c.Run("BEGIN IMMEDIATE")) {
        c.Fail("begin writes");
        return;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        c.Run("SAVEPOINT job");
        bool ok = false;
        try {
            ok = batch[i]->job(c);
        } catch (const std::exception& e) {
            if (log_) log_(std::string("sqlite: write failed: ") + e.what());
        } catch (...) {
            if (log_) log_("sqlite: write failed");
        }
        if (!ok) c.Run("ROLLBACK TO job");
        results[i] = c.Run("RELEASE job") && ok;
    }
    if (!c.Run("COMMIT")) {
        c.Fail("commit writes");
        c.Run("ROLLBACK");
        results.assign(batch.size(), false);
    }
}

SqliteConnection* SqlitePool::Borrow() {
    std::unique_lock lock(readersMutex_);
    ++waiting_;
    returned_.wait(lock, [this] { return !free_.empty() || !reading_; });
    --waiting_;
    if (!reading_) return nullptr;
    SqliteConnection* reader = free_.back();
    free_.pop_back();
    return reader;
}

void SqlitePool::GiveBack(SqliteConnection* connection) {
    bool wanted = false;
    {
        std::lock_guard lock(readersMutex_);
        free_.push_back(connection);
        wanted = waiting_ > 0;
    }
    // all, not one: Close waits on the same condition for a different state
    if (wanted) returned_.notify_all();
}

} // namespace gamesvr
