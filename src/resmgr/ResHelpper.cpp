/*
 * Reads and writes the two text files that describe resources, a version file and a name-mapping
 * file, and computes the two MD5-based fingerprints that version entries carry. The whole-file
 * readers split the text into lines, pass each line to a line parser and collect the accepted
 * records; the writers go the other way and drop records whose fields the format cannot hold. The
 * line parsers fill a local record and assign their output last, so a rejected line leaves the
 * caller's record as it was. Lasting state sits in VerFileData alone, where the index must stay in
 * step with the entry vector.
 */
#include "src/resmgr/ResHelpper.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/bundle/AssetPath.h"
#include "engine/core/Log.h"
#include "src/resmgr/MD5Helper.h"

namespace resmgr {
namespace {

// The whole buffer is hashed, zero tail included, so another size here would change every check
// code.
constexpr size_t kCheckBufSize = 1024;
// Shared by GetCheckCode and GetFileCheckCode; the two give the same code for the same content
// because both cut the key bytes with this one length.
constexpr size_t kCheckKeyPart = 64;
constexpr size_t kLogLineMax = 160;

// Lines quoted in error messages stay short, and control bytes are written as \xNN: content
// files are not trusted to be sane, and the log must not carry what a terminal would act on.
std::string Quote(const std::string& line) {
    std::string out = "'";
    // The limit counts input bytes. Escaping turns one byte into four characters, so the quoted
    // text can be longer than kLogLineMax.
    for (size_t i = 0; i < line.size() && i < kLogLineMax; ++i) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast, pass the
        // test below as control bytes and index kHex out of range.
        const auto c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // Byte 0x1b gives digit 1 from the high half and b from the low half, so it is written
            // as \x1b.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += line[i];
        }
    }
    return out + (line.size() > kLogLineMax ? "...'" : "'");
}

// A field the line formats cannot carry: empty fields vanish when read, separators split.
bool Writable(const std::string& field) {
    // An empty field would shift its neighbours: SplitFields drops it, and a version line would
    // read back with five fields instead of six.
    if (field.empty()) return false;
    for (char c : field)
        if (c == '|' || c == '\n' || c == '\r') return false;
    return true;
}

// Fills the whole buffer from offset `at`, going on after short reads, and leaves the descriptor's
// own position alone. When it returns false, errno holds the system error, or 0 if the file ended
// before `size` bytes were read.
bool ReadAll(int fd, void* buf, size_t size, off_t at) {
    auto* p = static_cast<unsigned char*>(buf);
    while (size > 0) {
        ssize_t got = ::pread(fd, p, size, at);
        // A signal that interrupts the read is no failure; the same range is asked for again.
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = 0;
        if (got <= 0) return false;
        p += got;
        at += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

} // namespace

void VerFileData::Add(VerInfo info) {
    // The key is taken before `info` is moved away, and the size before push_back is the position
    // the new entry will get. Entries of kind -1 share the key "NameMapping.txt", so at most one
    // of them is kept.
    auto [it, added] = _index.try_emplace(ResHelpper::GetLocalFileName(info), _lstEntries.size());
    if (added)
        _lstEntries.push_back(std::move(info));
    else
        _lstEntries[it->second] = std::move(info);
}

void VerFileData::Reserve(size_t entries) {
    _lstEntries.reserve(entries);
    _index.reserve(entries);
}

const VerInfo* VerFileData::Find(const std::string& localName) const {
    auto it = _index.find(localName);
    // The pointer leads into _lstEntries; an Add that makes the vector grow leaves it dangling.
    return it == _index.end() ? nullptr : &_lstEntries[it->second];
}

std::vector<std::string> ResHelpper::SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // "a\r\nb\n" gives "a" and "b": after "b" start is 5, the text's size, and the loop ends. An
    // empty line in the middle is kept, and the file readers skip it.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t stop = end;
        // The test against start keeps an empty line from looking at the character before it, or
        // before the start of the text.
        if (stop > start && text[stop - 1] == '\r') --stop;
        lines.push_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ResHelpper::SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find('|', start);
        if (end == std::string::npos) end = line.size();
        // "a||b|" gives just "a" and "b". The line parsers compare the number of fields, so a line
        // with an empty field is rejected rather than read with its values shifted.
        if (end > start) fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool ResHelpper::ParseInt(const std::string& field, int& out) {
    if (field.empty()) return false;
    const char* first = field.data();
    const char* last = first + field.size();
    int value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // from_chars stops at the first character that is no digit, so "12x" leaves ptr short of last.
    // Overflow is reported through ec, and in both cases `out` keeps its old value.
    if (ec != std::errc() || ptr != last) return false;
    out = value;
    return true;
}

std::string ResHelpper::GetABFileName(int nType, const std::string& szBundle, int nIsUpdate) {
    return std::to_string(nType) + "_" + szBundle + "_" + std::to_string(nIsUpdate) + "." + kBundleExt;
}

std::string ResHelpper::GetLocalFileName(const VerInfo& info) {
    if (info.nType == kMappingKind) return kMappingFile;
    return GetABFileName(info.nType, info.szABName, info.nIsNeedUpdate);
}

bool ResHelpper::IsSafeBundleName(const std::string& szBundle) {
    return engine::AssetPath::IsSafeEntryName(szBundle) && szBundle.find('/') == std::string::npos;
}

bool ResHelpper::ReadVersionLine(const std::string& line, std::string& szVersion) {
    if (line.size() < 7 || line.compare(0, 7, "version") != 0) return false;
    // The eighth character is skipped without a look at it: "version:12" and "version 12" both
    // give "12", while "version:" gives an empty version.
    szVersion = line.size() > 8 ? line.substr(8) : std::string();
    return true;
}

bool ResHelpper::ParseVerLine(const std::string& line, VerInfo& out) {
    std::vector<std::string> f = SplitFields(line);
    if (f.size() != 6) {
        engine::Log::Error("ver line has " + std::to_string(f.size()) + " fields, needs 6: " + Quote(line) +
                           " by ParseVerLine");
        return false;
    }
    VerInfo info;
    if (!ParseInt(f[0], info.nType) || info.nType < kMappingKind || info.nType >= kKindCount) {
        engine::Log::Error("ver line kind " + Quote(f[0]) + " is not -1..8: " + Quote(line) +
                           " by ParseVerLine");
        return false;
    }
    // The size is held in an int, so 2147483648 already overflows in ParseInt and the line is
    // rejected.
    if (!ParseInt(f[4], info.nFileSize) || info.nFileSize < 0) {
        engine::Log::Error("ver line size " + Quote(f[4]) + " is not a byte count: " + Quote(line) +
                           " by ParseVerLine");
        return false;
    }
    if (!ParseInt(f[5], info.nIsNeedUpdate) || (info.nIsNeedUpdate != 0 && info.nIsNeedUpdate != 1)) {
        engine::Log::Error("ver line update flag " + Quote(f[5]) + " is not 0 or 1: " + Quote(line) +
                           " by ParseVerLine");
        return false;
    }
    // Checked before the entry can reach VerFileData, since the name becomes part of a local file
    // name in GetABFileName.
    if (!IsSafeBundleName(f[1])) {
        engine::Log::Error("ver line bundle name " + Quote(f[1]) +
                           " is not a safe file name: " + Quote(line) + " by ParseVerLine");
        return false;
    }
    info.szABName = f[1];
    info.szMd5 = f[2];
    info.szCkCode = f[3];
    out = std::move(info);
    return true;
}

bool ResHelpper::PraseVerFile(const std::string& text, VerFileData& out, int* nRejected) {
    // Cleared before the first check, so a file without a version line cannot leave entries of an
    // earlier parse behind.
    out = VerFileData{};
    if (nRejected) *nRejected = 0;
    std::vector<std::string> lines = SplitLines(text);
    std::string version;
    if (lines.empty() || !ReadVersionLine(lines[0], version)) {
        engine::Log::Error("ver file has no version line: " + Quote(lines.empty() ? "" : lines[0]) +
                           " by PraseVerFile");
        return false;
    }
    VerFileData data;
    data.szVersion = std::move(version);
    // The test above has shown that there is at least one line, so the subtraction cannot wrap
    // around.
    data.Reserve(lines.size() - 1);
    for (size_t i = 1; i < lines.size(); ++i) {
        // Blank lines are passed over and do not count as rejected.
        if (lines[i].empty()) continue;
        VerInfo info;
        if (!ParseVerLine(lines[i], info)) {
            if (nRejected) ++*nRejected;
            continue;
        }
        data.Add(std::move(info));
    }
    out = std::move(data);
    return true;
}

std::string ResHelpper::FormatVerLine(const VerInfo& info) {
    // These ranges mirror the ones in ParseVerLine; change both together, or written lines will be
    // refused when read back.
    bool kindOk = info.nType >= kMappingKind && info.nType < kKindCount;
    bool flagOk = info.nIsNeedUpdate == 0 || info.nIsNeedUpdate == 1;
    if (!kindOk || !flagOk || info.nFileSize < 0 || !Writable(info.szABName) || !Writable(info.szMd5) ||
        !Writable(info.szCkCode)) {
        engine::Log::Error("ver entry not writable: " + Quote(info.szABName) + " kind " +
                           std::to_string(info.nType) + " by FormatVerLine");
        return {};
    }
    return std::to_string(info.nType) + "|" + info.szABName + "|" + info.szMd5 + "|" + info.szCkCode + "|" +
           std::to_string(info.nFileSize) + "|" + std::to_string(info.nIsNeedUpdate);
}

std::string ResHelpper::FormatVerFile(const VerFileData& data) {
    std::string text = "version:" + data.szVersion + "\n";
    for (const VerInfo& e : data.lstEntries()) {
        std::string line = FormatVerLine(e);
        // An empty line is FormatVerLine's sign of a refused entry, which it has already logged.
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

bool ResHelpper::ParseMappingLine(const std::string& line, MappingInfo& out) {
    std::vector<std::string> f = SplitFields(line);
    if (f.size() != 5) {
        engine::Log::Error("mapping line has " + std::to_string(f.size()) +
                           " fields, needs 5: " + Quote(line) + " by ParseMappingLine");
        return false;
    }
    MappingInfo info;
    // Unlike version entries, kind -1 is refused here: the kind becomes an index into the mapping
    // tables.
    if (!ParseInt(f[2], info.nResType) || info.nResType < 0 || info.nResType >= kKindCount) {
        engine::Log::Error("mapping line kind " + Quote(f[2]) + " is not 0..8: " + Quote(line) +
                           " by ParseMappingLine");
        return false;
    }
    if (!ParseInt(f[4], info.nIsUpdate) || (info.nIsUpdate != 0 && info.nIsUpdate != 1)) {
        engine::Log::Error("mapping line update flag " + Quote(f[4]) + " is not 0 or 1: " + Quote(line) +
                           " by ParseMappingLine");
        return false;
    }
    // The resource name f[0] and the bundle name f[3] may contain folders; the extension f[1] may
    // not.
    if (!engine::AssetPath::IsSafeEntryName(f[0]) || !engine::AssetPath::IsSafeEntryName(f[1]) ||
        f[1].find('/') != std::string::npos || !engine::AssetPath::IsSafeEntryName(f[3])) {
        engine::Log::Error("mapping line names an unsafe path: " + Quote(line) + " by ParseMappingLine");
        return false;
    }
    // The line's order is name, extension, kind, bundle, flag, which differs from the order of the
    // members in MappingInfo.
    info.szFileName = f[0];
    info.szExtName = f[1];
    info.szBundleName = f[3];
    out = std::move(info);
    return true;
}

int ResHelpper::ParseMappingFile(const std::string& text, MappingTables& tables) {
    // The old tables go first, even if no line of the new text turns out to be good.
    for (MappingTable& t : tables)
        t = MappingTable{};
    int count = 0;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty()) continue;
        MappingInfo info;
        if (!ParseMappingLine(line, info)) continue;
        // ParseMappingLine has limited the kind to 0..8, so the index fits the array.
        MappingTable& table = tables[static_cast<size_t>(info.nResType)];
        auto it = table.find(info.szFileName);
        if (it != table.end()) {
            engine::Log::Error("mapping name '" + info.szFileName + "' repeated in kind " +
                               std::to_string(info.nResType) + ", later line counts by ParseMappingFile");
            // Replacing does not raise `count`, which keeps it equal to the number of entries in
            // the tables.
            it->second = std::move(info);
            continue;
        }
        // The key needs a copy of its own, because info.szFileName moves into the table as part of
        // the entry.
        std::string key = info.szFileName;
        table.emplace(std::move(key), std::move(info));
        ++count;
    }
    return count;
}

std::string ResHelpper::FormatMappingLine(const MappingInfo& info) {
    bool kindOk = info.nResType >= 0 && info.nResType < kKindCount;
    bool flagOk = info.nIsUpdate == 0 || info.nIsUpdate == 1;
    if (!kindOk || !flagOk || !Writable(info.szFileName) || !Writable(info.szExtName) ||
        !Writable(info.szBundleName)) {
        engine::Log::Error("mapping entry not writable: " + Quote(info.szFileName) + " kind " +
                           std::to_string(info.nResType) + " by FormatMappingLine");
        return {};
    }
    return info.szFileName + "|" + info.szExtName + "|" + std::to_string(info.nResType) + "|" +
           info.szBundleName + "|" + std::to_string(info.nIsUpdate);
}

std::string ResHelpper::FormatMappingFile(const std::vector<MappingInfo>& entries) {
    std::string text;
    for (const MappingInfo& e : entries) {
        std::string line = FormatMappingLine(e);
        if (!line.empty()) text += line + "\n";
    }
    return text;
}

std::string ResHelpper::DigestToText(const std::array<unsigned char, 16>& digest) {
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    for (unsigned char b : digest) {
        // Bytes 0x0a and 0xf3 give "a" and "f3", and 0x00 gives "0". The text is thus 16 to 32
        // characters long and cannot be cut back into bytes, so it serves for comparing whole
        // texts.
        if (b >> 4) text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0xF]);
    }
    return text;
}

std::string ResHelpper::getFileHash(const std::string& file) {
    MD5Helper::Digest d{};
    std::string error;
    if (!MD5Helper::ComputeFileDigest(file, d, &error)) {
        engine::Log::Error("no hash of '" + file + "' by getFileHash");
        return {};
    }
    return DigestToText(d);
}

std::string ResHelpper::GetCheckCode(const void* data, size_t size) {
    std::array<unsigned char, kCheckBufSize> buf{};
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (size <= 2 * kCheckKeyPart) {
        // memcpy must not be given a null pointer even for zero bytes, and `data` may be null when
        // size is 0.
        if (size > 0) std::memcpy(buf.data(), bytes, size);
    } else {
        // For 200 bytes this takes offsets 0..63 and 136..199. Changes in the middle leave the
        // code the same; getFileHash covers the whole content.
        std::memcpy(buf.data(), bytes, kCheckKeyPart);
        std::memcpy(buf.data() + kCheckKeyPart, bytes + size - kCheckKeyPart, kCheckKeyPart);
    }
    MD5Helper::Digest d{};
    if (!MD5Helper::ComputeDigest(buf.data(), buf.size(), d)) return {};
    return DigestToText(d);
}

// Reads just the key bytes and leaves the hashing to GetCheckCode. It passes at most 128 bytes,
// which GetCheckCode copies whole, so the result equals that for the full content in memory.
std::string ResHelpper::GetFileCheckCode(const std::string& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        engine::Log::Error("cannot open '" + file + "': " + std::strerror(errno) + " by GetFileCheckCode");
        return {};
    }
    struct stat st {};
    std::array<unsigned char, 2 * kCheckKeyPart> key{};
    size_t keySize = 0;
    // Failures are gathered as text so that there is one close for all paths, and errno is read
    // before close can change it.
    std::string cause;
    if (::fstat(fd, &st) != 0) {
        cause = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        // st_size gives the length of the content for regular files; for a pipe or a device it
        // would not tell where the last bytes lie.
        cause = "not a regular file";
    } else {
        auto size = static_cast<size_t>(st.st_size);
        bool ok;
        if (size <= key.size()) {
            keySize = size;
            ok = ReadAll(fd, key.data(), size, 0);
        } else {
            keySize = key.size();
            // If the first read fails the second is not tried, so errno still belongs to the
            // failure that is reported.
            ok = ReadAll(fd, key.data(), kCheckKeyPart, 0) &&
                 ReadAll(fd, key.data() + kCheckKeyPart, kCheckKeyPart,
                         static_cast<off_t>(size - kCheckKeyPart));
        }
        // An errno of 0 is ReadAll's sign that the file ended early, for instance because it was
        // cut after fstat.
        if (!ok) cause = errno ? std::strerror(errno) : "file shorter than its size";
    }
    ::close(fd);
    if (!cause.empty()) {
        engine::Log::Error("cannot read '" + file + "': " + cause + " by GetFileCheckCode");
        return {};
    }
    return GetCheckCode(key.data(), keySize);
}

} // namespace resmgr
