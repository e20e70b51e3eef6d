/*
 * Builds request texts from a pattern and hides access tokens in URLs meant for logs. Both work in
 * one pass from left to right into a new string, so inserted values are not scanned again.
 */
#include "src/net/QueryText.h"

#include "engine/web/Url.h"

std::string QueryText::Format(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '{') {
            size_t close = pattern.find('}', i + 1);
            size_t index = 0;
            // Accepts one to three digits between the braces: "{0}" spans 2 and "{999}" spans 4,
            // while "{}" and "{1000}" are copied as text. This also keeps index small enough not
            // to overflow.
            bool digits = close != std::string_view::npos && close > i + 1 && close - i <= 4;
            for (size_t k = i + 1; digits && k < close; ++k) {
                if (pattern[k] < '0' || pattern[k] > '9')
                    digits = false;
                else
                    index = index * 10 + static_cast<size_t>(pattern[k] - '0');
            }
            if (digits && index < values.size()) {
                out += engine::Url::Escape(values[index]);
                i = close + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// "Start/Init?tk=abc&pf=x" becomes "Start/Init?tk=***&pf=x". Only a parameter that begins with
// "tk=" matches, so "xtk=abc" is left alone.
std::string QueryText::MaskToken(std::string_view url) {
    size_t query = url.find('?');
    if (query == std::string_view::npos) return std::string(url);
    size_t fragment = url.find('#', query);
    size_t end = fragment == std::string_view::npos ? url.size() : fragment;
    std::string out(url.substr(0, query + 1));
    size_t at = query + 1;
    // After the last parameter at becomes end + 1, which ends the loop; at equal to end is an
    // empty last parameter, as after a trailing "&".
    while (at <= end) {
        size_t amp = url.find('&', at);
        if (amp == std::string_view::npos || amp > end) amp = end;
        std::string_view param = url.substr(at, amp - at);
        if (param.substr(0, 3) == "tk=")
            out += "tk=***";
        else
            out += param;
        if (amp < end) out += '&';
        at = amp + 1;
    }
    out += url.substr(end);
    return out;
}
