#pragma once
#include <memory>
#include <string>

namespace gamesvr {
class GameServer;
}

// The game server started inside the game: 127.0.0.1 on a free port, its
// database in the data folder, the packaged bundles as its resource files (so a
// first start downloads nothing).
class EmbeddedServer {
public:
    struct Settings {
        std::string database;    // SQLite file
        std::string resourceDir; // folder served under res/
        bool allowAnonymous = false;
        std::string logFile; // request log ("" = stderr)
    };

    EmbeddedServer();
    ~EmbeddedServer(); // Stop()

    // False (with error) when the server could not start.
    bool Start(const Settings& settings, std::string& error);
    // "http://127.0.0.1:PORT" without the trailing "/"; "" before Start.
    std::string Address() const;
    // Lets requests in flight finish and closes the database.
    void Stop();

private:
    std::unique_ptr<gamesvr::GameServer> _server;
};
