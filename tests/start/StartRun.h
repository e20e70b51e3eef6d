#pragma once
#include <memory>
#include <string>
#include <vector>

#include "server/lib/GameServer.h"
#include "tests/play/PlayRun.h"

namespace starttest {
using playtest::GameRun;
using playtest::RunDir;
namespace fs = std::filesystem;

// Points on the 1080 × 1920 reference screen.
constexpr const char* kGuest = "540 1000";       // the account layer's "游客登录"
constexpr const char* kCancel = "540 1200";      // its "取消"
constexpr const char* kDialogLogin = "388 872";  // the dialog's login button, both buttons shown
constexpr const char* kDialogClose2 = "692 872"; // its close button, both buttons shown
constexpr const char* kDialogClose = "540 872";  // the close button alone

// A press at frame f and its release a frame later.
inline std::string TapAt(int frame, const char* point) {
    return std::to_string(frame) + " press " + point + "\n" + std::to_string(frame + 1) + " release " +
           point + "\n";
}

inline std::string WriteScript(const RunDir& dir, const std::string& name, const std::string& text) {
    fs::path p = dir.path() / name;
    std::ofstream(p) << text;
    return p.string();
}

// A game server of the test on 127.0.0.1, its database in `dir`.
inline std::unique_ptr<gamesvr::GameServer> StartServer(const fs::path& dir, const std::string& name,
                                                        const std::string& resourceDir = "") {
    gamesvr::ServerOptions o;
    o.database = (dir / (name + ".db")).string();
    o.resourceDir = resourceDir;
    o.logFile = (dir / (name + ".log")).string();
    auto server = std::make_unique<gamesvr::GameServer>(o);
    std::string error;
    if (!server->Start(error)) {
        ADD_FAILURE() << "server " << name << ": " << error;
        return nullptr;
    }
    return server;
}

inline int Count(const GameRun& run, const std::string& event, const std::string& key = "",
                 const nlohmann::json& value = nullptr) {
    int n = 0;
    for (const auto& e : run.Named(event))
        if (key.empty() || (e.contains(key) && e[key] == value)) ++n;
    return n;
}

// The request events of one path (the query after "?" not compared).
inline std::vector<nlohmann::json> Requests(const GameRun& run, const std::string& event,
                                            const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& e : run.Named(event)) {
        const std::string p = e.value("path", "");
        if (p == path || p.rfind(path + "?", 0) == 0) out.push_back(e);
    }
    return out;
}

// Whether the account layer's login screen was opened.
inline bool LoginScreenOpened(const GameRun& run) {
    return Count(run, "window opened", "window", "AccountLogin") > 0;
}

// The start handed over exactly once, and the scene it handed over to was loaded.
inline bool HandedOver(const GameRun& run) {
    const auto h = run.Named("hand over");
    if (h.size() != 1) return false;
    const std::string scene = h[0].value("scene", "");
    return !scene.empty() && Count(run, "scene loaded", "scene", scene) == 1;
}

inline const char* kPackage = BP_BUILD_DIR "/StreamingAssets/BundelRes";
} // namespace starttest
