#pragma once
// The few reply shapes gamesvr sends.
#include <string>

#include <httplib.h>
#include <nlohmann/json_fwd.hpp>

namespace gamesvr {

class HttpReply {
public:
    static void Text(httplib::Response& res, int status, const std::string& body);
    static void Json(httplib::Response& res, const nlohmann::json& body);
    // Values go in as they are: callers pass only names and random hex.
    static void SetCookie(httplib::Response& res, const std::string& name, const std::string& value,
                          const std::string& attributes);
};

} // namespace gamesvr
