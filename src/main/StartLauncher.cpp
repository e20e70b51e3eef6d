/*
 * Prepares a run up to loading the start-up scene and takes it down again. Begin goes in order
 * through configuration, data folder, cookies, server, server address and hand-over, since later
 * steps use what earlier ones made; a failing step sets exit code 2 and returns before the scene
 * is loaded. Finish may run twice, once by call and once from the destructor, and the second run
 * finds nothing left to stop.
 */
#include "src/main/StartLauncher.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/web/WebRequest.h"
#include "src/app/GameLoader.h"
#include "src/main/PlayLauncher.h"
#include "src/net/GameLogin.h"
#include "src/progress/GameData.h"
#include "src/resmgr/UserCfgDataGetter.h"

namespace {
std::string WithoutSlash(std::string url) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    return url;
}
} // namespace

StartLauncher::StartLauncher(Settings settings, std::shared_ptr<PlayLauncher> play)
    : _settings(std::move(settings)), _play(std::move(play)) {}

StartLauncher::~StartLauncher() {
    Finish();
}

bool StartLauncher::Begin() {
    const UserCfgData* cfg = UserCfgDataGetter::GetCfgData();
    if (!cfg) {
        _exitCode = 2;
        return false;
    }
    const std::string data = engine::Paths::DataFolder();
    // The cookie file, and the embedded server's database and log, all go into this folder, so it
    // has to exist first.
    if (!engine::FileIO::CreateDirectory(data)) {
        _exitCode = 2;
        return false;
    }
    // Lasting cookies (the device cookie of a player without an account) survive the run.
    engine::WebRequest::SetCookieJar(data + "/cookies.txt");
    if (_settings.serverUrl.empty()) {
        EmbeddedServer::Settings s;
        s.database = data + "/gamesvr.db";
        s.resourceDir = engine::Paths::PackagedFolder() + "/BundelRes";
        // A build without the account login plays as an anonymous player of this
        // device.
        s.allowAnonymous = !cfg->isLogin;
        s.logFile = data + "/gamesvr.log";
        std::string error;
        if (!_embedded.Start(s, error)) {
            engine::Log::Error("cannot start the game server inside the game: " + error);
            _exitCode = 2;
            return false;
        }
        _address = _embedded.Address();
        engine::Log::Info("game server inside the game at " + _address);
    } else {
        _address = WithoutSlash(_settings.serverUrl);
    }
    // Only now is the address known, as the embedded server gets its port when it starts.
    if (!PointConfigAt(_address)) {
        _exitCode = 2;
        return false;
    }
    // Slashes are stripped and one is added back, so the URL ends in exactly one however it was
    // typed.
    GameLogin::SetAccountServiceUrl(_settings.accountUrl.empty() ? ""
                                                                 : WithoutSlash(_settings.accountUrl) + "/");

    // The home scene counts once its file and its controller are both in the build.
    const bool haveHome = engine::FileIO::Exists(engine::Paths::ResourcesFolder() + "/scenes/" +
                                                 GameLoader::kNextScene + ".json") &&
                          engine::ComponentRegistry::Has(GameLoader::kNextScene);
    // Without a play launcher there is nothing to hand over to, so that case also clears the hook.
    if (haveHome || !_play) {
        GameLoader::SetHandOver(nullptr);
    } else {
        // No home scene in this build yet: straight into the session's chapter.
        std::weak_ptr<PlayLauncher> play = _play;
        // The hook is static and can outlast this object, so it holds the launcher weakly and does
        // nothing once that is gone.
        GameLoader::SetHandOver(
            [play](resmgr::ResLoader* loader) {
                auto p = play.lock();
                if (!p) return;
                GameData* gd = GameData::Instance();
                int ch = gd ? gd->SelChID() : 0;
                // A selected chapter 12 plays 12; no game data or a selection of 0 plays chapter
                // 1.
                p->PlayFrom(loader, ch > 0 ? ch : 1);
            },
            PlayLauncher::kSceneName);
    }
    engine::Application::Current().LoadScene(kSceneName);
    return true;
}

bool StartLauncher::PointConfigAt(const std::string& address) {
    if (!UserCfgDataGetter::Getter) return false;
    // A reference, so the address lands in the shared configuration itself, in the field that
    // isServer selects.
    UserCfgData& data = UserCfgDataGetter::Getter->data;
    (data.isServer ? data.szSvrIPAddr : data.szLocalIPAddr) = address;
    return true;
}

void StartLauncher::Finish() {
    // The hook is cleared first, so that no hand-over is left set once the server stops.
    GameLoader::SetHandOver(nullptr);
    _embedded.Stop();
}
