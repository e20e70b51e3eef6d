/*
 * Chooses the storage backend from the text of the database setting and hands over the log
 * callback and connection count.
 */
#include "server/lib/StorageFactory.h"

#include "server/lib/PgStorage.h"

namespace gamesvr {

std::unique_ptr<Storage> StorageFactory::Make(const std::string& database, SqliteStorage::ErrorLog log,
                                              std::string& error, int connections) {
    // Searching from position 0 matches the scheme only as a prefix, so a file path that merely
    // contains it still opens SQLite.
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
        if (connections < 1) {
            error = "a PostgreSQL store needs at least one connection";
            return nullptr;
        }
        return std::make_unique<PgStorage>(database, connections, std::move(log));
    }
    return std::make_unique<SqliteStorage>(database, std::move(log), SqliteStorage::kCurrentVersion, connections);
}

} // namespace gamesvr
