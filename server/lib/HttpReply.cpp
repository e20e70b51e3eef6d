#include "server/lib/HttpReply.h"

#include <nlohmann/json.hpp>

namespace gamesvr {

void HttpReply::Text(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "text/plain; charset=utf-8");
}

void HttpReply::Json(httplib::Response& res, const nlohmann::json& body) {
    res.status = 200;
    // replace, not throw: a stored text is checked on the way in, but a reply must never fail
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    "application/json; charset=utf-8");
}

void HttpReply::SetCookie(httplib::Response& res, const std::string& name, const std::string& value,
                          const std::string& attributes) {
    res.set_header("Set-Cookie", name + "=" + value + "; " + attributes);
}

} // namespace gamesvr
