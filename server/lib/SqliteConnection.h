#pragma once
// One SQLite connection and the statements prepared on it, each prepared once and reused: a
// request then pays for binding and stepping only, never for parsing SQL.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace gamesvr {

class SqliteConnection {
public:
    using ErrorLog = std::function<void(const std::string&)>;

    // path "" = a private in-memory database. WAL, synchronous=NORMAL, foreign keys, busy time-out.
    static std::unique_ptr<SqliteConnection> Open(const std::string& path, const ErrorLog& log,
                                                  std::string& error);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Handle() const { return db_; }
    // The statement for sql, prepared on first use; nullptr (logged) when it does not prepare.
    sqlite3_stmt* Prepared(std::string_view sql);
    // Runs SQL that binds nothing and returns no rows (schema steps, pragmas); logged on failure.
    bool Exec(const char* sql);
    // Steps one prepared statement that binds nothing (transaction control) to its end.
    bool Run(std::string_view sql);
    // Logs what failed with the connection's last error; false.
    bool Fail(const char* what) const;

private:
    SqliteConnection(sqlite3* db, ErrorLog log) : db_(db), log_(std::move(log)) {}

    sqlite3* db_;
    ErrorLog log_;
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

} // namespace gamesvr
