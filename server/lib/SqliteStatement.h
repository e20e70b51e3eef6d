#pragma once
// One prepared SQLite statement with bound values; finalized when it goes.
#include <cstdint>
#include <string>

#include <sqlite3.h>

namespace gamesvr {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Ok() const { return stmt_ != nullptr && ok_; }
    SqliteStatement& Bind(int index, std::int64_t value);
    SqliteStatement& Bind(int index, const std::string& text);
    SqliteStatement& BindBlob(int index, const std::string& bytes);
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    bool Run() { return Step() == SQLITE_DONE; }
    std::int64_t Int(int column) const;
    std::string Text(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = true;
};

} // namespace gamesvr
