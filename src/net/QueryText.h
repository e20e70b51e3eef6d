#pragma once
#include <string>
#include <string_view>
#include <vector>

// Request texts of the game server: "Start/AddChPass?userID={0}&chID={1}&passInfo={2}" with its
// values put in.
class QueryText {
public:
    // Replaces {0}, {1}, … in `pattern` by the values, each percent-encoded as UTF-8 so that a value
    // holding "&", "=", "#", "+" or "%" arrives as it was. A placeholder without a value stays as
    // written.
    static std::string Format(std::string_view pattern, const std::vector<std::string>& values);

    // `url` with the value of every "tk" query parameter replaced by "***", so that no access
    // token reaches a log.
    static std::string MaskToken(std::string_view url);
};
