#include "server/lib/PgConnectionPool.h"

#include <libpq-fe.h>

namespace gamesvr {

namespace {
constexpr auto kWaitForConnection = std::chrono::seconds(10);
// Every statement ends within this, so a stuck database cannot hold a request for ever.
constexpr const char* kSessionSetup =
    "SET statement_timeout = 10000; SET lock_timeout = 10000; SET client_min_messages = warning";

bool SetUp(pg_conn* conn) {
    PGresult* res = PQexec(conn, kSessionSetup);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok;
}
} // namespace

PgConnectionPool::PgConnectionPool(std::string url, int size, ErrorLog log)
    : url_(std::move(url)), size_(size), log_(std::move(log)) {}

PgConnectionPool::~PgConnectionPool() {
    Close();
}

std::unique_ptr<PgConnection> PgConnectionPool::Connect(std::string& error) const {
    // the URL's own settings win over these defaults
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "gamesvr", url_.c_str(), nullptr};
    PGconn* raw = PQconnectdbParams(keys, values, 1);
    if (raw == nullptr) {
        error = "cannot connect to PostgreSQL: out of memory";
        return nullptr;
    }
    auto conn = std::make_unique<PgConnection>(raw);
    if (PQstatus(raw) != CONNECTION_OK) {
        error = std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(raw);
        return nullptr;
    }
    if (!SetUp(raw)) {
        error = std::string("cannot set up PostgreSQL session: ") + PQerrorMessage(raw);
        return nullptr;
    }
    return conn;
}

bool PgConnectionPool::Ready(PgConnection& conn) const {
    pg_conn* raw = conn.raw();
    // reads what the server sent while the connection was idle: a restarted server's goodbye
    // turns the status bad here rather than failing the request's first statement
    if (PQstatus(raw) == CONNECTION_OK) PQconsumeInput(raw);
    if (PQstatus(raw) == CONNECTION_OK && PQtransactionStatus(raw) == PQTRANS_IDLE) return true;
    conn.Forget();
    PQreset(raw);
    return PQstatus(raw) == CONNECTION_OK && SetUp(raw);
}

bool PgConnectionPool::Open(std::string& error) {
    std::lock_guard lock(mutex_);
    if (open_) return true;
    // one connection at once proves the URL; the rest are made when needed
    auto first = Connect(error);
    if (first == nullptr) return false;
    idle_.push_back(std::move(first));
    total_ = 1;
    open_ = true;
    return true;
}

void PgConnectionPool::Close() {
    std::unique_lock lock(mutex_);
    open_ = false;
    // leases still out come back through Give, which finishes them once closed
    total_ -= static_cast<int>(idle_.size());
    idle_.clear();
    available_.notify_all();
}

PgConnectionPool::Lease PgConnectionPool::Take() {
    std::unique_lock lock(mutex_);
    bool waited = available_.wait_for(lock, kWaitForConnection,
                                      [this] { return !open_ || !idle_.empty() || total_ < size_; });
    if (!waited || !open_) return Lease(*this, nullptr);
    if (idle_.empty()) {
        ++total_;
        lock.unlock();
        std::string error;
        auto conn = Connect(error);
        if (conn == nullptr) {
            if (log_) log_(error);
            lock.lock();
            --total_;
            available_.notify_one();
        }
        return Lease(*this, std::move(conn));
    }
    auto conn = std::move(idle_.back());
    idle_.pop_back();
    lock.unlock();
    if (!Ready(*conn)) {
        if (log_) log_(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn->raw()));
        Give(std::move(conn)); // kept: the next Take resets it again
        return Lease(*this, nullptr);
    }
    return Lease(*this, std::move(conn));
}

void PgConnectionPool::Give(std::unique_ptr<PgConnection> conn) {
    std::lock_guard lock(mutex_);
    if (!open_) {
        --total_;
        return; // finished as it goes out of scope
    }
    idle_.push_back(std::move(conn));
    available_.notify_one();
}

PgConnectionPool::Lease::~Lease() {
    if (conn_ != nullptr) pool_.Give(std::move(conn_));
}

} // namespace gamesvr
