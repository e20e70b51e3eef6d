#pragma once
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/resmgr/ResType.h"

namespace resmgr {

// One entry of a version file: a bundle (kind 0..8) or the name-mapping file (kind -1).
struct VerInfo {
    std::string szABName;  // bundle name ("mapping" for the name-mapping file)
    int nType = 0;         // resource kind, -1 for the name-mapping file
    std::string szMd5;     // MD5 text as written by the content side (ResHelpper::getFileHash)
    std::string szCkCode;  // file check code (ResHelpper::GetFileCheckCode)
    int nFileSize = 0;     // bytes
    int nIsNeedUpdate = 0; // update-content flag, 0 or 1

    bool operator==(const VerInfo&) const = default;
};

// One line of the name-mapping file.
struct MappingInfo {
    std::string szFileName;   // resource name: path inside its kind's folder, "/"-separated, no extension
    std::string szBundleName; // bundle name, letter case kept
    int nIsUpdate = 0;        // 0 or 1
    int nResType = 0;         // resource kind 0..8
    std::string szExtName;    // extension without the dot

    bool operator==(const MappingInfo&) const = default;
};

// A parsed version file. Entries keep the file's order, one per local file name.
class VerFileData {
public:
    std::string szVersion; // "" when the file has no version line

    const std::vector<VerInfo>& lstEntries() const { return _lstEntries; }
    // Appends an entry, or puts it in the place of the entry with the same local file name.
    void Add(VerInfo info);
    void Reserve(size_t entries);
    // The entry whose local file name is `localName`, or nullptr. Constant time: a server's file
    // may list tens of thousands of entries.
    const VerInfo* Find(const std::string& localName) const;

private:
    std::vector<VerInfo> _lstEntries;
    std::unordered_map<std::string, size_t> _index; // local file name -> position in _lstEntries
};

// Name-mapping tables, one per resource kind: resource name -> entry.
using MappingTable = std::unordered_map<std::string, MappingInfo>;
using MappingTables = std::array<MappingTable, ERT_MAX>;

// Readers and writers of the resource-side files (version file, name-mapping file, bundle file
// names) and the two fingerprints written into the version file. Readers never throw: a bad
// line is logged as an error and left out, the rest of the file still counts.
class ResHelpper {
public:
    static constexpr int kKindCount = ERT_MAX;
    static constexpr int kMappingKind = -1;
    static constexpr const char* kVersionFile = "VersionFile.txt";
    static constexpr const char* kMappingFile = "NameMapping.txt";
    static constexpr const char* kBundleExt = "ab";

    // --- text helpers -------------------------------------------------------------------------
    // Lines of a text, either line ending; a final line ending adds no empty line.
    static std::vector<std::string> SplitLines(const std::string& text);
    // Fields of a "|"-separated line with empty fields dropped.
    static std::vector<std::string> SplitFields(const std::string& line);
    // Whole-field decimal integer (optional leading '-'). False on anything else or overflow.
    static bool ParseInt(const std::string& field, int& out);

    // --- file names ---------------------------------------------------------------------------
    // "{kind}_{bundle}_{flag}.ab", e.g. 2_imgres_0.ab.
    static std::string GetABFileName(int nType, const std::string& szBundle, int nIsUpdate);
    // "NameMapping.txt" for kind -1, otherwise the bundle file name.
    static std::string GetLocalFileName(const VerInfo& info);
    // Names read from the resource server become cache paths and URLs: they must pass the rule
    // the bundle writer applies to asset names (engine::AssetPath::IsSafeEntryName). A bundle
    // name must also be one path component, since bundle files lie flat in one folder.
    static bool IsSafeBundleName(const std::string& szBundle);

    // --- version file -------------------------------------------------------------------------
    // True when the line's first seven characters are "version"; the version is everything from
    // the ninth character on ("" when the line is shorter).
    static bool ReadVersionLine(const std::string& line, std::string& szVersion);
    // One entry line "kind|bundle|md5|check|size|flag". False (logged) when malformed or when
    // the bundle name is unsafe (see IsSafeBundleName).
    static bool ParseVerLine(const std::string& line, VerInfo& out);
    // Whole file. Without a version line: logs an error, leaves `out` empty and returns false.
    // A later line with an already seen local file name replaces that entry in its place.
    // Malformed entry lines are logged and left out; `nRejected`, when given, gets their number.
    static bool PraseVerFile(const std::string& text, VerFileData& out, int* nRejected = nullptr);
    // The entry line without line ending; "" (logged) for an entry that would not read back.
    static std::string FormatVerLine(const VerInfo& info);
    // "version:" + version, then one line per entry, each ended by "\n". Unwritable entries are
    // left out (logged).
    static std::string FormatVerFile(const VerFileData& data);

    // --- name-mapping file --------------------------------------------------------------------
    // One line "name|ext|kind|bundle|flag". False (logged) when malformed or when a name is
    // unsafe: resource and bundle names must pass engine::AssetPath::IsSafeEntryName, the
    // extension must be one safe path component.
    static bool ParseMappingLine(const std::string& line, MappingInfo& out);
    // Replaces all nine tables with new ones and adds every good line to the table of its kind.
    // A name repeated within a kind is logged and the later line counts. Returns the number of
    // entries in the tables afterwards.
    static int ParseMappingFile(const std::string& text, MappingTables& tables);
    static std::string FormatMappingLine(const MappingInfo& info);
    static std::string FormatMappingFile(const std::vector<MappingInfo>& entries);

    // --- fingerprints -------------------------------------------------------------------------
    // Digest text of the content side: each of the 16 bytes in lower-case hexadecimal without
    // leading zero (1 or 2 characters each), concatenated.
    static std::string DigestToText(const std::array<unsigned char, 16>& digest);
    // MD5 of the whole file in that text form; "" (logged) when the file cannot be read.
    static std::string getFileHash(const std::string& file);
    // Quick fingerprint reading at most 128 bytes: MD5 of a 1024-byte zero-filled buffer that
    // starts with the file's key bytes (all of a file up to 64 bytes; else its first 64 bytes
    // followed by the rest up to 64 more bytes, or by its last 64 bytes when longer), in the
    // text form above. "" (logged) when the file cannot be read.
    static std::string GetFileCheckCode(const std::string& file);
    // The same over bytes in memory.
    static std::string GetCheckCode(const void* data, size_t size);
};

} // namespace resmgr
