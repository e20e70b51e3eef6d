/*
 * Reads and writes the "key:value|key:value" text of a record and the values inside it. Parse cuts
 * the text with Split and stores pairs through Set; ToString joins them again in stored order. The
 * value parsers write to out only after the whole text was accepted, so callers can preset a
 * default. Separators are not escaped, so a key or value must not contain "|" or ":".
 */
#include "src/level_records/ParamMap.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::vector<std::string> ParamMap::Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

ParamMap ParamMap::Parse(const std::string& text) {
    ParamMap map;
    if (text.empty()) return map;
    for (const std::string& item : Split(text, '|')) {
        auto kv = Split(item, ':');
        // "a:" is kept with an empty value, while "a" and "a:1:2" are dropped for having one and
        // three parts.
        if (kv.size() == 2) map.Set(kv[0], kv[1]);
    }
    return map;
}

std::string ParamMap::ToString() const {
    std::string out;
    for (const auto& [k, v] : items_) {
        // An item holds at least ":", so out is empty just before the first one.
        if (!out.empty()) out += "|";
        out += k + ":" + v;
    }
    return out;
}

const std::string* ParamMap::Find(const std::string& key) const {
    auto it = std::find_if(items_.begin(), items_.end(), [&](auto& kv) { return kv.first == key; });
    return it == items_.end() ? nullptr : &it->second;
}

bool ParamMap::Has(const std::string& key) const {
    return Find(key) != nullptr;
}

void ParamMap::Set(const std::string& key, const std::string& value) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](auto& kv) { return kv.first == key; });
    if (it == items_.end())
        items_.emplace_back(key, value);
    else
        it->second = value;
}

bool ParamMap::Remove(const std::string& key) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](auto& kv) { return kv.first == key; });
    if (it == items_.end()) return false;
    items_.erase(it);
    return true;
}

bool ParamMap::ParseInt(const std::string& text, int& out) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    out = value;
    return true;
}

bool ParamMap::ParseFloat(const std::string& text, float& out) {
    // from_chars is locale-independent, so "." is the decimal point everywhere.
    float value = 0;
    const char* begin = text.data();
    if (!text.empty() && text[0] == '+') ++begin;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // ptr must reach the end, so "1.5x" fails; from_chars also accepts "inf" and "nan", which
    // isfinite rejects.
    if (ec != std::errc() || ptr != end || begin == end || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParamMap::ParseVec2(const std::string& text, engine::Vec2& out) {
    auto parts = Split(text, ',');
    engine::Vec2 v{0, 0};
    // A lone number is accepted with y as 0: "5" gives (5, 0), but "5," fails on its empty second
    // part.
    if (parts.empty() || parts.size() > 2 || !ParseFloat(parts[0], v.x)) return false;
    if (parts.size() == 2 && !ParseFloat(parts[1], v.y)) return false;
    out = v;
    return true;
}

std::string ParamMap::FormatFloat(float value) {
    char buf[32];
    // Seven significant digits hide float noise: 0.1f gives "0.1", and 12345678 gives
    // "1.234568e+07", which ParseFloat reads back.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    return ec == std::errc() ? std::string(buf, ptr) : "0";
}

std::string ParamMap::FormatVec2(const engine::Vec2& value) {
    return FormatFloat(value.x) + "," + FormatFloat(value.y);
}
