/*
 * Covers the file formats and fingerprints by which bundles are described and compared. The
 * fingerprint tests fix the digest text and which bytes of a file enter the check code. The
 * version file and the name-mapping file are then parsed, formatted and parsed again, with the
 * same policy for both: a bad line is logged and skipped, its neighbours are kept, and a later
 * entry replaces an earlier one of the same name. Names are checked while parsing because they go
 * on to become paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "src/resmgr/MD5Helper.h"
#include "src/resmgr/ResHelpper.h"
#include "tests/resmgr_helpers/TempFiles.h"
#include "tests/support/ErrorLog.h"

namespace fs = std::filesystem;
using resmgr::MappingInfo;
using resmgr::MappingTables;
using resmgr::ResHelpper;
using resmgr::VerFileData;
using resmgr::VerInfo;

namespace {

// The period 251 does not line up with powers of two, so blocks at different offsets differ: byte
// 0 is 0, while byte 256 is 5.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>(i % 251);
    return s;
}

// An entry line reads kind, bundle name, MD5, check code, size and update flag. Kind -1 stands for
// the name-mapping file itself.
const char* kServerFile = "version:1.0.7\n"
                          "-1|mapping|5b0e2c6f1a9d4e7b8c3f2a1d0e9b8c7a|7f3e91c0b2d4a6e8f1c3b5d7e9a|3120|0\n"
                          "2|imgres|0d4c8b2a6e1f3a5c7e9b0d2f4a6c8e1b|c2a4e6f8b1d3f5a7c9e2b4d6f8a|524288|0\n"
                          "5|main|a1b2c3d4e5f60718293a4b5c6d7e8f90|1e3c5a7f9b2d4f6a8c1e3b5d7f9|40960|0\n";

} // namespace

// ---- digest text and check code -------------------------------------------------------------

TEST(ResHelpperFingerprint, FileHashDropsLeadingZeroOfEachByte) {
    // d4 1d 8c d9 8f 00 b2 04 e9 80 09 98 ec f8 42 7e
    EXPECT_EQ(ResHelpper::getFileHash(TempFiles::Write("empty.bin", "").string()),
              "d41d8cd98f0b24e980998ecf8427e");
    // The second byte of this digest is 01 and is written as "1", so 31 characters remain of 32.
    EXPECT_EQ(ResHelpper::getFileHash(TempFiles::Write("abc.bin", "abc").string()),
              "90150983cd24fb0d6963f7d28e17f72");
}

// The sizes lie around 128, the sum of the two 64-byte ends that the next test pins down: 129 is
// the first size with a byte between them. The codes drop leading zeros as the file hash does, so
// their lengths differ, 29 characters for the empty input and 32 for 128 bytes.
TEST(ResHelpperFingerprint, CheckCodeKeyBytesBySize) {
    // Expected values: MD5 of the key bytes padded with zeros to 1024 bytes, computed elsewhere.
    struct Case {
        std::string bytes, code;
    } cases[] = {
        {"", "f343b931126a20f133d67c2b18a3b"},
        {std::string(100, 'a'), "97732c21c2722c9b0e91f7e1cf0248f"},
        {Pattern(128), "f8424290b88dd07e6c222616e419de2d"},
        {Pattern(129), "93b34210c1fe06426c75052f4765ce0"},
        {Pattern(1000), "a0b1ffb154512d2d365431ce834f692"},
    };
    for (const Case& c : cases) {
        fs::path file = TempFiles::Write("ck_" + std::to_string(c.bytes.size()), c.bytes);
        EXPECT_EQ(ResHelpper::GetFileCheckCode(file.string()), c.code) << c.bytes.size() << " bytes";
        // The code must not depend on whether the bytes come from a file or from memory.
        EXPECT_EQ(ResHelpper::GetCheckCode(c.bytes.data(), c.bytes.size()), c.code) << c.bytes.size();
    }
}

TEST(ResHelpperFingerprint, CheckCodeSeesOnlyTheEnds) {
    std::string base = Pattern(5000);
    std::string code = ResHelpper::GetCheckCode(base.data(), base.size());
    // Of 5000 bytes the first 64 (0 to 63) and the last 64 (5000 - 64 = 4936 to 4999) count. The
    // positions test both sides of each border and the middle.
    struct Change {
        size_t at;
        bool seen;
    } changes[] = {{0, true},     {63, true},   {64, false}, {2500, false},
                   {4935, false}, {4936, true}, {4999, true}};
    for (const Change& c : changes) {
        std::string damaged = base;
        // XOR with a value other than zero changes the byte in every case, so an equal code can
        // only mean that the byte is not looked at.
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        fs::path file = TempFiles::Write("damaged.bin", damaged);
        EXPECT_EQ(ResHelpper::GetFileCheckCode(file.string()) != code, c.seen) << "byte " << c.at;
    }
}

TEST(ResHelpperFingerprint, UnreadableFileGivesEmptyCodeAndError) {
    ErrorLog log;
    EXPECT_EQ(ResHelpper::GetFileCheckCode("/nonexistent/x.ab"), "");
    EXPECT_TRUE(log.Has("by GetFileCheckCode"));
    // A folder is refused like a missing file, with an empty code.
    EXPECT_EQ(ResHelpper::GetFileCheckCode(fs::temp_directory_path().string()), "");
    EXPECT_EQ(ResHelpper::getFileHash("/nonexistent/x.ab"), "");
    EXPECT_TRUE(log.Has("by getFileHash"));
}

// ---- version file ---------------------------------------------------------------------------

TEST(ResHelpperVerFile, ParsesEntriesInOrderWithLocalNames) {
    VerFileData data;
    ASSERT_TRUE(ResHelpper::PraseVerFile(kServerFile, data));
    EXPECT_EQ(data.szVersion, "1.0.7");
    ASSERT_EQ(data.lstEntries().size(), 3u);
    EXPECT_EQ(data.lstEntries()[0].nType, -1);
    // The mapping file has a fixed local name. Other entries are named from kind, bundle and
    // update flag, so 2, imgres and 0 give "2_imgres_0.ab".
    EXPECT_EQ(ResHelpper::GetLocalFileName(data.lstEntries()[0]), "NameMapping.txt");
    EXPECT_EQ(ResHelpper::GetLocalFileName(data.lstEntries()[1]), "2_imgres_0.ab");
    EXPECT_EQ(ResHelpper::GetLocalFileName(data.lstEntries()[2]), "5_main_0.ab");
    // Find takes the local file name, not the bundle name. The flag is part of it, which is why
    // the name with 1 is not found below.
    const VerInfo* img = data.Find("2_imgres_0.ab");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->szABName, "imgres");
    EXPECT_EQ(img->szMd5, "0d4c8b2a6e1f3a5c7e9b0d2f4a6c8e1b");
    EXPECT_EQ(img->szCkCode, "c2a4e6f8b1d3f5a7c9e2b4d6f8a");
    EXPECT_EQ(img->nFileSize, 524288);
    EXPECT_EQ(img->nIsNeedUpdate, 0);
    EXPECT_EQ(data.Find("2_imgres_1.ab"), nullptr);
}

TEST(ResHelpperVerFile, CrLfAndRepeatedNamesAndRoundTrip) {
    // Line ends of either kind are accepted and the blank line is passed over without becoming an
    // entry.
    std::string text = "version:2.0\r\n"
                       "2|imgres|aa|bb|10|0\r\n"
                       "\r\n"
                       "2|evt|cc|dd|20|1\r\n"
                       "2|imgres|ee|ff|30|0\r\n"; // same local file as the first entry: later counts
    VerFileData data;
    ASSERT_TRUE(ResHelpper::PraseVerFile(text, data));
    EXPECT_EQ(data.szVersion, "2.0");
    ASSERT_EQ(data.lstEntries().size(), 2u);
    // The later imgres line takes over the place of the first one, so evt stays second.
    EXPECT_EQ(data.lstEntries()[0].szMd5, "ee");
    EXPECT_EQ(data.lstEntries()[0].nFileSize, 30);
    EXPECT_EQ(ResHelpper::GetLocalFileName(data.lstEntries()[1]), "2_evt_1.ab");

    VerFileData again;
    // Parsing what was formatted must give back the same entries in the same order.
    ASSERT_TRUE(ResHelpper::PraseVerFile(ResHelpper::FormatVerFile(data), again));
    EXPECT_EQ(again.szVersion, data.szVersion);
    EXPECT_EQ(again.lstEntries(), data.lstEntries());
    EXPECT_EQ(ResHelpper::FormatVerLine(data.lstEntries()[1]), "2|evt|cc|dd|20|1");
}

TEST(ResHelpperVerFile, VersionLineRules) {
    // The line must start with "version" in lower case; the character after it is dropped whatever
    // it is. So "versionX1.2" gives "1.2", and a bare "version" gives an empty version.
    struct Case {
        std::string line;
        bool accepted;
        std::string version;
    } cases[] = {
        {"version:1.0.7", true, "1.0.7"},
        {"version:", true, ""},
        {"version", true, ""},
        {"versionX1.2", true, "1.2"},
        {"Version:1.0", false, ""},
        {"versio", false, ""},
        {"", false, ""},
        {" version:1", false, ""},
    };
    for (const Case& c : cases) {
        // A refused line must leave the output as it was, which this marker shows.
        std::string v = "unset";
        EXPECT_EQ(ResHelpper::ReadVersionLine(c.line, v), c.accepted) << c.line;
        EXPECT_EQ(v, c.accepted ? c.version : "unset") << c.line;
    }
}

TEST(ResHelpperVerFile, FileWithoutVersionLineIsEmpty) {
    for (std::string text : {std::string(""), std::string("2|imgres|aa|bb|10|0\n"), std::string("ver\n")}) {
        ErrorLog log;
        VerFileData data;
        // Old content is put in first: a failed parse has to clear it, not leave a mix of old and
        // new.
        data.szVersion = "old";
        data.Add(VerInfo{});
        EXPECT_FALSE(ResHelpper::PraseVerFile(text, data)) << text;
        EXPECT_EQ(data.szVersion, "");
        EXPECT_TRUE(data.lstEntries().empty());
        EXPECT_TRUE(log.Has("no version line")) << text;
    }
}

TEST(ResHelpperVerFile, BadLinesAreLoggedAndSkipped) {
    // Empty fields are dropped before counting, so "2||imgres|aa|bb|10" has five and not six.
    // Numbers must fill their field completely: "10k" and " 1" are refused. The size 99999999999
    // is beyond 32 bits. Kinds end at 8, and -1 is the only negative one.
    struct Case {
        std::string line, error;
    } cases[] = {
        {"2|imgres|aa|bb|10", "5 fields, needs 6"},
        {"2||imgres|aa|bb|10", "5 fields, needs 6"}, // the empty field is dropped
        {"2|imgres|aa|bb|10|0|x", "7 fields, needs 6"},
        {"x|imgres|aa|bb|10|0", "kind 'x'"},
        {"9|imgres|aa|bb|10|0", "kind '9'"},
        {"-2|imgres|aa|bb|10|0", "kind '-2'"},
        {"2|imgres|aa|bb|10k|0", "size '10k'"},
        {"2|imgres|aa|bb|-5|0", "size '-5'"},
        {"2|imgres|aa|bb|99999999999|0", "size '99999999999'"},
        {"2|imgres|aa|bb|10|2", "update flag '2'"},
        {"2|imgres|aa|bb|10| 1", "update flag ' 1'"},
        // Bundle names become cache paths and URLs.
        {"2|../../x|aa|bb|10|0", "'../../x' is not a safe file name"},
        {"2|x/../../y|aa|bb|10|0", "'x/../../y' is not a safe file name"},
        {"2|..|aa|bb|10|0", "'..' is not a safe file name"},
        {"2|/etc|aa|bb|10|0", "'/etc' is not a safe file name"},
        {"2|sub/x|aa|bb|10|0", "'sub/x' is not a safe file name"},
        {"2|a\\b|aa|bb|10|0", "is not a safe file name"},
        {"2|c:x|aa|bb|10|0", "is not a safe file name"},
        {"-1|../m|aa|bb|10|0", "is not a safe file name"},
    };
    for (const Case& c : cases) {
        ErrorLog log;
        VerFileData data;
        // The bad line stands between two good ones of kinds 5 and 1, which shows that parsing
        // goes on after it and keeps the order.
        std::string text = "version:1\n5|main|m|c|1|0\n" + c.line + "\n1|main|m2|c2|2|0\n";
        ASSERT_TRUE(ResHelpper::PraseVerFile(text, data)) << c.line;
        ASSERT_EQ(data.lstEntries().size(), 2u) << c.line;
        EXPECT_EQ(data.lstEntries()[0].nType, 5);
        EXPECT_EQ(data.lstEntries()[1].nType, 1);
        ASSERT_EQ(log.errors.size(), 1u) << c.line;
        EXPECT_NE(log.errors[0].find(c.error), std::string::npos) << log.errors[0];
    }
}

TEST(ResHelpperVerFile, UnwritableEntriesAreLeftOut) {
    ErrorLog log;
    VerFileData data;
    data.szVersion = "3";
    // The struct begins with name and kind, the written line with kind and name, hence
    // "2|ok|m|c|1|0".
    data.Add(VerInfo{"ok", 2, "m", "c", 1, 0});
    // These three could not be read back: a bar in the name would add a field, an empty name would
    // lose one, and 3 is no update flag. Each is logged and left out.
    data.Add(VerInfo{"a|b", 2, "m", "c", 1, 0});
    data.Add(VerInfo{"", 2, "m", "c", 1, 0});
    data.Add(VerInfo{"x", 2, "m", "c", 1, 3});
    EXPECT_EQ(ResHelpper::FormatVerFile(data), "version:3\n2|ok|m|c|1|0\n");
    EXPECT_EQ(log.errors.size(), 3u);
}

// ---- name-mapping file ----------------------------------------------------------------------

TEST(ResHelpperMapping, ParsesIntoTablesOfTheirKind) {
    MappingTables tables;
    // Sits in a kind that the text below does not mention, so it disappears only if all tables are
    // cleared and not just the ones being filled.
    tables[3]["stale"] = MappingInfo{"stale", "main", 0, 3, "prefab"};
    // A line reads name, extension, kind, bundle and update flag. The kind picks the table and the
    // name, slashes included, is the key. The last line has no line end and must still count.
    std::string text = "imgres/mainPage/mainbk|png|2|imgres|0\r\n"
                       "bgm|ogg|1|main|0\n"
                       "ch0012|asset|8|main|0\n"
                       "evt/Banner|png|2|evt|1";
    EXPECT_EQ(ResHelpper::ParseMappingFile(text, tables), 4);
    EXPECT_TRUE(tables[3].empty()) << "old tables are replaced";
    // Checked with count first, because operator[] would create a missing entry.
    ASSERT_EQ(tables[2].count("imgres/mainPage/mainbk"), 1u);
    EXPECT_EQ(tables[2]["imgres/mainPage/mainbk"],
              (MappingInfo{"imgres/mainPage/mainbk", "imgres", 0, 2, "png"}));
    EXPECT_EQ(tables[2]["evt/Banner"], (MappingInfo{"evt/Banner", "evt", 1, 2, "png"}));
    EXPECT_EQ(tables[1]["bgm"].szExtName, "ogg");
    EXPECT_EQ(tables[8]["ch0012"].szBundleName, "main");
}

TEST(ResHelpperMapping, BadLinesAreLoggedAndSkipped) {
    // Kind -1 is refused here, though the version file accepts it: a mapping entry needs a table
    // to go into. A slash is allowed in a file name but not a way up out of the folder or an
    // absolute path.
    struct Case {
        std::string line, error;
    } cases[] = {
        {"bgm|ogg|1|main", "4 fields, needs 5"},
        {"bgm||ogg|1|main", "4 fields, needs 5"},
        {"bgm|ogg|1|main|0|x", "6 fields, needs 5"},
        {"bgm|ogg|one|main|0", "kind 'one'"},
        {"bgm|ogg|9|main|0", "kind '9'"},
        {"bgm|ogg|-1|main|0", "kind '-1'"},
        {"bgm|ogg|1|main|yes", "update flag 'yes'"},
        // Names become paths the loader opens and bundle files it looks for.
        {"../../etc/passwd|ogg|1|main|0", "unsafe path"},
        {"a/../../b|ogg|1|main|0", "unsafe path"},
        {"/abs|ogg|1|main|0", "unsafe path"},
        {"bgm|ogg/../x|1|main|0", "unsafe path"},
        {"bgm|ogg|1|../../x|0", "unsafe path"},
        {"bgm|ogg|1|x/../../y|0", "unsafe path"},
        {"bgm|ogg|1|..|0", "unsafe path"},
        {"b\\gm|ogg|1|main|0", "unsafe path"},
    };
    for (const Case& c : cases) {
        ErrorLog log;
        MappingTables tables;
        EXPECT_EQ(ResHelpper::ParseMappingFile("a|png|2|main|0\n" + c.line + "\nb|png|2|main|0\n", tables), 2)
            << c.line;
        EXPECT_EQ(tables[2].size(), 2u);
        // Many of the bad lines name kind 1, so an entry there would mean that a line was partly
        // taken.
        EXPECT_TRUE(tables[1].empty());
        ASSERT_EQ(log.errors.size(), 1u) << c.line;
        EXPECT_NE(log.errors[0].find(c.error), std::string::npos) << log.errors[0];
    }
}

TEST(ResHelpperMapping, RepeatedNameInKindLaterCounts) {
    ErrorLog log;
    MappingTables tables;
    // Three lines but two entries: names are unique per kind, so the "a" of kind 5 stands beside
    // that of kind 2, while the third line replaces the first and is logged as repeated.
    EXPECT_EQ(ResHelpper::ParseMappingFile("a|png|2|main|0\na|png|5|main|0\na|svg|2|other|1\n", tables), 2);
    EXPECT_EQ(tables[2]["a"], (MappingInfo{"a", "other", 1, 2, "svg"}));
    EXPECT_EQ(tables[5].size(), 1u);
    EXPECT_TRUE(log.Has("repeated in kind 2"));
}

TEST(ResHelpperMapping, RoundTripAndBundleFileNames) {
    // The struct order is name, bundle, update flag, kind and extension, which differs from the
    // order in the file.
    std::vector<MappingInfo> entries = {{"imgres/mainPage/mainbk", "imgres", 0, 2, "png"},
                                        {"GameLoader", "main", 0, 0, "prefab"},
                                        {"evt/Banner", "evt", 1, 2, "png"}};
    std::string text = ResHelpper::FormatMappingFile(entries);
    // Formatting keeps the order given, so the first entry is the first line.
    EXPECT_EQ(text.substr(0, text.find('\n')), "imgres/mainPage/mainbk|png|2|imgres|0");
    MappingTables tables;
    EXPECT_EQ(ResHelpper::ParseMappingFile(text, tables), 3);
    for (const MappingInfo& e : entries)
        EXPECT_EQ(tables[static_cast<size_t>(e.nResType)][e.szFileName], e);

    // The arguments are kind, bundle name and update flag, joined by underscores in that order.
    EXPECT_EQ(ResHelpper::GetABFileName(2, "imgres", 0), "2_imgres_0.ab");
    EXPECT_EQ(ResHelpper::GetABFileName(3, "mainPage", 1), "3_mainPage_1.ab");
}
