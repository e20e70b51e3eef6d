#pragma once
// One parameterised libpq statement and its result, run as the connection's prepared statement.
// Values go as text, except those added with Bytes, which go as binary (bytea).
#include <cstdint>
#include <string>
#include <vector>

struct pg_result;

namespace gamesvr {

class PgConnection;

class PgQuery {
public:
    // sql: a literal (the connection keeps its prepared form under its address)
    PgQuery(PgConnection* conn, const char* sql) : conn_(conn), sql_(sql) {}
    ~PgQuery();
    PgQuery(const PgQuery&) = delete;
    PgQuery& operator=(const PgQuery&) = delete;

    PgQuery& Add(std::int64_t value);
    PgQuery& Add(const std::string& text);
    PgQuery& Bytes(const std::string& bytes);
    // True when the statement succeeded (rows or none).
    bool Run();
    int Rows() const;
    // Rows an INSERT, UPDATE or DELETE changed.
    std::int64_t Changed() const;
    std::int64_t Int(int row, int column) const;
    std::string Text(int row, int column) const;
    // A bytea column selected as it is, read back as its bytes.
    std::string ByteaColumn(int row, int column) const;
    std::string Error() const;

private:
    PgConnection* conn_;
    const char* sql_;
    std::vector<std::string> values_;
    std::vector<int> binary_;
    pg_result* result_ = nullptr;
    std::string prepareError_;
};

} // namespace gamesvr
