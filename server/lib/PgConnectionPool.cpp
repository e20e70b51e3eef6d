#include "server/lib/PgConnectionPool.h"

#include <libpq-fe.h>

namespace gamesvr {

namespace {
constexpr auto kWaitForConnection = std::chrono::seconds(10);
// Every statement ends within this, so a stuck database cannot hold a request for ever.
constexpr const char* kSessionSetup =
    "SET statement_timeout = 10000; SET lock_timeout = 10000; SET client_min_messages = warning";
} // namespace

PgConnectionPool::PgConnectionPool(std::string url, int size, ErrorLog log)
    : url_(std::move(url)), size_(size), log_(std::move(log)) {}

PgConnectionPool::~PgConnectionPool() {
    Close();
}

pg_conn* PgConnectionPool::Connect(std::string& error) const {
    // the URL's own settings win over these defaults
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "gamesvr", url_.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keys, values, 1);
    if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
        error =
            std::string("cannot connect to PostgreSQL: ") + (conn ? PQerrorMessage(conn) : "out of memory");
        PQfinish(conn);
        return nullptr;
    }
    PGresult* res = PQexec(conn, kSessionSetup);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    if (!ok) {
        error = std::string("cannot set up PostgreSQL session: ") + PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool PgConnectionPool::Ready(pg_conn* conn) const {
    if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) == PQTRANS_IDLE) return true;
    PQreset(conn);
    if (PQstatus(conn) != CONNECTION_OK) return false;
    PGresult* res = PQexec(conn, kSessionSetup);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok;
}

bool PgConnectionPool::Open(std::string& error) {
    std::lock_guard lock(mutex_);
    if (open_) return true;
    // one connection at once proves the URL; the rest are made when needed
    pg_conn* first = Connect(error);
    if (first == nullptr) return false;
    idle_.push_back(first);
    total_ = 1;
    open_ = true;
    return true;
}

void PgConnectionPool::Close() {
    std::unique_lock lock(mutex_);
    open_ = false;
    // leases still out come back through Give, which finishes them once closed
    for (pg_conn* conn : idle_)
        PQfinish(conn);
    total_ -= static_cast<int>(idle_.size());
    idle_.clear();
    available_.notify_all();
}

PgConnectionPool::Lease PgConnectionPool::Take() {
    std::unique_lock lock(mutex_);
    pg_conn* conn = nullptr;
    bool waited = available_.wait_for(lock, kWaitForConnection,
                                      [this] { return !open_ || !idle_.empty() || total_ < size_; });
    if (!waited || !open_) return Lease(*this, nullptr);
    if (!idle_.empty()) {
        conn = idle_.back();
        idle_.pop_back();
    } else {
        ++total_;
        lock.unlock();
        std::string error;
        conn = Connect(error);
        if (conn == nullptr) {
            if (log_) log_(error);
            lock.lock();
            --total_;
            available_.notify_one();
            return Lease(*this, nullptr);
        }
        return Lease(*this, conn);
    }
    lock.unlock();
    if (!Ready(conn)) {
        if (log_) log_(std::string("PostgreSQL connection lost: ") + PQerrorMessage(conn));
        Give(conn); // kept: the next Take resets it again
        return Lease(*this, nullptr);
    }
    return Lease(*this, conn);
}

void PgConnectionPool::Give(pg_conn* conn) {
    std::lock_guard lock(mutex_);
    if (!open_) {
        PQfinish(conn);
        --total_;
        return;
    }
    idle_.push_back(conn);
    available_.notify_one();
}

PgConnectionPool::Lease::~Lease() {
    if (conn_ != nullptr) pool_.Give(conn_);
}

} // namespace gamesvr
