#pragma once
// gamesvr: the game server ("Start/…"), the account service ("Account/…") and the resource files
// ("res/…") on one HTTP or HTTPS listener. Embeddable: the game starts one on 127.0.0.1.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gamesvr {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;                  // 0 = pick a free port
    std::string database;          // SQLite file path ("" = in memory) or postgresql://…
    int dbConnections = 16;        // database connections per instance (SQLite: the writer and its readers)
    std::string resourceDir;       // content-build output folder served under /res/ ("" = none)
    std::string certFile, keyFile; // both set = HTTPS
    int pageChCount = 10;          // chapters per home page, sent in the Init reply
    int hbInterval = 30;           // heartbeat period in seconds, sent in the Init reply
    int recordLog = 0, recordInfo = 0, recordError = 1, showTrace = 0;
    bool allowAnonymous = false; // players without an account (empty tk), keyed by a device cookie
    std::string logFile;         // request log ("" = stderr)

    int maxChapter = 1000;       // highest chapter number a request may name
    int maxLogsPerPlayer = 1000; // older "Start/Log" lines of a player are dropped beyond this
    int threads = 32;            // request workers; each keep-alive connection holds one
    int keepAliveSec = 1;        // idle keep-alive connections are closed after this (Stop waits for it)
    std::int64_t sessionIdleSec = 86400;        // a session unused this long is gone (401)
    std::int64_t tokenLifetimeSec = 30 * 86400; // guest access tokens expire after this
    std::string publicUrl;                      // base URL clients use ("" = derived from host and port)
    std::string resourceUrl;                    // resUrl sent in the Init reply ("" = ResourceUrl())
    std::function<std::int64_t()> now;          // unix seconds (empty = system clock); tests move it
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer(); // Stop()
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Opens the database, binds and serves on its own threads; false with error on failure.
    bool Start(std::string& error);
    int Port() const;                // the bound port, 0 before Start
    std::string BaseUrl() const;     // "http://127.0.0.1:PORT/" (https when TLS)
    std::string ResourceUrl() const; // BaseUrl() + "res/"
    // Stops serving, lets in-flight requests finish and closes the database. Safe to call twice.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace gamesvr
