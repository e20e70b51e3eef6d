#include "server/lib/SqlitePool.h"

#include <atomic>
#include <chrono>
#include <exception>

namespace gamesvr {

namespace {
// How long a waiting write watches for its answer before it sleeps: about one group's commit. A
// sleeper is woken only once a CPU is free for it, and on a busy machine that costs more than the
// commit; a watcher sees its answer, or its turn to lead, at once. Only a few watch: many would
// take the CPUs the leader needs.
constexpr auto kWatch = std::chrono::microseconds(100);
constexpr int kMaxWatchers = 2;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}
} // namespace

// A write waiting for its group's commit. Written under queueMutex_; the flags are also watched
// without it. Shared: the leader wakes its asker after letting go of the lock, and the asker may
// have seen its answer and left by then.
struct SqlitePool::Pending {
    const Job& job;
    std::condition_variable wake;
    std::atomic<bool> done{false}; // committed or failed: result holds which
    bool result = false;
    std::atomic<bool> lead{false}; // the asker is to lead the next group

    explicit Pending(const Job& j) : job(j) {}
    bool Settled() const {
        return done.load(std::memory_order_acquire) || lead.load(std::memory_order_acquire);
    }
    void Watch() const {
        auto until = std::chrono::steady_clock::now() + kWatch;
        while (!Settled()) {
            for (int i = 0; i < 64 && !Settled(); ++i)
                CpuRelax();
            if (std::chrono::steady_clock::now() >= until) return;
        }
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
    // The log is trimmed only when it outgrew what it reaches between checkpoints: a log cut
    // shorter than it grows would have its blocks allocated anew on every round.
    if (!writer->Exec("PRAGMA journal_size_limit=33554432;")) {
        error = "cannot prepare database " + path;
        return false;
    }
    std::vector<std::unique_ptr<SqliteConnection>> readers;
    for (int i = 1; i < connections && !path.empty(); ++i) {
        auto reader = SqliteConnection::Open(path, log, error);
        if (!reader) return false;
        readers.push_back(std::move(reader));
    }
    if (!path.empty()) {
        auto own = SqliteConnection::Open(path, log, error);
        if (!own) return false;
        checkpointer_ = std::make_unique<SqliteCheckpointer>(*writer, std::move(own));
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
    return true;
}

void SqlitePool::Close() {
    std::lock_guard open(openMutex_);
    if (!writer_) return;
    {
        // the writes already queued are still committed and answered
        std::unique_lock lock(queueMutex_);
        accepting_ = false;
        idle_.wait(lock, [this] { return !leading_ && queue_.empty(); });
    }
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
    checkpointer_.reset();
    writer_.reset(); // the last connection: it checkpoints what is left and removes the log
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
    auto own = std::make_shared<Pending>(job);
    std::unique_lock lock(queueMutex_);
    if (!accepting_) return NotOpen();
    queue_.push_back(own);
    if (leading_) {
        lock.unlock();
        if (watchers_.fetch_add(1, std::memory_order_relaxed) < kMaxWatchers) own->Watch();
        watchers_.fetch_sub(1, std::memory_order_relaxed);
        lock.lock();
        own->wake.wait(lock, [&own] { return own->Settled(); });
        if (own->done) return own->result;
    }
    return Lead(lock, *own);
}

bool SqlitePool::Lead(std::unique_lock<std::mutex>& lock, Pending& own) {
    leading_ = true;
    std::vector<std::shared_ptr<Pending>> batch;
    batch.swap(queue_);
    lock.unlock();
    std::vector<bool> results;
    RunBatch(batch, results);
    lock.lock();
    // the next leader first: the group that queued meanwhile starts while this one is answered
    if (!queue_.empty()) {
        queue_.front()->lead = true;
        queue_.front()->wake.notify_one();
    } else {
        leading_ = false;
        idle_.notify_all();
    }
    bool ownResult = false;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (batch[i].get() == &own) ownResult = results[i];
        batch[i]->result = results[i];
        batch[i]->done = true;
    }
    lock.unlock();
    // after the lock: the next leader needs it, and each wake-up is a system call
    for (auto& pending : batch)
        if (pending.get() != &own) pending->wake.notify_one();
    return ownResult;
}

void SqlitePool::RunBatch(const std::vector<std::shared_ptr<Pending>>& batch, std::vector<bool>& results) {
    // Each write in a savepoint of its own, so that one that fails is undone alone; a write alone
    // has the transaction for that. None is answered before the commit.
    results.assign(batch.size(), false);
    SqliteConnection& c = *writer_;
    if (!c.Run("BEGIN IMMEDIATE")) {
        c.Fail("begin writes");
        return;
    }
    bool alone = batch.size() == 1;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!alone) c.Run("SAVEPOINT job");
        bool ok = RunJob(c, batch[i]->job);
        if (alone) {
            results[i] = ok;
            break;
        }
        if (!ok) c.Run("ROLLBACK TO job");
        results[i] = c.Run("RELEASE job") && ok;
    }
    if (alone && !results[0]) {
        c.Run("ROLLBACK");
        return;
    }
    if (!c.Run("COMMIT")) {
        c.Fail("commit writes");
        c.Run("ROLLBACK");
        results.assign(batch.size(), false);
    }
}

bool SqlitePool::RunJob(SqliteConnection& c, const Job& job) {
    try {
        return job(c);
    } catch (const std::exception& e) {
        if (log_) log_(std::string("sqlite: write failed: ") + e.what());
    } catch (...) {
        if (log_) log_("sqlite: write failed");
    }
    return false;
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
