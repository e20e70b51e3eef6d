#pragma once
// One libpq connection and the statements prepared on it. Each statement text is parsed and
// planned once per connection instead of on every request; a reset connection forgets them, as
// the server has.
#include <string>
#include <unordered_map>

struct pg_conn;

namespace gamesvr {

class PgConnection {
public:
    explicit PgConnection(pg_conn* conn) : conn_(conn) {}
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    pg_conn* raw() const { return conn_; }
    // The name sql is prepared under on this connection, preparing it first; nullptr on failure.
    // sql must be a string that lives as long as the program (the statements are literals).
    const char* Prepared(const char* sql, std::string& error);
    // After a reset: the new server session holds none of the old statements.
    void Forget() { prepared_.clear(); }

private:
    pg_conn* conn_;
    std::unordered_map<const char*, std::string> prepared_;
};

} // namespace gamesvr
