/*
 * Brings asset names into one comparable form and splits or checks them as plain text, without
 * touching the file system. Lookups rest on Normalize, which uses Lower.
 */
#include "engine/bundle/AssetPath.h"

namespace engine {

std::string AssetPath::Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AssetPath::Normalize(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    std::string out = Lower(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    // Repeats because removing one prefix can expose another: ".//./a" becomes "/./a", "./a" and
    // then "a". Backslashes must be converted before this, and a trailing "/" stays.
    while (true) {
        if (out.rfind("./", 0) == 0)
            out.erase(0, 2);
        else if (!out.empty() && out.front() == '/')
            out.erase(0, 1);
        else
            break;
    }
    return out;
}

std::string_view AssetPath::Extension(std::string_view name) {
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // A dot in a folder name does not count: "a.b/c" has no extension.
    if (slash != std::string_view::npos && dot < slash) return {};
    return name.substr(dot + 1);
}

bool AssetPath::IsSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        // Only whole components are compared, so "a/..b" passes while "a/../b" and "a//b" do not.
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

} // namespace engine
