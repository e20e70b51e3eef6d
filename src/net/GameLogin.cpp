/*
 * Runs the login as a chain of account-layer callbacks: a kept token leads straight to the
 * profile, otherwise the interactive login comes first. Each step stores its result in the
 * component before starting the next, and the result code is reported at the end of the chain or
 * at the failing login.
 */
#include "src/net/GameLogin.h"

#include "engine/core/Log.h"
#include "sdk/account/AccountSdk.h"
#include "src/resmgr/UserCfgDataGetter.h"

std::string GameLogin::GameServerAddress() {
    const UserCfgData* cfg = UserCfgDataGetter::GetCfgData();
    if (!cfg) return "";
    return (cfg->isServer ? cfg->szSvrIPAddr : cfg->szLocalIPAddr) + "/";
}

// Both results are cleared first, so a repeated login that fails cannot leave the previous token
// or profile behind for TokenJson and ProfileJson.
void GameLogin::StartLogin(std::function<void(int)> onFinish) {
    _accesstToken.reset();
    _profile.reset();
    const UserCfgData* cfg = UserCfgDataGetter::GetCfgData();
    if (!cfg || !cfg->isLogin) {
        // Without a configuration, or with login switched off, the caller hears 0 before
        // StartLogin returns, and both JSON texts are empty.
        if (onFinish) onFinish(0);
        return;
    }
    const std::string service = _szAccountUrl.empty() ? GameServerAddress() : _szAccountUrl;
    account::AccountSdk::Get().Initialize(cfg->szClientKey, service);
    // The callbacks hold this reference instead of a bare pointer; if the component has gone by
    // the time one runs, the chain stops there and onFinish is not called.
    engine::Ref<GameLogin> self = engine::RefTo(this);
    CheckLogin([self, onFinish](bool kept) {
        if (!self) return;
        if (kept)
            self->LoginSucess(onFinish);
        else
            self->DoLogin(onFinish);
    });
}

void GameLogin::CheckLogin(std::function<void(bool)> onFinish) {
    engine::Ref<GameLogin> self = engine::RefTo(this);
    account::AccountSdk::Get().GetAccessToken(
        [self, onFinish](std::optional<account::AccessToken> token, account::Error err) {
            if (!self) return;
            if (!token) {
                // Having no kept token is an expected outcome, so it is logged as information and
                // answered with false, which sends StartLogin on to DoLogin.
                engine::Log::Info("当前未登录" + err.message);
                onFinish(false);
                return;
            }
            self->_accesstToken = std::move(token);
            onFinish(true);
        });
}

void GameLogin::DoLogin(std::function<void(int)> onFinish) {
    engine::Ref<GameLogin> self = engine::RefTo(this);
    account::AccountSdk::Get().Login(
        [self, onFinish](std::optional<account::AccessToken> token, account::Error err) {
            if (!self) return;
            if (!token) {
                engine::Log::Info("login Error:" + err.message);
                // Every failure of the account layer carries its own code.
                if (onFinish) onFinish(err.code != 0 ? err.code : account::kErrService);
                return;
            }
            self->_accesstToken = std::move(token);
            self->LoginSucess(onFinish);
        });
}

// Reached from both the kept and the interactive login, with the token already stored. A missing
// profile does not undo that: the token stays, the result is -1 and ProfileJson gives "".
void GameLogin::LoginSucess(std::function<void(int)> onFinish) {
    engine::Ref<GameLogin> self = engine::RefTo(this);
    account::AccountSdk::Get().FetchProfile(
        [self, onFinish](std::optional<account::Profile> profile, account::Error err) {
            if (!self) return;
            if (!profile) engine::Log::Error("login: no profile: " + err.message);
            self->_profile = std::move(profile);
            if (onFinish) onFinish(self->_profile ? 0 : -1);
        });
}

std::string GameLogin::TokenJson() const {
    return _accesstToken ? _accesstToken->ToJson() : std::string();
}
std::string GameLogin::ProfileJson() const {
    return _profile ? _profile->ToJson() : std::string();
}
