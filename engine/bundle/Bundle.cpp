#include "engine/bundle/Bundle.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>

#include "engine/bundle/AssetPath.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string StemOf(const std::string& name) {
    const std::string_view ext = AssetPath::Extension(name);
    if (ext.empty()) return {};
    return name.substr(0, name.size() - ext.size() - 1);
}

std::string LastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes at `offset`; false on an error or an early end of file.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

std::string StripTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

} // namespace

std::shared_ptr<Bundle> Bundle::OpenFile(const std::string& path) {
    if (path.empty()) {
        Log::Error("Bundle: no file path given by OpenFile");
        return nullptr;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        Log::Error("Bundle '" + path + "': no such file");
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        Log::Error("Bundle '" + path + "': not a regular file");
        return nullptr;
    }
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        Log::Error("Bundle '" + path + "': cannot read its size: " + ec.message());
        return nullptr;
    }
    // libzip takes an empty file for an empty archive; for us it is a failed download.
    if (size == 0) {
        Log::Error("Bundle '" + path + "': file is empty, not a bundle");
        return nullptr;
    }
    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        Log::Error("Bundle '" + path + "': not a readable zip archive: " + ZipErrorText(code));
        return nullptr;
    }
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = path;
    bundle->archive_ = archive;
    bundle->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bundle = Index(std::move(bundle));
    if (bundle && bundle->fd_ >= 0) bundle->IndexStoredEntries();
    return bundle;
}

std::shared_ptr<Bundle> Bundle::OpenMemory(std::vector<std::uint8_t> bytes, std::string label) {
    if (bytes.empty()) {
        Log::Error("Bundle '" + label + "': no bytes, not a bundle");
        return nullptr;
    }
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = std::move(label);
    bundle->bytes_ = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &error);
    if (!src) {
        Log::Error("Bundle '" + bundle->source_ + "': " + zip_error_strerror(&error));
        zip_error_fini(&error);
        return nullptr;
    }
    zip* archive = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        Log::Error("Bundle '" + bundle->source_ + "': not a readable zip archive: " + zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&error);
    bundle->archive_ = archive;
    return Index(std::move(bundle));
}

Bundle::~Bundle() {
    if (archive_) zip_discard(archive_);
    if (fd_ >= 0) ::close(fd_);
}

// libzip reads an entry in small chunks through its buffered file source and checks the CRC in
// a pass of its own. A stored entry is just its bytes in the file, so those are read with one
// pread into the caller's buffer and checked with one crc32 call. Only plain (no zip64, not
// encrypted) entries whose directory record agrees with libzip's view take this path; every
// other entry still goes through libzip.
void Bundle::IndexStoredEntries() {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 22) return;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(end);
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 22 + 65535));
    std::vector<std::uint8_t> tail(tailSize);
    if (!ReadAt(fd_, fileSize - tailSize, tail.data(), tailSize)) return;
    std::size_t eocd = tailSize - 22;
    while (Le32(&tail[eocd]) != 0x06054b50u) {
        if (eocd == 0) return;
        --eocd;
    }
    const std::uint8_t* e = &tail[eocd];
    const std::uint32_t count = Le16(e + 10);
    const std::uint32_t cdSize = Le32(e + 12);
    const std::uint32_t cdOffset = Le32(e + 16);
    if (count == 0xFFFFu || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) return; // zip64
    if (static_cast<std::uint64_t>(cdOffset) + cdSize > fileSize) return;
    if (zip_get_num_entries(archive_, 0) != static_cast<zip_int64_t>(count)) return;
    std::vector<std::uint8_t> cd(cdSize);
    if (!ReadAt(fd_, cdOffset, cd.data(), cd.size())) return;

    std::unordered_map<std::uint64_t, StoredEntry> stored;
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 46 > cd.size() || Le32(&cd[at]) != 0x02014b50u) return;
        const std::uint8_t* h = &cd[at];
        const std::uint32_t flags = Le16(h + 8), method = Le16(h + 10);
        const std::uint32_t crc = Le32(h + 16), comp = Le32(h + 20), size = Le32(h + 24);
        const std::uint32_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        const std::uint32_t headerOffset = Le32(h + 42);
        const std::size_t next = at + 46 + nameLen + extraLen + commentLen;
        if (next > cd.size()) return;
        const bool plain = (method == 0 && comp == size) || method == 8;
        if (plain && (flags & 1u) == 0 && size != 0xFFFFFFFFu && comp != 0xFFFFFFFFu && headerOffset != 0xFFFFFFFFu &&
            size <= kMaxAssetBytes) {
            const char* raw = zip_get_name(archive_, i, ZIP_FL_ENC_RAW);
            zip_stat_t st;
            zip_stat_init(&st);
            const bool agrees = raw && std::string_view(raw) == std::string_view(reinterpret_cast<const char*>(h + 46), nameLen) &&
                                zip_stat_index(archive_, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
                                (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_COMP_METHOD) &&
                                st.comp_method == static_cast<zip_uint16_t>(method) && st.size == size && st.crc == crc;
            if (agrees)
                stored.emplace(i, StoredEntry{headerOffset, size, comp, crc, static_cast<std::uint16_t>(method)});
        }
        at = next;
    }
    stored_ = std::move(stored);
}

bool Bundle::ReadStored(const StoredEntry& entry, std::vector<std::uint8_t>& out, std::string& error) const {
    std::uint8_t local[30];
    if (!ReadAt(fd_, entry.headerOffset, local, sizeof local) || Le32(local) != 0x04034b50u) {
        error = "no local header where the directory points";
        return false;
    }
    if (Le16(local + 8) != entry.method) {
        error = "local header disagrees with the directory about compression";
        return false;
    }
    const std::uint64_t data = entry.headerOffset + 30 + Le16(local + 26) + Le16(local + 28);
    out.resize(entry.size);
    if (entry.method == 0) {
        if (!ReadAt(fd_, data, out.data(), out.size())) {
            error = "data ends before its declared size of " + std::to_string(entry.size) + " bytes";
            return false;
        }
    } else {
        // The compressed bytes in one read, inflated in one call straight into the asset's buffer.
        std::vector<std::uint8_t> packed(entry.compSize);
        if (!ReadAt(fd_, data, packed.data(), packed.size())) {
            error = "compressed data ends before its declared size of " + std::to_string(entry.compSize) + " bytes";
            return false;
        }
        z_stream zs{};
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
            error = "cannot start inflating";
            return false;
        }
        zs.next_in = packed.data();
        zs.avail_in = static_cast<uInt>(packed.size());
        std::uint8_t sink = 0; // an empty asset still has an end-of-stream block to read
        zs.next_out = out.empty() ? &sink : out.data();
        zs.avail_out = out.empty() ? 1u : static_cast<uInt>(out.size());
        const int rc = inflate(&zs, Z_FINISH);
        const bool whole = rc == Z_STREAM_END && zs.total_out == entry.size;
        inflateEnd(&zs);
        if (!whole) {
            error = rc == Z_DATA_ERROR ? "compressed data is corrupt" : "data does not inflate to its declared size";
            return false;
        }
    }
    const uLong crc = ::crc32_z(::crc32_z(0L, Z_NULL, 0), out.data(), out.size());
    if (static_cast<std::uint32_t>(crc) != entry.crc) {
        error = "CRC error";
        return false;
    }
    return true;
}

std::shared_ptr<Bundle> Bundle::Index(std::shared_ptr<Bundle> bundle) {
    const zip_int64_t count = zip_get_num_entries(bundle->archive_, 0);
    if (count < 0) {
        Log::Error("Bundle '" + bundle->source_ + "': cannot list its entries");
        return nullptr;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(bundle->archive_, static_cast<zip_uint64_t>(i), 0);
        if (!raw) {
            Log::Warning("Bundle '" + bundle->source_ + "': entry " + std::to_string(i) + " has no name, skipped");
            continue;
        }
        std::string name = AssetPath::Normalize(raw);
        if (name.empty() || name.back() == '/') continue; // folder entries
        if (bundle->byName_.count(name)) {
            Log::Warning("Bundle '" + bundle->source_ + "': duplicate asset '" + name + "', first one kept");
            continue;
        }
        const std::size_t pos = bundle->names_.size();
        bundle->byName_.emplace(name, pos);
        const std::string stem = StemOf(name);
        if (!stem.empty()) bundle->byStem_.emplace(LastComponent(stem), pos);
        bundle->entryIndex_.push_back(static_cast<std::uint64_t>(i));
        bundle->names_.push_back(std::move(name));
    }
    return bundle;
}

long long Bundle::IndexOf(std::string_view fullName) const {
    const auto it = byName_.find(AssetPath::Normalize(fullName));
    return it == byName_.end() ? -1 : static_cast<long long>(it->second);
}

bool Bundle::Contains(std::string_view fullName) const { return IndexOf(fullName) >= 0; }

bool Bundle::Read(std::string_view fullName, std::vector<std::uint8_t>& out) const {
    out.clear();
    const long long pos = IndexOf(fullName);
    if (pos < 0) {
        Log::Error("Bundle '" + source_ + "': no asset '" + std::string(fullName) + "' by Read");
        return false;
    }
    const std::string& name = names_[static_cast<std::size_t>(pos)];
    const zip_uint64_t entry = entryIndex_[static_cast<std::size_t>(pos)];
    auto fail = [&](const std::string& why) {
        out.clear();
        Log::Error("Bundle '" + source_ + "': asset '" + name + "' is damaged: " + why);
        return false;
    };

    if (const auto direct = stored_.find(entry); direct != stored_.end()) {
        std::string error;
        if (!ReadStored(direct->second, out, error)) return fail(error);
        return true;
    }

    std::lock_guard<std::mutex> lock(readMutex_);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(zip_strerror(archive_));
    if (st.size > kMaxAssetBytes) return fail("declared size " + std::to_string(st.size) + " bytes is too large");
    zip_file_t* file = zip_fopen_index(archive_, entry, 0);
    if (!file) return fail(zip_strerror(archive_));
    out.resize(static_cast<std::size_t>(st.size));
    std::uint64_t got = 0;
    std::string error;
    while (got < st.size) {
        const zip_int64_t n = zip_fread(file, out.data() + got, st.size - got);
        if (n < 0) {
            error = zip_file_strerror(file);
            break;
        }
        if (n == 0) {
            error = "data ends after " + std::to_string(got) + " of " + std::to_string(st.size) + " bytes";
            break;
        }
        got += static_cast<std::uint64_t>(n);
    }
    if (error.empty()) {
        // libzip checks the CRC only when a read reaches the end of the entry.
        std::uint8_t extra = 0;
        const zip_int64_t n = zip_fread(file, &extra, 1);
        if (n < 0)
            error = zip_file_strerror(file);
        else if (n > 0)
            error = "more data than its declared size";
    }
    const int closed = zip_fclose(file);
    if (error.empty() && closed != 0) error = ZipErrorText(closed);
    if (!error.empty()) return fail(error);
    return true;
}

bool Bundle::ReadText(std::string_view fullName, std::string& out) const {
    std::vector<std::uint8_t> bytes;
    const bool ok = Read(fullName, bytes);
    out.assign(bytes.begin(), bytes.end());
    return ok;
}

std::vector<std::string> Bundle::FindAll(std::string_view name, AssetType type) const {
    const std::string wanted = StripTrailingSlashes(AssetPath::Normalize(name));
    if (wanted.empty()) {
        Log::Error("Bundle '" + source_ + "': empty asset name by Find");
        return {};
    }
    const std::string tail = "/" + wanted;
    std::vector<std::size_t> hits;
    const auto range = byStem_.equal_range(LastComponent(wanted));
    for (auto it = range.first; it != range.second; ++it) {
        const std::string& full = names_[it->second];
        if (!AssetTypes::Matches(full, type)) continue;
        const std::string stem = StemOf(full);
        if (stem == wanted || EndsWith(stem, tail)) hits.push_back(it->second);
    }
    std::sort(hits.begin(), hits.end(), [&](std::size_t a, std::size_t b) {
        if (names_[a].size() != names_[b].size()) return names_[a].size() < names_[b].size();
        return a < b;
    });
    std::vector<std::string> out;
    out.reserve(hits.size());
    for (std::size_t p : hits) out.push_back(names_[p]);
    return out;
}

std::string Bundle::Find(std::string_view name, AssetType type) const {
    std::vector<std::string> all = FindAll(name, type);
    if (all.empty()) return {};
    if (all.size() > 1)
        Log::Warning("Bundle '" + source_ + "': " + AssetTypes::Name(type) + " name '" + std::string(name) +
                     "' matches " + std::to_string(all.size()) + " assets, using '" + all.front() + "'");
    return all.front();
}

bool Bundle::ReadByName(std::string_view name, AssetType type, std::vector<std::uint8_t>& out) const {
    out.clear();
    const std::string full = Find(name, type);
    if (full.empty()) return false;
    return Read(full, out);
}

std::vector<std::string> Bundle::ListFolder(std::string_view folder, AssetType type, bool recursive) const {
    const std::string dir = StripTrailingSlashes(AssetPath::Normalize(folder));
    std::vector<std::string> out;
    for (const std::string& name : names_) {
        if (!AssetTypes::Matches(name, type)) continue;
        if (dir.empty()) {
            if (recursive || name.find('/') == std::string::npos) out.push_back(name);
            continue;
        }
        // Every place where the folder appears as whole components, e.g. "a/x/a/x/f.png" for "a/x".
        bool listed = false;
        for (size_t at = 0; !listed && at + dir.size() < name.size(); ++at) {
            if (at > 0 && name[at - 1] != '/') continue;
            if (name.compare(at, dir.size(), dir) != 0 || name[at + dir.size()] != '/') continue;
            const std::string_view rest = std::string_view(name).substr(at + dir.size() + 1);
            if (recursive || rest.find('/') == std::string_view::npos) listed = true;
        }
        if (listed) out.push_back(name);
    }
    return out;
}

} // namespace engine
