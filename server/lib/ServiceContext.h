#pragma once
// What every group of handlers shares: settings, storage and the clock.
#include <cstdint>
#include <functional>
#include <string>

#include "server/lib/GameServer.h"
#include "server/lib/Storage.h"

namespace gamesvr {

struct ServiceContext {
    const ServerOptions& options;
    Storage& storage;
    std::function<std::int64_t()> now; // unix seconds
    bool tls = false;
    std::string resourceUrl; // resUrl of the Init reply
};

} // namespace gamesvr
