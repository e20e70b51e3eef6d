#pragma once
// Cookies a request carries.
#include <optional>
#include <string>

#include <httplib.h>

namespace gamesvr {

class Cookies {
public:
    // The value of the named cookie in any Cookie header; the first one wins.
    static std::optional<std::string> Find(const httplib::Request& req, const std::string& name);
};

} // namespace gamesvr
