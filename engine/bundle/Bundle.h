#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/bundle/AssetType.h"
#include "engine/core/Object.h"

struct zip;

namespace engine {

// An open resource bundle: a zip archive whose entries are assets named by their content path
// in lower case ("assets/resfile/image/imgres/mainpage/mainbk.png"). A bundle is opened once
// and kept; the index of names is built at opening, so listing and finding never touch the
// archive. Reading may be called from a worker thread (libzip reads are serialised inside).
//
// Names are compared without regard to ASCII case, and "\" counts as "/".
class Bundle : public Object {
public:
    BP_TYPE_NAME("AssetBundle")

    // Largest asset a read accepts, in bytes; a larger entry is treated as damaged.
    static constexpr std::uint64_t kMaxAssetBytes = 256ull * 1024 * 1024;
    // Deflate cannot expand data by more than this; an entry that declares more is damaged.
    static constexpr std::uint64_t kMaxDeflateRatio = 1032;

    // Opens a bundle file. Returns nullptr, with an error logged, when the file is missing,
    // empty, not a zip archive or damaged (truncated, inconsistent directory).
    static std::shared_ptr<Bundle> OpenFile(const std::string& path);
    // Opens a bundle from bytes in memory (a download); the bundle keeps the bytes. `label`
    // names it in messages (usually its file name or URL). Returns nullptr as OpenFile does.
    static std::shared_ptr<Bundle> OpenMemory(std::vector<std::uint8_t> bytes, std::string label = "memory");

    ~Bundle() override;

    // The path or label the bundle was opened from.
    const std::string& source() const { return source_; }

    // Every asset name, lower case, in archive order (folders themselves are not listed).
    const std::vector<std::string>& AssetNames() const { return names_; }
    std::size_t assetCount() const { return names_.size(); }
    bool Contains(std::string_view fullName) const;

    // Reads the asset with this full name into `out`. Returns false, with an error logged and
    // `out` emptied, when there is no such asset, its data is damaged, its declared sizes do not
    // fit the file (nothing is allocated for them), or memory runs out for it.
    bool Read(std::string_view fullName, std::vector<std::uint8_t>& out) const;
    bool ReadText(std::string_view fullName, std::string& out) const;

    // The full name of the asset that `name` (a resource name such as "imgres/mainPage/mainbk"
    // or just "mainbk") means for this type: the asset whose name ends with "/" + name + "." +
    // ext (or is exactly name + "." + ext), ext being one of the type's extensions; for Any, any
    // extension. When several match, the shortest name wins (ties: archive order) and a warning
    // is logged. Returns "" when nothing matches.
    std::string Find(std::string_view name, AssetType type) const;
    // Every match of Find, shortest first.
    std::vector<std::string> FindAll(std::string_view name, AssetType type) const;
    // Find, then Read. False when nothing matches (nothing logged) or the read fails (logged).
    bool ReadByName(std::string_view name, AssetType type, std::vector<std::uint8_t>& out) const;

    // The assets below a folder, in archive order: names that start with folder + "/" or contain
    // "/" + folder + "/" (so "multiple/bao1" lists ".../multiple/bao1/1.png" but not
    // ".../multiple/bao10/1.png"). `recursive` false keeps only the folder's direct files. An
    // empty folder lists every asset of the type.
    std::vector<std::string> ListFolder(std::string_view folder, AssetType type = AssetType::Any,
                                        bool recursive = true) const;

private:
    Bundle() = default;
    static std::shared_ptr<Bundle> Index(std::shared_ptr<Bundle> bundle);
    long long IndexOf(std::string_view fullName) const;
    // Where a stored or deflated entry's bytes lie in a bundle file, from its central directory.
    struct StoredEntry {
        std::uint64_t headerOffset = 0;
        std::uint32_t size = 0;     // bytes of the asset
        std::uint32_t compSize = 0; // bytes in the file
        std::uint32_t crc = 0;
        std::uint16_t method = 0;   // 0 stored, 8 deflated
        std::uint16_t flags = 0;
        std::uint16_t nameLen = 0;
        std::uint16_t extraLen = 0;   // of the directory record; the local one is usually as long
        std::size_t nameAt = 0;       // the raw name in directory_
        bool direct = false;          // false: read through libzip
    };
    // Indexes a bundle file from its own central directory, without libzip. False, with nothing
    // changed, when the archive is anything but plain (zip64, encrypted, other methods, comments,
    // names libzip would re-encode, any inconsistency): libzip then opens and judges it.
    bool IndexDirectory(std::uint64_t fileSize);
    static StoredEntry DirectEntry(const std::uint8_t* h, std::size_t nameAt);
    void AddName(std::string_view raw, std::uint64_t entry);
    // Why an entry's declared sizes cannot be true of this file; "" when they can.
    std::string SizeProblem(std::uint64_t size, std::uint64_t compSize, std::uint16_t method) const;
    bool ReadStored(const StoredEntry& entry, std::uint8_t* out, std::string& error) const;
    template <class Buffer> bool ReadInto(std::string_view fullName, Buffer& out) const;
    template <class Buffer> bool ReadChecked(std::string_view fullName, Buffer& out) const;

    std::string source_;
    std::vector<std::uint8_t> bytes_; // backing store of a bundle opened from memory
    zip* archive_ = nullptr;
    int fd_ = -1;                                                  // bundle file, for direct reads of stored entries
    std::vector<StoredEntry> direct_;                              // by archive entry
    std::vector<std::uint8_t> directory_;                          // the central directory, for local-header checks
    std::uint64_t dataEnd_ = 0;                                    // no entry's data reaches past this offset
    std::uint64_t fileSize_ = 0;                                   // bytes of the whole bundle
    std::vector<std::string> names_;
    std::vector<std::uint64_t> entryIndex_;                       // names_[i] is archive entry entryIndex_[i]
    std::unordered_map<std::string, std::size_t> byName_;          // full name -> position in names_
    std::unordered_multimap<std::string, std::size_t> byStem_;     // last component without extension -> position
    mutable std::mutex readMutex_;                                 // libzip archives are not thread-safe
};

} // namespace engine
