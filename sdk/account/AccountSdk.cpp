/*
 * Obtains a login token, either from the token store or from the guest endpoint, and uses it to
 * fetch the player's profile. GetAccessToken, Login and FetchProfile first check Ready, so
 * Initialize has to come before them. Answers that need no network are put off with Later, while
 * network ones go through Request, whose routine on the Host object waits for the transfer. The
 * paths meet in _token: a kept or new login sets it, FetchProfile sends it, and Logout clears it.
 */
#include "sdk/account/AccountSdk.h"

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/io/Paths.h"
#include "engine/web/WebRequest.h"
#include "sdk/account/LoginScreen.h"
#include "sdk/account/TokenStore.h"

namespace account {
namespace {
// A negative status leaves the field out, so "request sent" has none, while an answer that failed
// to connect is written with status 0.
void Report(const char* event, const std::string& path, long status = -1) {
    nlohmann::ordered_json fields;
    fields["path"] = path;
    if (status >= 0) fields["status"] = status;
    engine::EventLog::Write(event, fields);
}

std::string FailureText(const engine::WebRequest& web) {
    return web.error().empty() ? std::string("request failed") : web.error();
}
} // namespace

AccountSdk& AccountSdk::Get() {
    static AccountSdk sdk;
    return sdk;
}

void AccountSdk::Initialize(const std::string& clientKey, const std::string& serviceUrl,
                            const std::string& folder) {
    _initialized = TokenStore::IsUsableClientKey(clientKey);
    if (!_initialized) engine::Log::Error("account: unusable client key (1 to 128 of A-Z a-z 0-9 . _ -)");
    _clientKey = clientKey;
    _serviceUrl = serviceUrl;
    if (!_serviceUrl.empty() && _serviceUrl.back() != '/') _serviceUrl += '/';
    _folder = folder.empty() ? engine::Paths::DataFolder() + "/account" : folder;
    // A token held in memory belongs to the previous key and folder, so it is not carried over.
    _token.reset();
}

bool AccountSdk::Ready(Error& err) const {
    if (_initialized) return true;
    err = {kErrNotInitialized, "account layer not initialised"};
    return false;
}

// Created on first use, and again whenever _host is found empty, so callers can use the result
// without a check.
engine::GameObject* AccountSdk::Host() {
    if (!_host) {
        _host = engine::GameObject::Create("AccountSdk");
        engine::DontDestroyOnLoad(_host.Get());
    }
    return _host.Get();
}

void AccountSdk::Later(std::function<void()> fn) {
    auto pending = std::make_shared<std::function<void()>>(std::move(fn));
    engine::Routine::Start(engine::RefTo(static_cast<engine::Object*>(Host())), [pending] {
        (*pending)();
        return engine::RoutineWait::Done;
    });
}

// The routine's copy of web keeps the transfer alive, as dropping the last pointer would abort it.
// onDone is called for failed requests too, so it has to test succeeded() itself.
void AccountSdk::Request(const std::string& path, const std::string& url, std::vector<std::string> headers,
                         std::function<void(engine::WebRequest&)> onDone) {
    Report("request sent", path);
    std::shared_ptr<engine::WebRequest> web = engine::WebRequest::Get(url, headers);
    engine::Routine::Start(engine::RefTo(static_cast<engine::Object*>(Host())), [web, path, onDone] {
        if (!web->isDone()) return engine::RoutineWait::NextFrame;
        Report("request answered", path, web->responseCode());
        onDone(*web);
        return engine::RoutineWait::Done;
    });
}

void AccountSdk::GetAccessToken(TokenDone onDone) {
    Error err;
    if (!Ready(err)) {
        Later([onDone, err] { onDone(std::nullopt, err); });
        return;
    }
    std::optional<AccessToken> kept = TokenStore(_folder, _clientKey).Load();
    // expiresAt is in seconds, the clock in milliseconds. With expiresAt 1000, a clock of 999999
    // gives 999 and the token is kept; 1000000 gives 1000 and it has expired.
    if (kept && kept->expiresAt <= engine::Clock::UtcMillis() / 1000) {
        engine::Log::Info("account: the kept login has expired");
        kept.reset();
    }
    // Set before the callback is queued, so token() is current at once; when nothing usable was
    // kept, an earlier _token stays.
    if (kept) _token = kept;
    Later([onDone, kept] {
        if (kept)
            onDone(kept, {});
        else
            onDone(std::nullopt, {kErrNoKeptLogin, "no kept login"});
    });
}

void AccountSdk::Login(TokenDone onDone) {
    Error err;
    if (!Ready(err)) {
        Later([onDone, err] { onDone(std::nullopt, err); });
        return;
    }
    LoginScreen::Show([this, onDone](LoginScreen::Choice choice) {
        // The callback receives only the choice, so the screen is looked up by its object name; if
        // it is gone, the login goes on without it.
        engine::GameObject* go = engine::GameObject::FindByPath(LoginScreen::kObjectName);
        engine::Ref<LoginScreen> screen = go ? go->GetComponent<LoginScreen>() : engine::Ref<LoginScreen>();
        if (choice == LoginScreen::Choice::Cancel) {
            if (screen) screen->Close();
            Later([onDone] { onDone(std::nullopt, {kErrCancelled, "login cancelled"}); });
            return;
        }
        if (screen) screen->SetBusy("正在登录...");
        // The key needs no escaping here, since Ready passes only when Initialize accepted its
        // characters.
        const std::string url = _serviceUrl + "Account/Guest?clientKey=" + _clientKey;
        Request("Account/Guest", url, {}, [this, onDone, screen](engine::WebRequest& web) {
            if (screen) screen->Close();
            if (!web.succeeded()) {
                onDone(std::nullopt, {kErrService, "guest login failed: " + FailureText(web)});
                return;
            }
            std::string why;
            std::optional<AccessToken> token = AccessToken::FromJson(web.text(), why);
            if (!token) {
                onDone(std::nullopt, {kErrBadReply, "guest login reply: " + why});
                return;
            }
            // Stored before onDone runs, so the callback can call FetchProfile straight away.
            _token = token;
            // A login that cannot be kept still counts for this run.
            TokenStore(_folder, _clientKey).Save(*token);
            onDone(token, {});
        });
    });
}

void AccountSdk::FetchProfile(ProfileDone onDone) {
    Error err;
    // A missing set-up takes precedence over a missing login; the token is read further down only
    // once both checks have passed.
    if (Ready(err) && !_token) err = {kErrNotLoggedIn, "not logged in"};
    if (err.code != 0) {
        Later([onDone, err] { onDone(std::nullopt, err); });
        return;
    }
    const std::string url = _serviceUrl + "Account/Profile";
    Request("Account/Profile", url, {"Authorization: Bearer " + _token->accessToken},
            [this, onDone](engine::WebRequest& web) {
                if (web.responseCode() == 401) {
                    // The service no longer knows this token: the next start logs in afresh.
                    engine::Log::Error("account: the service refused the kept login; it is dropped");
                    // Control then goes on: a 401 is not a success either, so onDone still gets
                    // kErrService below.
                    Logout();
                }
                if (!web.succeeded()) {
                    onDone(std::nullopt, {kErrService, "profile: " + FailureText(web)});
                    return;
                }
                std::string why;
                std::optional<Profile> profile = Profile::FromJson(web.text(), why);
                if (!profile) {
                    onDone(std::nullopt, {kErrBadReply, "profile reply: " + why});
                    return;
                }
                onDone(profile, {});
            });
}

void AccountSdk::Logout() {
    _token.reset();
    // The token in memory goes in any case, but the store is touched only with a client key that
    // Initialize accepted.
    if (_initialized) TokenStore(_folder, _clientKey).Clear();
}

} // namespace account
