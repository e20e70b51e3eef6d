/*
 * Looks up one cookie by walking the Cookie headers in order and splitting each at its semicolons,
 * with spaces and tabs trimmed around names and values.
 */
#include "server/lib/Cookies.h"

#include <string_view>

namespace gamesvr {

namespace {
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}
} // namespace

std::optional<std::string> Cookies::Find(const httplib::Request& req, const std::string& name) {
    std::size_t count = req.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        std::string value = req.get_header_value("Cookie", i);
        std::string_view header = value;
        while (!header.empty()) {
            std::size_t semi = header.find(';');
            std::string_view pair = Trim(header.substr(0, semi));
            // After the last pair the rest becomes empty, which ends the loop.
            header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
            // Only the first equals sign separates name from value, so "a=b=c" gives "b=c" for a.
            // Pairs without one are skipped.
            std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            if (Trim(pair.substr(0, eq)) == name) return std::string(Trim(pair.substr(eq + 1)));
        }
    }
    return std::nullopt;
}

} // namespace gamesvr
