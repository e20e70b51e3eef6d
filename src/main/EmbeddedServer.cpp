/*
 * Holds one GameServer bound to the loopback address. Start builds and starts it, Address reads
 * its URL and Stop drops it. The null pointer is the one sign of "not running", so a failed Start
 * leaves the object as it was before.
 */
#include "src/main/EmbeddedServer.h"

#include "server/lib/GameServer.h"

EmbeddedServer::EmbeddedServer() = default;
EmbeddedServer::~EmbeddedServer() {
    Stop();
}

bool EmbeddedServer::Start(const Settings& settings, std::string& error) {
    gamesvr::ServerOptions o;
    o.host = "127.0.0.1";
    // Port 0 makes the system pick a free port, so the real one is known only after Start, through
    // BaseUrl.
    o.port = 0;
    o.database = settings.database;
    o.resourceDir = settings.resourceDir;
    o.allowAnonymous = settings.allowAnonymous;
    o.logFile = settings.logFile;
    o.dbConnections = 2; // one player: the writer and one reader, not a pool opened at every start
    _server = std::make_unique<gamesvr::GameServer>(o);
    if (!_server->Start(error)) {
        _server.reset();
        return false;
    }
    return true;
}

std::string EmbeddedServer::Address() const {
    if (!_server) return "";
    std::string url = _server->BaseUrl();
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}

void EmbeddedServer::Stop() {
    if (_server) _server->Stop();
    _server.reset();
}
