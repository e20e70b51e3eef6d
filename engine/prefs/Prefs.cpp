/*
 * Keeps typed values in one process-wide map and mirrors it to a JSON file. Public functions take
 * the state's mutex; reads and edits then load the file if that has not happened yet and work on
 * the map alone. Edits raise flags, by which the save functions decide whether a write is needed.
 * Helpers whose names end in Locked expect the mutex to be held, and as it is not recursive, code
 * holding it must not call back into a public function.
 */
#include "engine/prefs/Prefs.h"

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <variant>

namespace engine {
namespace {
using json = nlohmann::json;

constexpr const char* kFormat = "ballpuzzle-prefs";
constexpr int kVersion = 1;

using Value = std::variant<int, float, std::string>;

struct PrefsState {
    std::mutex mutex;
    std::string folder; // "" = Paths::DataFolder() when first loaded
    std::string path;   // file in use once loaded
    bool loaded = false;
    bool dirty = false;   // memory differs from the file
    bool changed = false; // set or deleted since the last save attempt
    // Set when the path is a folder or the file cannot be read or parsed; it makes a save write
    // even though no value changed.
    bool damagedOnDisk = false;
    std::map<std::string, Value> values;
};

PrefsState& State() {
    static PrefsState state;
    return state;
}

std::string PathFor(const std::string& folder) {
    std::string base = folder.empty() ? Paths::DataFolder() : folder;
    return (std::filesystem::path(base) / Prefs::kFileName).string();
}

// Reads the three typed sections into out; returns the reason when the document is not ours.
std::string Parse(const json& doc, std::map<std::string, Value>& out) {
    if (!doc.is_object()) return "not a JSON object";
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != kFormat) return "not a preferences file";
    auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || *version != kVersion) {
        return "unknown version";
    }
    // A section that is absent counts as empty. Keys are unique inside a JSON object, so the
    // duplicate test catches a key found in two sections, such as "lives" under both int and
    // float, where the map could keep only one.
    auto section = [&](const char* name, auto&& take) -> std::string {
        auto it = doc.find(name);
        if (it == doc.end()) return "";
        if (!it->is_object()) return std::string("'") + name + "' is not an object";
        for (auto& [key, v] : it->items()) {
            if (out.count(key) != 0) return "key '" + key + "' appears twice";
            if (!take(key, v)) return "key '" + key + "' in '" + name + "' has a wrong value";
        }
        return "";
    };
    std::string why = section("int", [&](const std::string& key, const json& v) {
        if (!v.is_number_integer()) return false;
        // Unsigned and 64-bit numbers beyond int's range count as the wrong type.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())) {
            return false;
        }
        // Without the unsigned test above, 18446744073709551615 would become -1 here and pass as
        // an int.
        int64_t n = v.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
        out[key] = static_cast<int>(n);
        return true;
    });
    if (why.empty()) {
        why = section("float", [&](const std::string& key, const json& v) {
            if (!v.is_number()) return false;
            double d = v.get<double>();
            // A double such as 1e39 has no float to go to, and casting it would be undefined, so
            // it is refused first.
            if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
            out[key] = static_cast<float>(d);
            return true;
        });
    }
    if (why.empty()) {
        why = section("string", [&](const std::string& key, const json& v) {
            if (!v.is_string()) return false;
            out[key] = v.get<std::string>();
            return true;
        });
    }
    return why;
}

void LoadLocked(PrefsState& s) {
    if (s.loaded) return;
    // Set before reading, so a failed load is not repeated, and its error not logged again, on
    // each later access.
    s.loaded = true;
    s.dirty = false;
    s.damagedOnDisk = false;
    s.values.clear();
    s.path = PathFor(s.folder);
    if (!FileIO::Exists(s.path)) {
        if (FileIO::DirectoryExists(s.path)) {
            Log::Error("Prefs: '" + s.path + "' is a folder; using defaults");
            s.damagedOnDisk = true;
        }
        return;
    }
    auto text = FileIO::ReadAllText(s.path); // logs its own error
    if (!text) {
        s.damagedOnDisk = true;
        return;
    }
    json doc = json::parse(*text, nullptr, false);
    // Parse fills its map as it goes, even when it fails later; a separate map keeps a half-read
    // file out of s.values.
    std::map<std::string, Value> values;
    std::string why = doc.is_discarded() ? "not valid JSON" : Parse(doc, values);
    if (!why.empty()) {
        Log::Error("Prefs: ignoring '" + s.path + "' (" + why + "); using defaults, replaced on save");
        s.damagedOnDisk = true;
        return;
    }
    s.values = std::move(values);
}

bool SaveLocked(PrefsState& s) {
    // Every edit loads first, so a state not yet loaded has nothing to write.
    if (!s.loaded || (!s.dirty && !s.damagedOnDisk)) return true;
    json ints = json::object(), floats = json::object(), strings = json::object();
    for (const auto& [key, value] : s.values) {
        if (auto* i = std::get_if<int>(&value))
            ints[key] = *i;
        else if (auto* f = std::get_if<float>(&value))
            floats[key] = static_cast<double>(*f);
        else
            strings[key] = std::get<std::string>(value);
    }
    json doc = {
        {"format", kFormat}, {"version", kVersion}, {"int", ints}, {"float", floats}, {"string", strings}};
    // The default handler would throw on a string that is not UTF-8.
    std::string text = doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string folder = std::filesystem::path(s.path).parent_path().string();
    if (!folder.empty() && !FileIO::CreateDirectory(folder)) return false;
    if (FileIO::DirectoryExists(s.path)) {
        Log::Error("Prefs: cannot save, '" + s.path + "' is a folder");
        return false;
    }
    if (!FileIO::WriteAllText(s.path, text)) return false;
    // Reached only after a successful write; the failures above leave both flags as they were, so
    // Save can try again.
    s.dirty = false;
    s.damagedOnDisk = false;
    return true;
}

template <typename T> T GetTyped(const std::string& key, T defaultValue) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    auto it = s.values.find(key);
    if (it == s.values.end()) return defaultValue;
    // Types are not converted: after SetInt("n", 3), GetFloat("n", 1.5f) gives 1.5.
    if (auto* v = std::get_if<T>(&it->second)) return *v;
    return defaultValue;
}

void SetValue(const std::string& key, Value value) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    s.values[key] = std::move(value);
    // Raised even when the new value equals the old one, so that also leads to a write.
    s.dirty = true;
    s.changed = true;
}
} // namespace

bool Prefs::HasKey(const std::string& key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    return s.values.count(key) != 0;
}

int Prefs::GetInt(const std::string& key, int defaultValue) {
    return GetTyped<int>(key, defaultValue);
}

float Prefs::GetFloat(const std::string& key, float defaultValue) {
    return GetTyped<float>(key, defaultValue);
}

std::string Prefs::GetString(const std::string& key, const std::string& defaultValue) {
    return GetTyped<std::string>(key, defaultValue);
}

void Prefs::SetInt(const std::string& key, int value) {
    SetValue(key, value);
}

void Prefs::SetFloat(const std::string& key, float value) {
    // JSON has no NaN: the library would write null, and Parse would then reject the whole file at
    // the next load.
    if (!std::isfinite(value)) {
        Log::Error("Prefs: SetFloat('" + key + "') with a value that is not finite; ignored");
        return;
    }
    SetValue(key, value);
}

void Prefs::SetString(const std::string& key, const std::string& value) {
    SetValue(key, value);
}

void Prefs::DeleteKey(const std::string& key) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    // Deleting a missing key raises no flag, so no write follows.
    if (s.values.erase(key) != 0) s.dirty = s.changed = true;
}

void Prefs::DeleteAll() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    LoadLocked(s);
    if (!s.values.empty()) s.dirty = s.changed = true;
    s.values.clear();
}

bool Prefs::Save() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Cleared whatever the outcome: after a failure dirty stays set, but SaveChanges waits for
    // another change.
    s.changed = false;
    return SaveLocked(s);
}

bool Prefs::SaveChanges() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Nothing new to write: false here means an earlier write failed or the file was found
    // damaged.
    if (!s.changed) return !s.loaded || (!s.dirty && !s.damagedOnDisk);
    // A failed write is not repeated every frame: the next change (or Save) tries again.
    s.changed = false;
    return SaveLocked(s);
}

void Prefs::SetFolder(const std::string& folder) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Has to come before the reset below, while path still names the old file. A damaged old file
    // with no edits is left alone.
    if (s.loaded && s.dirty) SaveLocked(s);
    s.folder = folder;
    s.loaded = false;
    s.dirty = false;
    s.changed = false;
    s.damagedOnDisk = false;
    s.values.clear();
    s.path.clear();
}

std::string Prefs::FilePath() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.loaded ? s.path : PathFor(s.folder);
}

} // namespace engine
