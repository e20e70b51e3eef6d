/*
 * Carries one use of a statement that the connection owns and keeps prepared. A failed prepare or
 * bind is remembered instead of reported at once, so Bind calls can be chained and the caller
 * checks only the outcome of Step or Run.
 */
#include "server/lib/SqliteStatement.h"

#include "server/lib/SqliteConnection.h"

namespace gamesvr {

// The same SQL on the same connection yields the same handle, so two of these must not be alive at
// once for one text.
SqliteStatement::SqliteStatement(SqliteConnection& connection, std::string_view sql)
    : stmt_(connection.Prepared(sql)) {}

SqliteStatement::~SqliteStatement() {
    if (stmt_ == nullptr) return;
    // also ends a read the caller stopped stepping, so the snapshot it held is let go
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
    if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) ok_ = false;
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound.
    if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT) != SQLITE_OK)
        ok_ = false;
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const std::string& bytes) {
    if (stmt_ && sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()),
                                   SQLITE_TRANSIENT) != SQLITE_OK)
        ok_ = false;
    return *this;
}

int SqliteStatement::Step() {
    // Neither SQLITE_ROW nor SQLITE_DONE, so it lands in the caller's error branch.
    if (!Ok()) return SQLITE_MISUSE;
    return sqlite3_step(stmt_);
}

// Columns count from 0, while the parameters of Bind count from 1.
std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::Text(int column) const {
    // blob first: it keeps bytes exactly, whatever the column holds
    const void* data = sqlite3_column_blob(stmt_, column);
    int size = sqlite3_column_bytes(stmt_, column);
    // A NULL and a zero-length blob both come back as the empty string.
    if (data == nullptr || size <= 0) return {};
    return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

} // namespace gamesvr
