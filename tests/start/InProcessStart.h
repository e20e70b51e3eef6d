#pragma once
// The program's start run in this process (embedded server unless a URL is given), so that a test
// can wait for what the player sees and answer it, whatever the timing of the requests.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src/resmgr/UserCfgDataGetter.h"
#include "tests/game_loop/GameLoopRun.h"

namespace starttest {
using playtest::GameProcess;

// Frames a run may take to see a server's answer. The virtual clock does not wait for the
// server's threads, so the bound is generous: it only ends a run that has gone wrong.
constexpr int kAnswerFrames = 6000;

inline int CountOf(const std::vector<nlohmann::json>& events, const std::string& name,
                   const std::string& key = "", const nlohmann::json& value = nullptr) {
    int n = 0;
    for (const auto& e : events)
        if (e.value("event", "") == name && (key.empty() || (e.contains(key) && e[key] == value))) ++n;
    return n;
}

// The build's user configuration with the account login switched on or off, while it lives.
class LoginSetting {
public:
    explicit LoginSetting(bool isLogin) {
        engine::Paths::SetResourcesFolder(std::string(BP_BUILD_DIR) + "/Resources");
        ok_ = UserCfgDataGetter::GetCfgData() != nullptr;
        if (ok_) UserCfgDataGetter::Getter->data.isLogin = isLogin;
        engine::Paths::Reset();
    }
    ~LoginSetting() { UserCfgDataGetter::Getter = nullptr; } // the next start reads the build's again
    LoginSetting(const LoginSetting&) = delete;
    LoginSetting& operator=(const LoginSetting&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};
} // namespace starttest
