#pragma once
#include <string>

namespace engine {

// Persistent key-value preferences of ints, floats and strings, kept in one JSON file
// (kFileName) in the data folder. A key holds one type at a time: setting it with another type
// replaces it, and reading it as another type gives the default.
//
// The file is read on first use. A file that cannot be parsed, is not ours or holds a value of
// the wrong type is ignored as a whole: every key reads as its default, one error is logged, and
// the next Save() replaces the file. Saving writes a temporary file and renames it over the old
// one, so a crash leaves either the previous or the new preferences.
//
// Changes live in memory until Save() or SaveChanges(); a running engine calls SaveChanges() at
// the end of every frame (PrefsSystem), so a crash loses at most the current frame's changes.
// Every function is safe to call from any thread, and none throws.
class Prefs {
public:
    static constexpr const char* kFileName = "prefs.json";

    static bool HasKey(const std::string& key);

    // The stored value, or defaultValue when the key is missing or holds another type.
    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");

    static void SetInt(const std::string& key, int value);
    // NaN and infinities cannot be stored: logged, and the key is left as it was.
    static void SetFloat(const std::string& key, float value);
    // Bytes that are not UTF-8 are saved as U+FFFD.
    static void SetString(const std::string& key, const std::string& value);

    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes the file when anything changed since it was read or saved (or when the file on disk
    // was damaged), creating the folder when needed. True when the file on disk now holds the
    // current preferences; false when writing failed (logged; the values stay in memory).
    static bool Save();
    // Save() when something was set or deleted since the last save attempt; otherwise nothing is
    // written and the answer is whether the file holds the current preferences. A write that
    // fails is not repeated until the next change (or Save()).
    static bool SaveChanges();

    // Uses prefs.json in this folder from now on ("" = the data folder of Paths at the time of
    // first use). Unsaved changes are saved to the old file first; the new file is read lazily.
    static void SetFolder(const std::string& folder);
    // Full path of the file in use.
    static std::string FilePath();
};

} // namespace engine
