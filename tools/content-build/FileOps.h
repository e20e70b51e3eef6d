#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// File steps of the build. Every write goes to a temporary file beside the target and is renamed
// into place, and a target whose bytes would not change is left alone (its time too), so
// readers never see half a file and unchanged outputs do not look new.
class FileOps {
public:
    static bool ReadFile(const std::filesystem::path& file, std::vector<unsigned char>& out,
                         std::string& error);
    static bool SameBytes(const std::filesystem::path& a, const std::filesystem::path& b);
    // Writes `bytes` to `file` unless it already holds exactly them.
    static bool WriteIfChanged(const std::filesystem::path& file, const std::string& bytes,
                               std::string& error);
    // Copies `from` to `to` unless `to` already holds the same bytes.
    static bool CopyIfChanged(const std::filesystem::path& from, const std::filesystem::path& to,
                              std::string& error);
    // Moves the finished `tmp` onto `file`, or drops it when `file` already has the same bytes.
    static bool ReplaceIfChanged(const std::filesystem::path& tmp, const std::filesystem::path& file,
                                 std::string& error);
    // Deletes every regular file below `dir` whose path relative to `dir` is not in `keep`, then
    // the folders left empty. Returns the number of files deleted.
    static int RemoveOthers(const std::filesystem::path& dir, const std::set<std::string>& keep);
};
