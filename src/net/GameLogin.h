#pragma once
#include <functional>
#include <optional>
#include <string>

#include "sdk/account/AccountTypes.h"
#include "src/libCommon/MySingleinstNoDontDestry.h"

// The login of the start-up scene through the account layer: the kept login, else the
// interactive login screen, then the profile. Reports one result code: 0 logged in with a
// profile (or login switched off in the user configuration), -1 logged in without a profile,
// otherwise the account layer's error code (80002: the player backed out). Scene-bound.
class GameLogin : public libCommon::MySingleinstNoDontDestry<GameLogin> {
public:
    BP_TYPE_NAME("GameLogin")

    // Runs the whole login; onFinish gets exactly one code, on the main thread.
    void StartLogin(std::function<void(int)> onFinish);

    // The token and profile as the account layer writes them; "" when absent.
    std::string TokenJson() const;
    std::string ProfileJson() const;

    // Where the account service is: "" (the default) for the game server's own address.
    static void SetAccountServiceUrl(std::string url) { _szAccountUrl = std::move(url); }
    // The game server address of the user configuration, followed by "/"; "" without one.
    static std::string GameServerAddress();

    std::optional<account::AccessToken> _accesstToken;
    std::optional<account::Profile> _profile;

private:
    void CheckLogin(std::function<void(bool)> onFinish);
    void DoLogin(std::function<void(int)> onFinish);
    void LoginSucess(std::function<void(int)> onFinish);

    static inline std::string _szAccountUrl;
};
