/*
 * Finishes the owned connection and gives each statement pointer a server-side name once, so a
 * repeated statement costs a map lookup and no round trip.
 */
#include "server/lib/PgConnection.h"

#include <libpq-fe.h>

namespace gamesvr {

PgConnection::~PgConnection() {
    PQfinish(conn_);
}

const char* PgConnection::Prepared(const char* sql, std::string& error) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second.c_str();
    // With two statements kept the next is s2; a failed prepare keeps none, so its name is free
    // again.
    std::string name = "s" + std::to_string(prepared_.size());
    PGresult* res = PQprepare(conn_, name.c_str(), sql, 0, nullptr);
    bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
    if (!ok) error = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
    PQclear(res);
    if (!ok) return nullptr;
    return prepared_.emplace(sql, std::move(name)).first->second.c_str();
}

} // namespace gamesvr
