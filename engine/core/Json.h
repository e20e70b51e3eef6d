#pragma once
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

// Reading JSON that comes from outside (files, bundles, servers): documents bounded in depth
// before they are built, and numbers converted only when they fit their field.
class Json {
public:
    // Deeper than any real template, scene or table; shallow enough that every recursive walk
    // over a document (builders, copies, dumps) stays far from the stack's end.
    static constexpr int kMaxDepth = 512;

    // The document, or a discarded value (is_discarded()) with an error naming `source` when the
    // text is not JSON or nests arrays and objects deeper than kMaxDepth.
    static nlohmann::json Parse(std::string_view text, const std::string& source);
    // The deepest nesting of arrays and objects in the text (0 for a scalar), counted without
    // parsing; stops counting once past `limit`.
    static int Depth(std::string_view text, int limit = kMaxDepth);

    // An integer value: a JSON integer, or a float without fraction, inside T's range; nullopt
    // for anything else (other types, fractions, infinities, values that do not fit).
    template <class T> static std::optional<T> ToInt(const nlohmann::json& j) {
        static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
        using L = std::numeric_limits<T>;
        if (j.is_number_unsigned()) {
            auto v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(L::max())) return std::nullopt;
            return static_cast<T>(v);
        }
        if (j.is_number_integer()) {
            auto v = j.get<int64_t>();
            if (v < 0 ? (!L::is_signed || v < static_cast<int64_t>(L::min()))
                      : static_cast<uint64_t>(v) > static_cast<uint64_t>(L::max()))
                return std::nullopt;
            return static_cast<T>(v);
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // 2^digits is max + 1 exactly, also for 64-bit types whose max has no double.
            const double end = std::ldexp(1.0, L::digits);
            if (!std::isfinite(d) || d != std::trunc(d) || d >= end || d < (L::is_signed ? -end : 0.0))
                return std::nullopt;
            return static_cast<T>(d);
        }
        return std::nullopt;
    }

    // A float value: any JSON number within float's finite range; nullopt otherwise.
    static std::optional<float> ToFloat(const nlohmann::json& j);
    // A float value or an exception (for from_json functions, whose callers report it).
    static float FloatOrThrow(const nlohmann::json& j);
};

} // namespace engine
