/*
 * Screens a client's JSON text in one pass over its characters before the parser builds anything
 * from it, so nesting is bounded first and syntax is judged second.
 */
#include "server/lib/JsonText.h"

namespace gamesvr {

bool JsonText::DepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped: in "a\"[" the inner quote does not end
            // the string, so the bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > maxDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

std::optional<nlohmann::json> JsonText::ParseObject(std::string_view text, int maxDepth) {
    if (!DepthWithin(text, maxDepth)) return std::nullopt;
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

} // namespace gamesvr
