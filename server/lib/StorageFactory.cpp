#include "server/lib/StorageFactory.h"

namespace gamesvr {

std::unique_ptr<Storage> StorageFactory::Make(const std::string& database, SqliteStorage::ErrorLog log,
                                              std::string& error) {
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0) {
        error = "this gamesvr has no PostgreSQL support";
        return nullptr;
    }
    return std::make_unique<SqliteStorage>(database, std::move(log));
}

} // namespace gamesvr
