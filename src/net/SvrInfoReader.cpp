/*
 * Reads single fields of a JSON object into a record, leaving a field untouched when its key is
 * absent or its value unsuitable. Reading goes on after a failure.
 */
#include "src/net/SvrInfoReader.h"

#include <limits>

// An explicit JSON null counts as a missing key, as does any key when the reply is not an object.
const nlohmann::json* SvrInfoReader::Find(const char* key) {
    if (!reply_.is_object()) return nullptr;
    auto it = reply_.find(key);
    return it == reply_.end() || it->is_null() ? nullptr : &*it;
}

void SvrInfoReader::Fail(const char* key, const std::string& what) {
    if (why_.empty()) why_ = std::string(key) + " " + what;
}

void SvrInfoReader::Int32(const char* key, int32_t& field) {
    // Starts from the current value, so a missing or mistyped key passes the range check and
    // writes the same value back.
    int64_t wide = field;
    Int64(key, wide);
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        Fail(key, "is out of the 32-bit range");
        return;
    }
    field = static_cast<int32_t>(wide);
}

void SvrInfoReader::Int64(const char* key, int64_t& field) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (v->is_number_integer()) {
        // The library stores large positive numbers as unsigned; 9223372036854775808 would turn
        // negative in the conversion below.
        if (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
            Fail(key, "is out of the 64-bit range");
            return;
        }
        field = v->get<int64_t>();
        return;
    }
    Fail(key, "is not an integer");
}

void SvrInfoReader::Text(const char* key, std::string& field) {
    const nlohmann::json* v = Find(key);
    if (!v) return;
    if (!v->is_string()) {
        Fail(key, "is not a text");
        return;
    }
    field = v->get<std::string>();
}
