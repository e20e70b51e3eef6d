#pragma once
// The storage a database setting names: a postgresql:// URL or an SQLite file path ("" = memory).
#include <memory>
#include <string>

#include "server/lib/SqliteStorage.h"

namespace gamesvr {

class StorageFactory {
public:
    static std::unique_ptr<Storage> Make(const std::string& database, SqliteStorage::ErrorLog log,
                                         std::string& error);
};

} // namespace gamesvr
