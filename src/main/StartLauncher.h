#pragma once
#include <memory>
#include <string>

#include "src/main/EmbeddedServer.h"

class PlayLauncher;

// The real start of the game: the game server (embedded unless a URL is given),
// the user configuration pointed at it, and the start-up scene "GameLoader".
// The start-up hands over to the home scene "GameMain" when the build has it,
// otherwise to the play scene at the session's chapter (through `play`).
class StartLauncher {
public:
    struct Settings {
        std::string serverUrl;  // "" = start the embedded server
        std::string accountUrl; // "" = the game server's account service
    };

    static constexpr const char* kSceneName = "GameLoader";

    StartLauncher(Settings settings, std::shared_ptr<PlayLauncher> play);
    ~StartLauncher();

    // Before the Application runs frames. False (logged) when the game cannot
    // start; exitCode() then says how.
    bool Begin();
    // Stops the embedded server; the run is over.
    void Finish();
    int exitCode() const { return _exitCode; }
    // The game server's address, without the trailing "/".
    const std::string& serverAddress() const { return _address; }

private:
    bool PointConfigAt(const std::string& address);

    Settings _settings;
    std::shared_ptr<PlayLauncher> _play;
    EmbeddedServer _embedded;
    std::string _address;
    int _exitCode = 0;
};
