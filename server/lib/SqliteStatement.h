#pragma once
// One use of a connection's prepared statement: values bound, stepped, and reset with its
// bindings cleared when it goes, ready for the next use.
#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

namespace gamesvr {

class SqliteConnection;

class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& connection, std::string_view sql);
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
