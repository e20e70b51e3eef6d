#pragma once
// JSON texts that come from clients: bounded nesting, never an exception.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace gamesvr {

class JsonText {
public:
    static constexpr int kMaxDepth = 16;
    // The object text holds, or nothing when it is not a JSON object or nests deeper than maxDepth.
    static std::optional<nlohmann::json> ParseObject(std::string_view text, int maxDepth = kMaxDepth);
    static bool DepthWithin(std::string_view text, int maxDepth);
};

} // namespace gamesvr
