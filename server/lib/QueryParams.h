#pragma once
// The query of a request target, read strictly: %XX escapes decoded, '+' taken as itself (URL
// query rules, not HTML forms), a malformed escape or a repeated name makes the whole query bad.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace gamesvr {

class QueryParams {
public:
    static constexpr std::size_t kMaxQueryBytes = 16 * 1024;

    // The query of target (the text after the first '?'); nothing when malformed.
    static std::optional<QueryParams> FromTarget(std::string_view target);
    static std::optional<std::string> Decode(std::string_view text);

    bool Has(const std::string& name) const { return values_.count(name) != 0; }
    // The value, or nothing when absent or longer than maxBytes.
    std::optional<std::string> Text(const std::string& name, std::size_t maxBytes) const;
    // A decimal integer in [min, max] (an optional '-', digits only), or nothing.
    std::optional<std::int64_t> Int(const std::string& name, std::int64_t min, std::int64_t max) const;

private:
    std::map<std::string, std::string> values_;
};

// Valid UTF-8 without NUL or other C0 control characters except tab, CR and LF.
bool IsCleanText(std::string_view text);

} // namespace gamesvr
