#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Plain file and folder operations on local paths. Never throws; every failure is logged through
// Log::Error with the path and the system's reason, and the function returns what its comment says.
// Texts are bytes as stored (UTF-8 by convention); nothing is translated.
class FileIO {
public:
    // True when path names a regular file (or a link to one); false for folders and on any error.
    static bool Exists(const std::string& path);
    // True when path names a folder; false otherwise.
    static bool DirectoryExists(const std::string& path);
    // Size of the file in bytes; nullopt when it is not a readable regular file (logged).
    static std::optional<uint64_t> Size(const std::string& path);

    // Removes a file. True when no file is left at path (a missing file counts as done); false
    // when the path is a folder or the removal failed (logged).
    static bool Delete(const std::string& path);
    // Creates the folder and any missing parents. True when the folder exists afterwards; false
    // when a parent is a file or creation failed (logged).
    static bool CreateDirectory(const std::string& path);
    // Removes a folder with everything in it. True when nothing is left at path (missing counts as
    // done); false when path is a file or something could not be removed (logged).
    static bool DeleteDirectory(const std::string& path);

    // Replace the whole file atomically: the bytes go to a temporary file in the same folder,
    // which is flushed to disk and renamed over path, so a reader sees the old or the new
    // content, never a part. The folder must exist. False on failure (logged; the old file, if
    // any, is left unchanged and no temporary file is left behind).
    static bool WriteAllBytes(const std::string& path, std::span<const uint8_t> bytes);
    static bool WriteAllText(const std::string& path, std::string_view text);
    // Adds text at the end of the file, creating it when missing. Not atomic. False on failure
    // (logged).
    static bool AppendAllText(const std::string& path, std::string_view text);

    // The whole file; nullopt when it is missing, not a regular file or unreadable (logged).
    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::string& path);
    static std::optional<std::string> ReadAllText(const std::string& path);

    // Full paths of the regular files in folder (with recursive, also below it), sorted by path.
    // Empty when the folder is missing or unreadable (logged).
    static std::vector<std::string> ListFiles(const std::string& folder, bool recursive = false);
    // Full paths of the folders directly in folder, sorted. Empty on failure (logged).
    static std::vector<std::string> ListDirectories(const std::string& folder);
};

} // namespace engine
