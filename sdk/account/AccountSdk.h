#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "sdk/account/AccountTypes.h"

namespace engine {
class GameObject;
class WebRequest;
} // namespace engine

namespace account {

// The account layer the game logs in with. It speaks to the account service (served by the game
// server) over HTTP:
//   GET {service}Account/Guest?clientKey=K            → a new guest account's token
//   GET {service}Account/Profile  (Authorization: Bearer <token>) → the player's profile
// and keeps the last login in the data folder (see TokenStore), so a later run needs no login
// screen.
//
// Every completion runs on the main thread, at the earliest in the frame after the call, from a
// routine of the layer's own persistent object. One process-wide instance (Get()).
class AccountSdk {
public:
    using TokenDone = std::function<void(std::optional<AccessToken>, Error)>;
    using ProfileDone = std::function<void(std::optional<Profile>, Error)>;

    static AccountSdk& Get();

    // Must come first. serviceUrl is the service's base URL ending in "/"; the kept login lives
    // in `folder` (empty: "<data folder>/account"). Returns at once; an unusable client key is
    // logged and every later call fails with kErrNotInitialized.
    void Initialize(const std::string& clientKey, const std::string& serviceUrl,
                    const std::string& folder = "");

    // The kept login, if there is one that has not expired.
    void GetAccessToken(TokenDone onDone);
    // Shows the login screen; "游客登录" makes a guest account and keeps its token, "取消" fails
    // with kErrCancelled.
    void Login(TokenDone onDone);
    // The profile of the logged-in player; none (with the error) when not logged in or when the
    // service cannot say. A token the service no longer knows is dropped from the kept login.
    void FetchProfile(ProfileDone onDone);
    // Forgets the kept login.
    void Logout();

    // The token of the last successful GetAccessToken or Login; none before.
    const std::optional<AccessToken>& token() const { return _token; }

private:
    AccountSdk() = default;
    bool Ready(Error& err) const;
    engine::GameObject* Host();
    // GET url (with headers) and hand the request to onDone on the main thread.
    void Request(const std::string& path, const std::string& url, std::vector<std::string> headers,
                 std::function<void(engine::WebRequest&)> onDone);
    // Runs `fn` on the main thread in the next frame.
    void Later(std::function<void()> fn);

    std::string _clientKey;
    std::string _serviceUrl;
    std::string _folder;
    bool _initialized = false;
    std::optional<AccessToken> _token;
    engine::Ref<engine::GameObject> _host;
};

} // namespace account
