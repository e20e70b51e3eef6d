/*
 * Opens a zip archive as a set of read-only assets, indexes its names and checks sizes and CRC
 * when an entry is read. OpenFile first tries its own parse of the directory (IndexDirectory),
 * which fills direct_ and lets reads use pread without a lock. When that declines, and for
 * OpenMemory, libzip lists the entries and reads run one at a time under readMutex_. Both routes
 * enter names through AddName, so lookups work alike. A position in names_ is the common key:
 * byName_ and byStem_ lead to it, and entryIndex_ turns it into the entry number.
 */
#include "engine/bundle/Bundle.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "engine/bundle/AssetPath.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// The first four bytes of each record as a little-endian number: a local header begins with 50 4b
// 03 04, which Le32 reads as 0x04034b50.
constexpr std::uint32_t kLocalSig = 0x04034b50u, kCentralSig = 0x02014b50u, kEndSig = 0x06054b50u,
                        kZip64LocatorSig = 0x07064b50u;
// Sizes in bytes without the variable parts: a central record with a 5-byte name and no extra
// field or comment takes 51.
constexpr std::size_t kLocalHeader = 30, kCentralHeader = 46, kEndRecord = 22, kZip64Locator = 20;

// zip_open reports only a number, so the text comes through a temporary zip_error_t. It is copied
// before zip_error_fini, which may free the string.
std::string ZipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Cuts the extension and its dot: "img/a.tar.gz" gives "img/a.tar". A name without an extension
// gives "", and AddName then leaves it out of byStem_, so Find cannot reach it.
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
    // The size test comes first, as the subtraction would wrap around for a tail longer than the
    // text.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Built byte by byte, so p needs no alignment and the host's byte order does not matter. The
// caller must know that the bytes are there.
std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads exactly `size` bytes at `offset`; false on an error or an early end of file.
bool ReadAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t size) {
    // pread may deliver less than asked, so the loop goes on from what has arrived. It leaves the
    // file position alone, which lets several threads share fd.
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// Fills the parts in turn from `offset`; returns how many bytes arrived (fewer at the end of the
// file or on an error).
std::size_t ReadPartsAt(int fd, std::uint64_t offset, iovec* parts, int count) {
    std::size_t total = 0;
    while (count > 0) {
        const ssize_t n = ::preadv(fd, parts, count, static_cast<off_t>(offset + total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        std::size_t left = static_cast<std::size_t>(n);
        // Steps past the parts that are full and shortens the next one, changing the caller's
        // array. With parts of 40 and 100 bytes and n = 60, the first is dropped, left becomes 20,
        // and the second goes on at its byte 20 with 80 to come. An empty part counts as full.
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<std::uint8_t*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
    return total;
}

// A name libzip hands out unchanged: printable ASCII or well-formed UTF-8 sequences (by the same
// byte masks libzip tests). Anything else libzip would take for CP437 and convert, or refuse.
bool IsPlainName(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = p[i];
        // Other control bytes below 0x20 and stray continuation bytes (0x80–0xBF) match no branch
        // and end at the return false below.
        if ((c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r') continue;
        std::size_t more = 0;
        if ((c & 0xE0u) == 0xC0u)
            more = 1;
        else if ((c & 0xF0u) == 0xE0u)
            more = 2;
        else if ((c & 0xF8u) == 0xF0u)
            more = 3;
        else
            return false;
        // The sequence must fit: with n = 4, a three-byte lead at i = 2 needs bytes 3 and 4, and 2
        // + 2 >= 4 rejects it before p[4] is read.
        if (i + more >= n) return false;
        for (std::size_t j = 1; j <= more; ++j)
            if ((p[i + j] & 0xC0u) != 0x80u) return false;
        i += more;
    }
    return true;
}

// Extra fields that parse exactly and hold no Unicode path (libzip would put that in place of
// the name).
bool IsPlainExtra(const std::uint8_t* p, std::size_t n) {
    // Walks from field to field: payloads of 5 and 0 bytes move at from 0 to 9 to 13, and n must
    // then be 13. One to three leftover bytes fail, as they cannot hold an id and a length.
    std::size_t at = 0;
    while (at < n) {
        if (at + 4 > n) return false;
        const std::uint32_t id = Le16(p + at), len = Le16(p + at + 2);
        if (id == 0x7075u || at + 4 + len > n) return false;
        at += 4 + len;
    }
    return true;
}

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// One per thread: reads of different threads do not share it.
libdeflate_decompressor* Decompressor() {
    // Allocated at a thread's first call and freed when the thread ends, so later reads on it
    // reuse the same one.
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> one(libdeflate_alloc_decompressor());
    return one.get();
}

// Normalize keeps trailing slashes; without this "ui/" and "ui" would not mean the same folder.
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
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = path;
    bundle->fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A refusal by IndexDirectory is no error, it only passes the file on to libzip. fd_ then
    // stays open until the destructor closes it.
    if (bundle->fd_ >= 0 && bundle->IndexDirectory(static_cast<std::uint64_t>(size))) return bundle;

    int code = 0;
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        Log::Error("Bundle '" + path + "': not a readable zip archive: " + ZipErrorText(code));
        return nullptr;
    }
    // Unusual archives (comments, other methods, names libzip re-encodes) are read through libzip
    // alone: its view of the directory is the only one, so no second reading can disagree.
    bundle->archive_ = archive;
    bundle->fileSize_ = static_cast<std::uint64_t>(size);
    return Index(std::move(bundle));
}

std::shared_ptr<Bundle> Bundle::OpenMemory(std::vector<std::uint8_t> bytes, std::string label) {
    if (bytes.empty()) {
        Log::Error("Bundle '" + label + "': no bytes, not a bundle");
        return nullptr;
    }
    std::shared_ptr<Bundle> bundle(new Bundle());
    bundle->source_ = std::move(label);
    // The bytes move into the bundle before libzip sees them. With the 0 passed below, the source
    // neither copies nor frees them, so they must stay in place while archive_ is open.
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
        // zip_open_from_source takes over the source only when it succeeds; after a failure it is
        // still ours to free.
        zip_source_free(src);
        return nullptr;
    }
    zip_error_fini(&error);
    bundle->archive_ = archive;
    bundle->fileSize_ = bundle->bytes_.size();
    return Index(std::move(bundle));
}

Bundle::~Bundle() {
    // Closes without writing anything back. This runs before the members are destroyed, as a
    // source made by OpenMemory still points into bytes_.
    if (archive_) zip_discard(archive_);
    if (fd_ >= 0) ::close(fd_);
}

// An entry read without libzip, from its central directory record `h` (name at `nameAt`).
Bundle::StoredEntry Bundle::DirectEntry(const std::uint8_t* h, std::size_t nameAt) {
    // The caller has checked that the whole record is in memory. nameAt is an offset into the
    // directory, which ReadStored later applies to directory_.
    StoredEntry entry;
    entry.flags = static_cast<std::uint16_t>(Le16(h + 8));
    entry.method = static_cast<std::uint16_t>(Le16(h + 10));
    entry.crc = Le32(h + 16);
    entry.compSize = Le32(h + 20);
    entry.size = Le32(h + 24);
    entry.nameLen = static_cast<std::uint16_t>(Le16(h + 28));
    entry.extraLen = static_cast<std::uint16_t>(Le16(h + 30));
    entry.headerOffset = Le32(h + 42);
    entry.nameAt = nameAt;
    entry.direct = true;
    return entry;
}

// What libzip's consistency check at opening guards is kept, in two parts: the directory itself
// must be exactly what its end record says (checked here, or libzip judges the file), and each
// entry's local header must agree with its directory record (checked when the entry is read, so
// a damaged entry fails alone). The bytes themselves are guarded by their CRC.
bool Bundle::IndexDirectory(std::uint64_t fileSize) {
    if (fileSize < kEndRecord) return false;
    // Holds the end record and a zip64 locator right before it. A file of 22 to 41 bytes has no
    // room for both, so tailSize is then the file's size and the locator test is skipped.
    std::uint8_t tail[kZip64Locator + kEndRecord];
    const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, sizeof tail));
    if (!ReadAt(fd_, fileSize - tailSize, tail, tailSize)) return false;
    const std::uint8_t* e = tail + tailSize - kEndRecord;
    // An archive comment (or a damaged end) leaves the search for the end record to libzip.
    if (Le32(e) != kEndSig || Le16(e + 20) != 0) return false;
    // With a zip64 locator the true counts and offsets may stand in a 64-bit record, which is not
    // parsed here.
    if (tailSize == sizeof tail && Le32(tail) == kZip64LocatorSig) return false;
    const std::uint32_t disk = Le16(e + 4), cdDisk = Le16(e + 6), onDisk = Le16(e + 8), count = Le16(e + 10);
    const std::uint32_t cdSize = Le32(e + 12), cdOffset = Le32(e + 16);
    // All ones mean that the value stands in a zip64 record; a disk number or unequal counts mean
    // a split archive.
    if (disk != 0 || cdDisk != 0 || onDisk != count || count == 0xFFFFu || cdSize == 0xFFFFFFFFu ||
        cdOffset == 0xFFFFFFFFu)
        return false;
    // The directory must end exactly where the end record starts: with cdOffset 1000 and cdSize
    // 200 the file has to be 1222 bytes long. The sum needs 64 bits, as two 32-bit values can
    // overflow. Passing also means that the buffer below is no larger than the file.
    if (static_cast<std::uint64_t>(cdOffset) + cdSize != fileSize - kEndRecord) return false;
    std::vector<std::uint8_t> cd(cdSize);
    if (!ReadAt(fd_, cdOffset, cd.data(), cd.size())) return false;

    std::vector<StoredEntry> entries;
    entries.reserve(count);
    std::unordered_set<std::string_view> seen;
    seen.reserve(count);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + kCentralHeader > cd.size() || Le32(&cd[at]) != kCentralSig) return false;
        const std::uint8_t* h = &cd[at];
        const std::uint32_t flags = Le16(h + 8), method = Le16(h + 10);
        const std::uint32_t comp = Le32(h + 20), size = Le32(h + 24);
        const std::uint32_t nameLen = Le16(h + 28), extraLen = Le16(h + 30), commentLen = Le16(h + 32);
        const std::uint32_t startDisk = Le16(h + 34), headerOffset = Le32(h + 42);
        const std::size_t next = at + kCentralHeader + nameLen + extraLen + commentLen;
        // Tested before the name and extra field are looked at, since their lengths can claim more
        // than cd still holds.
        if (next > cd.size()) return false;
        // Method 0 is stored data, whose two sizes must agree, and 8 is deflate. A single entry of
        // another kind sends the whole archive to libzip.
        const bool plain = (method == 0 && comp == size) || method == 8;
        // Encrypted (bit 0, strong: bit 6, masked directory: bit 13) entries are libzip's.
        if (!plain || (flags & 0x2041u) != 0 || commentLen != 0 || startDisk != 0 || size == 0xFFFFFFFFu ||
            comp == 0xFFFFFFFFu || headerOffset == 0xFFFFFFFFu)
            return false;
        // The data must end before the directory begins. The local extra field is not known yet,
        // so this is the least space needed: offset 0, a 5-byte name and 100 data bytes ask for a
        // cdOffset of 135 or more. ReadStored repeats the test with the real length.
        if (static_cast<std::uint64_t>(headerOffset) + kLocalHeader + nameLen + comp > cdOffset) return false;
        const std::uint8_t* name = h + kCentralHeader;
        if (!IsPlainName(name, nameLen) || !IsPlainExtra(name + nameLen, extraLen)) return false;
        // libzip refuses an archive that names one entry twice.
        if (!seen.emplace(reinterpret_cast<const char*>(name), nameLen).second) return false;
        // Folders are stored too, so an index into entries stays equal to the entry number that
        // AddName receives below.
        entries.push_back(DirectEntry(h, at + kCentralHeader));
        at = next;
    }
    // Bytes left after the last counted record mean that the count and the directory disagree.
    if (at != cd.size()) return false;

    // The index is first changed here, after the last check: a refused file must leave it empty,
    // because Index would add the names again.
    for (std::size_t i = 0; i < entries.size(); ++i)
        AddName(std::string_view(reinterpret_cast<const char*>(cd.data() + entries[i].nameAt), entries[i].nameLen), i);
    direct_ = std::move(entries);
    directory_ = std::move(cd);
    dataEnd_ = cdOffset;
    fileSize_ = fileSize;
    return true;
}

// The local header and the data come in one read, on the guess that the local extra field is as
// long as the directory's (so it is for what our writer makes); a wrong guess costs a second read.
bool Bundle::ReadStored(const StoredEntry& entry, std::uint8_t* out, std::string& error) const {
    // A 9-byte name without a directory extra field gives a guess of 39: that many bytes go to
    // header, and what follows goes to data.
    const std::size_t guess = kLocalHeader + entry.nameLen + entry.extraLen;
    std::uint8_t small[512];
    std::unique_ptr<std::uint8_t[]> large;
    std::uint8_t* header = small;
    if (guess > sizeof small) {
        large = std::make_unique_for_overwrite<std::uint8_t[]>(guess);
        header = large.get();
    }
    std::unique_ptr<std::uint8_t[]> packed;
    std::uint8_t* data = out;
    // Stored bytes land directly in out, which must already have room for entry.size bytes;
    // deflated ones wait in packed until they are inflated into out.
    if (entry.method != 0) {
        packed = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(entry.compSize, 1));
        data = packed.get();
    }
    iovec parts[2] = {{header, guess}, {data, entry.compSize}};
    const std::size_t got = ReadPartsAt(fd_, entry.headerOffset, parts, 2);
    // The read may have come up short, so got is compared before bytes are used: first for the
    // fixed 30, then for the name.
    if (got < kLocalHeader || Le32(header) != kLocalSig) {
        error = "no local header where the directory points";
        return false;
    }
    if (Le16(header + 8) != entry.method) {
        error = "local header disagrees with the directory about compression";
        return false;
    }
    const std::uint32_t localName = Le16(header + 26), localExtra = Le16(header + 28);
    if (localName != entry.nameLen || got < kLocalHeader + localName ||
        std::memcmp(header + kLocalHeader, directory_.data() + entry.nameAt, localName) != 0) {
        error = "local header disagrees with the directory about its name";
        return false;
    }
    // Without a data descriptor the local header repeats the CRC and sizes (all ones: in zip64 fields).
    if ((entry.flags & 8u) == 0) {
        const std::uint32_t crc = Le32(header + 14), comp = Le32(header + 18), size = Le32(header + 22);
        if (crc != entry.crc || (comp != entry.compSize && comp != 0xFFFFFFFFu) ||
            (size != entry.size && size != 0xFFFFFFFFu)) {
            error = "local header disagrees with the directory about its CRC or size";
            return false;
        }
    }
    // Uses the local header's own extra length. If the guess was 39 and localExtra is 28, the data
    // starts at byte 67, so the first read filled data from 28 bytes too early and ReadAt fills it
    // again.
    const std::uint64_t dataAt = entry.headerOffset + kLocalHeader + localName + localExtra;
    const bool whole = dataAt + entry.compSize <= dataEnd_ &&
                       (localExtra == entry.extraLen ? got == guess + entry.compSize
                                                     : ReadAt(fd_, dataAt, data, entry.compSize));
    if (!whole) {
        error = entry.method == 0
                    ? "data ends before its declared size of " + std::to_string(entry.size) + " bytes"
                    : "compressed data ends before its declared size of " + std::to_string(entry.compSize) + " bytes";
        return false;
    }
    if (entry.method != 0) {
        std::uint8_t sink = 0; // an empty asset still has an end-of-stream block to read
        // Because the count is asked for, libdeflate also reports success for a stream that yields
        // less than entry.size; the comparison below catches that.
        std::size_t inflated = 0;
        const libdeflate_result rc = libdeflate_deflate_decompress(
            Decompressor(), data, entry.compSize, entry.size ? out : &sink, entry.size, &inflated);
        if (rc != LIBDEFLATE_SUCCESS || inflated != entry.size) {
            error = rc == LIBDEFLATE_BAD_DATA ? "compressed data is corrupt" : "data does not inflate to its declared size";
            return false;
        }
    }
    // Taken over the final bytes for both methods; for stored data it is the only test of the
    // contents.
    if (libdeflate_crc32(0, out, entry.size) != entry.crc) {
        error = "CRC error";
        return false;
    }
    return true;
}

// entry is the number in direct_ or in libzip's list. names_ and entryIndex_ grow together, but
// skipped folders shift the numbering: with entries "img/" and "img/A.png", names_[0] is
// "img/a.png" and entryIndex_[0] is 1.
void Bundle::AddName(std::string_view raw, std::uint64_t entry) {
    std::string name = AssetPath::Normalize(raw);
    if (name.empty() || name.back() == '/') return; // folder entries
    // Normalizing can make different entries equal, such as "Img/a.png" and "img/A.png".
    if (byName_.count(name)) {
        Log::Warning("Bundle '" + source_ + "': duplicate asset '" + name + "', first one kept");
        return;
    }
    const std::size_t pos = names_.size();
    byName_.emplace(name, pos);
    const std::string stem = StemOf(name);
    // Filed under the last component alone, "img/ui/ok.png" under "ok"; FindAll compares the rest
    // of the path.
    if (!stem.empty()) byStem_.emplace(LastComponent(stem), pos);
    entryIndex_.push_back(entry);
    names_.push_back(std::move(name));
}

std::shared_ptr<Bundle> Bundle::Index(std::shared_ptr<Bundle> bundle) {
    const zip_int64_t count = zip_get_num_entries(bundle->archive_, 0);
    if (count < 0) {
        Log::Error("Bundle '" + bundle->source_ + "': cannot list its entries");
        return nullptr;
    }
    // i stays libzip's own number even when an entry is skipped, because ReadChecked asks libzip
    // by that number.
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(bundle->archive_, static_cast<zip_uint64_t>(i), 0);
        if (!raw) {
            Log::Warning("Bundle '" + bundle->source_ + "': entry " + std::to_string(i) + " has no name, skipped");
            continue;
        }
        bundle->AddName(raw, static_cast<std::uint64_t>(i));
    }
    return bundle;
}

// Gives a position in names_, not an entry number, or -1 when the name is absent.
long long Bundle::IndexOf(std::string_view fullName) const {
    const auto it = byName_.find(AssetPath::Normalize(fullName));
    return it == byName_.end() ? -1 : static_cast<long long>(it->second);
}

bool Bundle::Contains(std::string_view fullName) const { return IndexOf(fullName) >= 0; }

// Judges the declared sizes before a buffer is made from them; "" means no objection. The order
// matters: compSize is held to the file's size before it is multiplied. The 64 extra bytes leave
// tiny streams some slack. Methods other than 0 and 8 face the first two tests only.
std::string Bundle::SizeProblem(std::uint64_t size, std::uint64_t compSize, std::uint16_t method) const {
    if (size > kMaxAssetBytes) return "declared size " + std::to_string(size) + " bytes is too large";
    if (compSize > fileSize_)
        return "declared compressed size " + std::to_string(compSize) + " bytes exceeds the file's " +
               std::to_string(fileSize_);
    if (method == 0 && size != compSize)
        return "stored with " + std::to_string(compSize) + " bytes but declares " + std::to_string(size);
    if (method == 8 && size > compSize * kMaxDeflateRatio + 64)
        return "declared size " + std::to_string(size) + " bytes cannot come from " +
               std::to_string(compSize) + " compressed bytes";
    return {};
}

// Into a byte vector or straight into a string's own buffer (text needs no second copy).
template <class Buffer> bool Bundle::ReadInto(std::string_view fullName, Buffer& out) const {
    // After an exception out is replaced instead of cleared, which also gives back its memory.
    // Unwinding has by then released the lock taken in ReadChecked.
    try {
        return ReadChecked(fullName, out);
    } catch (const std::exception& e) {
        // Out of memory for one asset is that asset's failure alone.
        out = Buffer();
        Log::Error("Bundle '" + source_ + "': asset '" + std::string(fullName) +
                   "' cannot be read: " + e.what());
        return false;
    }
}

// Buffer needs only clear, resize and data with one-byte elements. Whenever this returns false,
// out is empty.
template <class Buffer> bool Bundle::ReadChecked(std::string_view fullName, Buffer& out) const {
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
    auto bytes = [&out] { return reinterpret_cast<std::uint8_t*>(out.data()); };

    // direct_ is empty for a bundle opened through libzip, so the size test sends it on. The
    // direct route needs no lock: pread shares no position, the decompressor belongs to the
    // thread, and the tables are only read.
    if (entry < direct_.size() && direct_[entry].direct) {
        const StoredEntry& stored = direct_[entry];
        if (const std::string why = SizeProblem(stored.size, stored.compSize, stored.method); !why.empty())
            return fail(why);
        out.resize(stored.size);
        std::string error;
        if (!ReadStored(stored, bytes(), error)) return fail(error);
        return true;
    }
    if (!archive_) return fail("no reader for this entry");

    // Readers share the libzip archive and its error state, so the lock is held until the messages
    // for fail have been fetched as well.
    std::lock_guard<std::mutex> lock(readMutex_);
    zip_stat_t st;
    zip_stat_init(&st);
    // SizeProblem needs all three values, and libzip marks in valid which ones it has filled in.
    if (zip_stat_index(archive_, entry, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
        return fail(zip_strerror(archive_));
    if (const std::string why = SizeProblem(st.size, st.comp_size, st.comp_method); !why.empty())
        return fail(why);
    zip_file_t* file = zip_fopen_index(archive_, entry, 0);
    if (!file) return fail(zip_strerror(archive_));
    // Other methods inflate further than any fixed ratio: the buffer grows with what arrives.
    const std::uint64_t first =
        std::min<std::uint64_t>(st.size, std::max<std::uint64_t>(st.comp_size, 1) * 8);
    // With a size of 10000 and a comp_size of 100 the buffer has 800 bytes at first, then 1600,
    // 3200, 6400 and 10000. It has at least one byte whenever the loop runs, so doubling got makes
    // it grow.
    out.resize(static_cast<std::size_t>(first));
    std::uint64_t got = 0;
    std::string error;
    while (got < st.size) {
        if (got == out.size())
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, got * 2)));
        const zip_int64_t n = zip_fread(file, bytes() + got, out.size() - got);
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
        // 0 is the wanted answer. The byte goes to extra because out is already full.
        const zip_int64_t n = zip_fread(file, &extra, 1);
        if (n < 0)
            error = zip_file_strerror(file);
        else if (n > 0)
            error = "more data than its declared size";
    }
    // Closed before the error is looked at, so a failed read does not leave the entry open. An
    // earlier error keeps its message over one from closing.
    const int closed = zip_fclose(file);
    if (error.empty() && closed != 0) error = ZipErrorText(closed);
    if (!error.empty()) return fail(error);
    return true;
}

bool Bundle::Read(std::string_view fullName, std::vector<std::uint8_t>& out) const { return ReadInto(fullName, out); }

bool Bundle::ReadText(std::string_view fullName, std::string& out) const { return ReadInto(fullName, out); }

// Compares names without their extension, by whole trailing components: "ui/ok" finds
// "img/ui/ok.png" but not "img/gui/ok.png". byStem_ first narrows the search to the names whose
// last part is "ok".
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
    // The shortest full name comes first and becomes Find's choice. Equal lengths fall back to
    // archive order, so the result does not depend on the order inside byStem_.
    std::sort(hits.begin(), hits.end(), [&](std::size_t a, std::size_t b) {
        if (names_[a].size() != names_[b].size()) return names_[a].size() < names_[b].size();
        return a < b;
    });
    std::vector<std::string> out;
    out.reserve(hits.size());
    for (std::size_t p : hits) out.push_back(names_[p]);
    return out;
}

// Without a match the result is "", and a message appears only if the name itself was empty.
std::string Bundle::Find(std::string_view name, AssetType type) const {
    std::vector<std::string> all = FindAll(name, type);
    if (all.empty()) return {};
    if (all.size() > 1)
        Log::Warning("Bundle '" + source_ + "': " + AssetTypes::Name(type) + " name '" + std::string(name) +
                     "' matches " + std::to_string(all.size()) + " assets, using '" + all.front() + "'");
    return all.front();
}

bool Bundle::ReadByName(std::string_view name, AssetType type, std::vector<std::uint8_t>& out) const {
    // Cleared here as well, since Read is not reached when Find gives nothing.
    out.clear();
    const std::string full = Find(name, type);
    if (full.empty()) return false;
    return Read(full, out);
}

// Results keep the archive's order. The folder may lie at any depth, so "ui" also lists
// "img/ui/ok.png"; an empty folder means the root, where only names without a slash are direct
// files.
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
        // The strict bound keeps name[at + dir.size()] inside the name. For the example above with
        // recursive off, the rest at 0 is "a/x/f.png", which still has a slash; at 4 it is
        // "f.png", so the name is listed, and once only.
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
