/*
 * Converts access tokens and profiles to JSON text and back. Both readers take the same path:
 * ParseObject limits and parses the text, ReadString pulls out each text field, and the first
 * failure fills `why` and ends the read with no value. A half-filled struct therefore does not
 * reach the caller.
 */
#include "sdk/account/AccountTypes.h"

#include <nlohmann/json.hpp>

namespace account {
namespace {
constexpr size_t kMaxText = 1024; // any field longer than this is not from our service

bool ReadString(const nlohmann::json& j, const char* key, std::string& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) {
        why = std::string("no text field ") + key;
        return false;
    }
    // `out` is already overwritten when the length check fails, so its content counts only when
    // the result is true.
    out = it->get<std::string>();
    if (out.size() > kMaxText) {
        why = std::string("field ") + key + " too long";
        return false;
    }
    return true;
}

std::optional<nlohmann::json> ParseObject(const std::string& text, std::string& why) {
    // The limit is 16 * 1024 = 16384 bytes, tested first so that an oversized text is not parsed
    // at all.
    if (text.size() > 16 * kMaxText) {
        why = "reply too long";
        return std::nullopt;
    }
    // With exceptions switched off, malformed text yields a discarded value instead of a throw;
    // the next test relies on that.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return std::nullopt;
    }
    return j;
}

bool IsHex64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}
} // namespace

std::string AccessToken::ToJson() const {
    // ordered_json writes keys in insertion order, where plain json would sort them and put
    // expiresAt before openID.
    nlohmann::ordered_json j;
    j["accessToken"] = accessToken;
    j["openID"] = openID;
    j["expiresAt"] = expiresAt;
    return j.dump();
}

std::optional<AccessToken> AccessToken::FromJson(const std::string& text, std::string& why) {
    auto j = ParseObject(text, why);
    if (!j) return std::nullopt;
    AccessToken t;
    if (!ReadString(*j, "accessToken", t.accessToken, why) || !ReadString(*j, "openID", t.openID, why))
        return std::nullopt;
    if (!IsHex64(t.accessToken)) {
        why = "accessToken is not 64 hex digits";
        return std::nullopt;
    }
    auto it = j->find("expiresAt");
    // A fraction such as 1.5 or a quoted number such as "17" is refused here, not converted.
    if (it == j->end() || !it->is_number_integer()) {
        why = "no integer expiresAt";
        return std::nullopt;
    }
    t.expiresAt = it->get<int64_t>();
    return t;
}

std::string Profile::ToJson() const {
    nlohmann::ordered_json j;
    j["openID"] = openID;
    j["nickName"] = nickName;
    j["avatar"] = avatar;
    return j.dump();
}

std::optional<Profile> Profile::FromJson(const std::string& text, std::string& why) {
    auto j = ParseObject(text, why);
    if (!j) return std::nullopt;
    Profile p;
    if (!ReadString(*j, "openID", p.openID, why) || !ReadString(*j, "nickName", p.nickName, why))
        return std::nullopt;
    // A missing avatar leaves the field empty, but one that is present and not text, null
    // included, fails the whole profile.
    if (j->contains("avatar") && !ReadString(*j, "avatar", p.avatar, why)) return std::nullopt;
    return p;
}

} // namespace account
