#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

// Builds a bundle (a zip archive) from asset names and their bytes. Names are stored in lower
// case, in the order added; pictures and Ogg sounds are stored as they are (already compressed),
// everything else deflated. Every entry carries the same fixed time stamp, so the same assets
// give the same bytes on the same machine (bundle digests stay stable between content builds).
class BundleWriter {
public:
    // Adds an asset. Returns false, with an error logged, for an unsafe name (see
    // AssetPath::IsSafeEntryName), a name already added (letter case ignored) or an asset larger
    // than Bundle::kMaxAssetBytes.
    bool Add(std::string_view name, std::vector<std::uint8_t> bytes);
    bool AddText(std::string_view name, std::string_view text);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // The archive as bytes. Returns false, with an error logged and `out` emptied, on failure.
    // A writer with no assets gives a valid empty archive.
    bool Write(std::vector<std::uint8_t>& out) const;
    // Writes the archive to a file through a temporary file and a rename, so readers never see
    // a half-written bundle; creates missing parent folders. Returns false (logged) on failure.
    bool WriteFile(const std::string& path) const;

private:
    struct Entry {
        std::string name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Entry> entries_;
    std::unordered_set<std::string> names_;
};

} // namespace engine
