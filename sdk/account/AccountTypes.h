#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace account {

// Error codes of the account layer (the game answers 80002 with a prompt to log in).
enum : int {
    kErrNotInitialized = 80001, // Initialize was not called, or with an unusable client key
    kErrCancelled = 80002,      // the player backed out of the login screen
    kErrService = 80003,        // the account service could not be reached or refused the request
    kErrBadReply = 80004,       // the account service answered with something that is not a token
    kErrNoKeptLogin = 80005,    // no login kept from an earlier run (not an error to the game)
    kErrNotLoggedIn = 80006,    // a profile asked for before any login
};

struct Error {
    int code = 0;
    std::string message;
};

// The access token as the account service issues it: {"accessToken","openID","expiresAt"}.
// Its JSON form is exactly that object, which the game sends on unchanged.
struct AccessToken {
    std::string accessToken; // 64 hex digits
    std::string openID;
    int64_t expiresAt = 0; // unix seconds

    std::string ToJson() const;
    // Null (with `why`) when the text is not such an object or a field is out of shape.
    static std::optional<AccessToken> FromJson(const std::string& text, std::string& why);
};

// The player's profile: {"openID","nickName","avatar"}.
struct Profile {
    std::string openID;
    std::string nickName;
    std::string avatar;

    std::string ToJson() const;
    static std::optional<Profile> FromJson(const std::string& text, std::string& why);
};

} // namespace account
