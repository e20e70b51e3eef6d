/*
 * Vets JSON text and the numbers read from it. Parse runs Depth over the raw text first and builds
 * a document only if the nesting is acceptable; FloatOrThrow wraps ToFloat for callers that want
 * an exception.
 */
#include "engine/core/Json.h"

#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {

int Json::Depth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. Brackets inside strings
            // don't count: {"a":[1,"]"]} has depth 2.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit) return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

nlohmann::json Json::Parse(std::string_view text, const std::string& source) {
    // Depth stops at limit + 1, so 512 levels pass and 513 are refused.
    if (Depth(text) > kMaxDepth) {
        Log::Error(source + ": nested deeper than " + std::to_string(kMaxDepth) + " levels, refused");
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    nlohmann::json data = nlohmann::json::parse(text, nullptr, false);
    if (data.is_discarded()) Log::Error(source + ": not valid JSON");
    return data;
}

std::optional<float> Json::ToFloat(const nlohmann::json& j) {
    if (!j.is_number()) return std::nullopt;
    double d = j.get<double>();
    // Tested before the cast because converting an out-of-range double to float is undefined; 1e39
    // gives nullopt.
    if (!std::isfinite(d) || std::abs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(d);
}

float Json::FloatOrThrow(const nlohmann::json& j) {
    if (auto f = ToFloat(j)) return *f;
    throw std::invalid_argument(j.is_number() ? "number " + j.dump() + " does not fit a float"
                                              : "not a number");
}

} // namespace engine
