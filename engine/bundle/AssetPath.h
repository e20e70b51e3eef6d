#pragma once
#include <string>
#include <string_view>

namespace engine {

// Helpers for the names of assets inside a bundle: "/"-separated, compared without regard to
// ASCII letter case (other bytes, such as UTF-8 Chinese, compare exactly).
class AssetPath {
public:
    // ASCII lower case.
    static std::string Lower(std::string_view text);
    // Lower case, "\" turned into "/", surrounding spaces and leading "./" or "/" removed.
    // Used on names that callers look up, so "Image\\Bg" and "/image/bg" find the same asset.
    static std::string Normalize(std::string_view name);
    // The text after the last "." of the last path component, without the dot; "" when none.
    static std::string_view Extension(std::string_view name);
    // True for a name that is safe to store in an archive: not empty, relative, no empty,
    // "." or ".." components, no trailing "/", no "\\" or ":", no control characters.
    static bool IsSafeEntryName(std::string_view name);
};

} // namespace engine
