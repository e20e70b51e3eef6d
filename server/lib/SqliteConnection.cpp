#include "server/lib/SqliteConnection.h"

#include <sqlite3.h>

#include <mutex>

namespace gamesvr {

namespace {
// How long a statement waits for a lock another process holds (an operator's tool, a second
// server on the same file) before it fails.
constexpr int kBusyTimeoutMs = 5000;
// A bound on the statement cache: the code has a few dozen fixed statements.
constexpr std::size_t kMaxStatements = 256;
} // namespace

std::unique_ptr<SqliteConnection> SqliteConnection::Open(const std::string& path, const ErrorLog& log,
                                                         std::string& error) {
    // Memory statistics take one process-wide mutex on every allocation, which every connection
    // of every thread then waits for. Refused (harmlessly) once SQLite is already in use.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    const char* file = path.empty() ? ":memory:" : path.c_str();
    sqlite3* db = nullptr;
    // NOMUTEX: a connection is used by one thread at a time (the pool's lease)
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file, &db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db, log));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // NORMAL in WAL mode loses nothing committed when the process dies, only on power loss.
    if (!connection->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;")) {
        error = "cannot prepare database " + path;
        return nullptr;
    }
    return connection;
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
}

sqlite3_stmt* SqliteConnection::Prepared(std::string_view sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        Fail("prepare");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (statements_.size() >= kMaxStatements) {
        if (log_) log_("sqlite: more than " + std::to_string(kMaxStatements) + " statements to keep");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(std::string(sql), stmt);
    return stmt;
}

bool SqliteConnection::Run(std::string_view sql) {
    sqlite3_stmt* stmt = Prepared(sql);
    if (stmt == nullptr) return false;
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

bool SqliteConnection::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (log_) log_(std::string("sqlite: ") + (message ? message : "error"));
    sqlite3_free(message);
    return false;
}

bool SqliteConnection::Fail(const char* what) const {
    if (log_) log_(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db_));
    return false;
}

} // namespace gamesvr
