#pragma once
// The storage a database setting names: a postgresql:// URL (a pool of connections) or an SQLite
// file path ("" = memory).
#include <memory>
#include <string>

#include "server/lib/SqliteStorage.h"

namespace gamesvr {

class StorageFactory {
public:
    // error is set when the setting cannot name a store.
    static std::unique_ptr<Storage> Make(const std::string& database, SqliteStorage::ErrorLog log,
                                         std::string& error, int connections = 16);
};

} // namespace gamesvr
