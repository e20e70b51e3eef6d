#pragma once
#include <string>
#include <string_view>

#include "src/libCommon/ObjectArray.h"

namespace libCommon {

// Composite formatting of the "{0}" kind, as the game's message and time texts are written:
// items are {index[,alignment][:format]}, "{{" and "}}" are literal braces. Output follows the
// invariant culture ("." decimal point, English month names).
//
// Argument types: bool ("True"/"False"), char, every built-in integer, float and double, text
// (std::string, std::string_view, const char*), DateTime, engine::Vec2/Vec3 ("(1.0, 2.0)"), and
// an empty std::any (empty text).
// Numbers take the standard formats D, X, F, N, P, E, G, R (each with an optional precision) and
// custom patterns of 0 # . , % with literal text; rounding is half away from zero, on 15
// significant digits for double and 7 for float. Date-times take the standard one-letter formats
// (d D f F g G M s t T u Y o) and custom patterns (yyyy MM dd HH hh mm ss fff tt ddd MMM zzz …).
class CompositeFormat {
public:
    // On success fills `out` and returns true. Returns false, with the reason in `error`, when the
    // format is malformed, names an argument that is not there, or asks an argument for a format
    // it does not have.
    static bool TryFormat(std::string_view format, const ObjectArray& args, std::string& out,
                          std::string& error);

    // The formatted text; when TryFormat fails, logs the reason (engine log, error level) and
    // returns the format text unchanged.
    static std::string Format(std::string_view format, const ObjectArray& args);
};

} // namespace libCommon
