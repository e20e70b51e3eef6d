#pragma once
#include <optional>
#include <string>

#include "sdk/account/AccountTypes.h"

namespace account {

// The kept login: one file per client key in the folder given, readable by the owner only
// (mode 0600), replaced atomically. The token is never logged.
class TokenStore {
public:
    // Client keys name files: 1 to 128 of A–Z a–z 0–9 . _ - (and not starting with ".").
    static bool IsUsableClientKey(const std::string& clientKey);

    TokenStore(std::string folder, std::string clientKey);

    const std::string& path() const { return path_; }
    // The kept token; none when there is no file or it does not hold a token (logged, file removed).
    std::optional<AccessToken> Load() const;
    // False (logged) when the file cannot be written; a file there before stays as it was.
    bool Save(const AccessToken& token) const;
    void Clear() const;

private:
    std::string folder_;
    std::string path_;
};

} // namespace account
