/*
 * Checks the bundle reader and writer against each other and against archives that are damaged,
 * cut short or made by libzip. SampleArchive turns a fixed list of assets into archive bytes;
 * BundleLookup opens them once from a file and once from memory and runs the same lookups on both.
 * The BundleOpen tests change single bytes at known places of the zip layout, or have WriteTweaked
 * build an archive, and then check what opens and what reads. The BundleWriterTest tests cover
 * refused names, repeatable output and replacing a file. LogCapture counts the messages, because
 * how often something is logged is part of the expected behaviour.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <zip.h>

#include "engine/bundle/Bundle.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/core/Log.h"

using engine::AssetType;
using engine::Bundle;
using engine::BundleWriter;
using Bytes = std::vector<std::uint8_t>;

namespace {

namespace fs = std::filesystem;

// Collects what the code under test logs.
class LogCapture {
public:
    LogCapture() {
        // SetSink returns the sink that was active, and the destructor puts it back. Captures can
        // therefore follow each other or nest, as long as the last one made goes first.
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
            if (level == engine::LogLevel::Warning) warnings.push_back(msg);
        });
    }
    ~LogCapture() { engine::Log::SetSink(std::move(old_)); }
    std::vector<std::string> errors, warnings;

private:
    engine::Log::Sink old_;
};

// Works only inside a running test, since the folder is named after it and the process id. Each
// call empties the folder: a test that calls it again in a loop starts every round clean, but
// loses the files of the round before.
fs::path TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Names of parameterized tests contain '/', which would make nested folders here.
    std::replace(name.begin(), name.end(), '/', '_');
    fs::path dir = fs::path(BP_BUILD_DIR) / "test-tmp" / "engine_bundle" / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The stream closes on return, so the bytes are in the file before a caller opens it as a bundle.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same size and seed give the same bytes, so tests rebuild the expected content instead of
// keeping it. With seed 2 the first bytes are 2 and 133. Without the i >> 7 part the pattern would
// repeat every 256 bytes.
Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>((i * 131u + seed) ^ (i >> 7));
    return b;
}

const std::string kImg = "assets/resfile/image/";

// The contents of the test bundle; names as a content build might hand them over (mixed case).
std::vector<std::pair<std::string, Bytes>> SampleAssets() {
    // 20000 equal bytes compress very well; the tests of damaged entries rely on this asset being
    // deflated, while the pictures are stored.
    const std::string longText(20000, 'x');
    // The order matters, since listings and ties between equal matches follow it: 1, 2, 10 is
    // neither sorted as text nor to be changed. Several names are near misses on purpose, such as
    // notmainbk beside mainbk and bao10 beside bao1.
    return {
        {"Assets/resfile/image/imgres/mainPage/mainbk.png", Pattern(3000, 1)},
        {"assets/resfile/image/imgres/mainpage/btn.png", Pattern(100, 2)},
        {"assets/resfile/image/imgres/sidepage/btn.png", Pattern(101, 3)},
        {"assets/resfile/image/imgres/bk.png", Pattern(50, 4)},
        {"assets/resfile/image/bk.png", Pattern(51, 5)},
        {"assets/resfile/image/notmainbk.png", Pattern(52, 6)},
        {"assets/resfile/image/mainbk.txt", {'t', 'x', 't'}},
        {"assets/resfile/image/multiple/bao1/1.png", Pattern(10, 7)},
        {"assets/resfile/image/multiple/bao1/2.png", Pattern(11, 8)},
        {"assets/resfile/image/multiple/bao1/10.png", Pattern(12, 9)},
        {"assets/resfile/image/multiple/bao1/sub/x.png", Pattern(13, 10)},
        {"assets/resfile/image/multiple/bao10/1.png", Pattern(14, 11)},
        {"assets/resfile/sound/BGM.ogg", Pattern(400, 12)},
        {"assets/resfile/sound/click.wav", Pattern(401, 13)},
        {"assets/resfile/script/readme.txt", Bytes(longText.begin(), longText.end())},
        {"assets/resfile/script/说明.txt", {'z', 'h'}},
        {"assets/resfile/script/empty.txt", {}},
        {"assets/resfile/prefabs/mainpage/page1.prefab", {'{', '}'}},
        {"assets/resfile/chapter/ch0012.asset", {'{', '}', '\n'}},
        {"assets/resfile/3dpref/rotatermat.mat", {'m'}},
    };
}

// A failed Add or Write is reported as a test failure, but the function still returns what it has,
// so callers may see a second failure that follows from it.
Bytes SampleArchive() {
    BundleWriter writer;
    for (auto& [name, bytes] : SampleAssets()) EXPECT_TRUE(writer.Add(name, bytes)) << name;
    Bytes out;
    EXPECT_TRUE(writer.Write(out));
    return out;
}

// Every test of lookups runs on a bundle opened from a file and on one opened from memory.
class BundleLookup : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        const Bytes archive = SampleArchive();
        if (GetParam()) {
            const fs::path path = TempDir() / "2_imgres_0.ab";
            WriteBytes(path, archive);
            bundle = Bundle::OpenFile(path.string());
        } else {
            bundle = Bundle::OpenMemory(archive, "2_imgres_0.ab");
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it.
        ASSERT_TRUE(bundle);
    }
    std::shared_ptr<Bundle> bundle;
};

// The generator turns the parameter into a readable suffix, File for true and Memory for false.
INSTANTIATE_TEST_SUITE_P(Source, BundleLookup, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_P(BundleLookup, ListsLowerCaseNamesInArchiveOrder) {
    const auto assets = SampleAssets();
    ASSERT_EQ(bundle->AssetNames().size(), assets.size());
    for (std::size_t i = 0; i < assets.size(); ++i) {
        std::string lower = assets[i].first;
        // The cast matters for the Chinese name: its UTF-8 bytes may be negative as char, and
        // std::tolower is undefined for those.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(bundle->AssetNames()[i], lower);
    }
    // Contains ignores case and takes backslashes for slashes, but it wants the whole path:
    // neither a missing extension nor a missing first folder is filled in.
    EXPECT_TRUE(bundle->Contains("ASSETS/resfile/image/imgres/MAINPAGE/mainbk.png"));
    EXPECT_TRUE(bundle->Contains("assets\\resfile\\sound\\bgm.ogg"));
    EXPECT_FALSE(bundle->Contains("assets/resfile/sound/bgm"));
    EXPECT_FALSE(bundle->Contains("resfile/sound/bgm.ogg"));
}

TEST_P(BundleLookup, ReadsExactBytesByFullName) {
    for (const auto& [name, bytes] : SampleAssets()) {
        // Starts with a stray byte, so a read that appended or left the buffer alone would show,
        // most of all for empty.txt, whose result must be empty.
        Bytes got{0xff};
        EXPECT_TRUE(bundle->Read(name, got)) << name;
        EXPECT_EQ(got, bytes) << name;
    }
    std::string text;
    EXPECT_TRUE(bundle->ReadText("assets/resfile/script/说明.txt", text));
    EXPECT_EQ(text, "zh");
}

struct FindCase {
    const char* name;
    AssetType type;
    std::string expected; // "" when nothing matches
    // True when more than one asset matches; Find then still answers, but logs one warning.
    bool ambiguous;
};

TEST_P(BundleLookup, FindsByResourceName) {
    // A name without extension is compared with the last components of each path, and the type
    // decides which extensions count. "MAINBK" as a texture passes over mainbk.txt by its type and
    // notmainbk.png because only part of a component matches, which leaves one picture and no
    // warning. "bk" fits two pictures, so the one with fewer folders wins and a warning is logged.
    // A name that carries its extension, such as "mainbk.png", finds nothing.
    const std::vector<FindCase> cases = {
        {"imgres/mainPage/mainbk", AssetType::Texture, kImg + "imgres/mainpage/mainbk.png", false},
        {"MAINBK", AssetType::Texture, kImg + "imgres/mainpage/mainbk.png", false},
        {"mainbk", AssetType::Text, kImg + "mainbk.txt", false},
        {"mainpage/btn", AssetType::Texture, kImg + "imgres/mainpage/btn.png", false},
        {"SidePage/Btn", AssetType::Texture, kImg + "imgres/sidepage/btn.png", false},
        // Same length and depth: archive order decides, and the ambiguity is reported.
        {"btn", AssetType::Texture, kImg + "imgres/mainpage/btn.png", true},
        // The shallower of two matches wins.
        {"bk", AssetType::Texture, kImg + "bk.png", true},
        {"imgres/bk", AssetType::Texture, kImg + "imgres/bk.png", false},
        {"bgm", AssetType::AudioClip, "assets/resfile/sound/bgm.ogg", false},
        {"click", AssetType::AudioClip, "assets/resfile/sound/click.wav", false},
        {"page1", AssetType::Template, "assets/resfile/prefabs/mainpage/page1.prefab", false},
        {"ch0012", AssetType::DataAsset, "assets/resfile/chapter/ch0012.asset", false},
        {"RotaterMat", AssetType::Material, "assets/resfile/3dpref/rotatermat.mat", false},
        {"说明", AssetType::Text, "assets/resfile/script/说明.txt", false},
        {"multiple/bao1/1", AssetType::Texture, kImg + "multiple/bao1/1.png", false},
        {"/imgres\\mainpage\\mainbk", AssetType::Texture, kImg + "imgres/mainpage/mainbk.png", false},
        {"assets/resfile/sound/bgm", AssetType::Any, "assets/resfile/sound/bgm.ogg", false},
        // Whole path components only: "mainbk" is not the end of "notmainbk".
        {"ainbk", AssetType::Texture, "", false},
        {"pagE/mainbk", AssetType::Texture, "", false},
        {"bgm", AssetType::Texture, "", false},
        {"readme", AssetType::Template, "", false},
        {"nosuch", AssetType::Any, "", false},
        {"mainbk.png", AssetType::Texture, "", false},
    };
    for (const FindCase& c : cases) {
        // A new capture for each case keeps the counts separate.
        LogCapture log;
        EXPECT_EQ(bundle->Find(c.name, c.type), c.expected) << c.name;
        EXPECT_EQ(log.warnings.size(), c.ambiguous ? 1u : 0u) << c.name;
        EXPECT_TRUE(log.errors.empty()) << c.name;
    }
    // Best match first, not archive order: imgres/bk.png was added before bk.png, yet the
    // shallower one leads.
    const std::vector<std::string> both = {kImg + "bk.png", kImg + "imgres/bk.png"};
    EXPECT_EQ(bundle->FindAll("BK", AssetType::Texture), both);
}

TEST_P(BundleLookup, ReadByNameCombinesFindAndRead) {
    Bytes got;
    ASSERT_TRUE(bundle->ReadByName("imgres/mainpage/mainbk", AssetType::Texture, got));
    EXPECT_EQ(got, Pattern(3000, 1));
    LogCapture log;
    // The buffer still holds the 3000 bytes of the first read; a miss must empty it, so that a
    // caller who ignores the result does not use old data.
    EXPECT_FALSE(bundle->ReadByName("nosuch", AssetType::Texture, got));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(log.errors.empty()); // a missing name is an answer, not a fault
}

TEST_P(BundleLookup, ListsFolders) {
    struct Case {
        const char* folder;
        AssetType type;
        bool recursive;
        std::vector<std::string> expected;
    };
    const std::string bao = kImg + "multiple/bao1/";
    // The folder is matched by whole components at any depth: "bao10" finds multiple/bao10, while
    // "multiple/bao" finds nothing although two folder names begin that way. Case and a final
    // slash do not matter. The empty name stands for the root, so without recursion it gives
    // nothing, because every asset lies in some folder.
    const std::vector<Case> cases = {
        {"multiple/bao1", AssetType::Texture, false, {bao + "1.png", bao + "2.png", bao + "10.png"}},
        {"Multiple/Bao1/", AssetType::Texture, true,
         {bao + "1.png", bao + "2.png", bao + "10.png", bao + "sub/x.png"}},
        {"bao10", AssetType::Any, true, {kImg + "multiple/bao10/1.png"}},
        {"imgres/mainPage", AssetType::Any, true, {kImg + "imgres/mainpage/mainbk.png", kImg + "imgres/mainpage/btn.png"}},
        {"sound", AssetType::AudioClip, true, {"assets/resfile/sound/bgm.ogg", "assets/resfile/sound/click.wav"}},
        {"", AssetType::Material, true, {"assets/resfile/3dpref/rotatermat.mat"}},
        {"", AssetType::Any, false, {}},
        {"multiple/bao", AssetType::Any, true, {}},
        {"nosuch", AssetType::Any, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(bundle->ListFolder(c.folder, c.type, c.recursive), c.expected) << c.folder;
    // With the other arguments left at their defaults the listing takes every type and goes into
    // subfolders, which gives all 20 assets.
    EXPECT_EQ(bundle->ListFolder("").size(), SampleAssets().size());
}

TEST_P(BundleLookup, BadRequestsAreLoggedAndAnswerEmpty) {
    LogCapture log;
    Bytes got{1, 2};
    EXPECT_FALSE(bundle->Read("assets/resfile/image/none.png", got));
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(bundle->Find("", AssetType::Texture), "");
    EXPECT_EQ(bundle->Find(" / ", AssetType::Texture), "");
    // One error for each of the three calls. A name that is empty, or has nothing left once blanks
    // and slashes are gone, is a bad request and is logged, unlike an unknown name, which Find
    // answers without an error.
    EXPECT_EQ(log.errors.size(), 3u);
}

TEST_P(BundleLookup, ConcurrentReadsGiveTheRightBytes) {
    const auto assets = SampleAssets();
    std::vector<std::thread> threads;
    // One counter for each thread, so the threads share no memory that they write to; the check
    // itself is made after they have joined.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop changes it while the thread is already running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round) {
                // Thread t starts at asset t, so the threads tend to read different entries at the
                // same time. 30 rounds over 20 assets take every thread through the whole list.
                const auto& [name, bytes] = assets[static_cast<std::size_t>(round + t) % assets.size()];
                Bytes got;
                if (!bundle->Read(name, got) || got != bytes) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Files that are no bundle: each is refused with an error, from a file and from memory.
TEST(BundleOpen, RefusesWhatIsNotAZipArchive) {
    const Bytes good = SampleArchive();
    struct Case {
        const char* label;
        Bytes bytes;
    };
    // The signature of a local file header, so the data looks like a zip at its start but has no
    // directory or end record.
    Bytes pkStart = {'P', 'K', 3, 4};
    const Bytes noise = Pattern(500, 42);
    pkStart.insert(pkStart.end(), noise.begin(), noise.end());
    Bytes badDirectory = good;
    // Point the end record at a central directory that is not there.
    const Bytes endRecord = {'P', 'K', 5, 6};
    // Searched from the back, since the end record closes the archive and the same four bytes
    // could occur earlier in asset data.
    const auto eocd = std::find_end(badDirectory.begin(), badDirectory.end(), endRecord.begin(), endRecord.end());
    ASSERT_NE(eocd, badDirectory.end());
    const auto eocdAt = static_cast<std::size_t>(eocd - badDirectory.begin());
    // Bytes 16 to 19 of the end record hold the offset of the central directory, lowest byte
    // first. The XOR always changes that byte, so the offset no longer points at the directory.
    badDirectory[eocdAt + 16] ^= 0x55;

    // The end record is 22 bytes long when there is no archive comment, so cutting 11 bytes leaves
    // half of it, and cutting one byte breaks its last field, the comment length.
    const std::vector<Case> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"empty", {}},
        {"half", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"last byte missing", Bytes(good.begin(), good.end() - 1)},
        {"end record only half", Bytes(good.begin(), good.end() - 11)},
        {"zip header then noise", pkStart},
        {"directory offset wrong", badDirectory},
    };
    const fs::path dir = TempDir();
    for (const Case& c : cases) {
        {
            // The inner block ends this capture before the file is opened, so the errors of the
            // two ways are counted apart.
            LogCapture log;
            EXPECT_EQ(Bundle::OpenMemory(c.bytes, c.label), nullptr) << c.label;
            EXPECT_EQ(log.errors.size(), 1u) << c.label;
        }
        const fs::path path = dir / (std::string(c.label) + ".ab");
        WriteBytes(path, c.bytes);
        LogCapture log;
        EXPECT_EQ(Bundle::OpenFile(path.string()), nullptr) << c.label;
        ASSERT_EQ(log.errors.size(), 1u) << c.label;
        // An error about a file has to name its path, so that the broken bundle can be found among
        // many.
        EXPECT_NE(log.errors[0].find(path.string()), std::string::npos) << log.errors[0];
    }
}

TEST(BundleOpen, RefusesMissingFilesAndFolders) {
    const fs::path dir = TempDir();
    // A file that does not exist, a folder, and an empty path: each gives a null bundle and
    // exactly one error.
    for (const std::string& path : {(dir / "none.ab").string(), dir.string(), std::string()}) {
        LogCapture log;
        EXPECT_EQ(Bundle::OpenFile(path), nullptr) << path;
        EXPECT_EQ(log.errors.size(), 1u) << path;
    }
}

TEST(BundleOpen, DamagedAssetFailsAloneAndOthersStillRead) {
    Bytes archive = SampleArchive();
    // Pictures are stored uncompressed, so their bytes can be found and spoiled in place.
    const Bytes target = Pattern(3000, 1);
    const auto at = std::search(archive.begin(), archive.end(), target.begin(), target.end());
    ASSERT_NE(at, archive.end());
    *(at + 1500) ^= 0xff;
    // Opening succeeds, because the directory is intact and the contents are not checked until an
    // entry is read.
    auto bundle = Bundle::OpenMemory(archive, "damaged.ab");
    ASSERT_TRUE(bundle);
    LogCapture log;
    Bytes got;
    EXPECT_FALSE(bundle->Read(kImg + "imgres/mainpage/mainbk.png", got));
    // A failed read leaves no partial or spoiled bytes in the buffer.
    EXPECT_TRUE(got.empty());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("damaged"), std::string::npos) << log.errors[0];
    EXPECT_TRUE(bundle->Read(kImg + "imgres/mainpage/btn.png", got));
    EXPECT_EQ(got, Pattern(100, 2));
}

// A bundle file reads its entries without libzip's reader; a spoiled byte must still be caught,
// in a stored entry (by its CRC) and in a deflated one (by the inflater or the CRC).
TEST(BundleOpen, DamagedEntryOfAFileFailsAloneAndOthersStillRead) {
    struct Case {
        std::string label, asset;
    };
    const std::string text = "assets/resfile/script/readme.txt";
    // The two entries take different paths through the reader: the picture is copied as it lies in
    // the file, the text goes through the inflater.
    for (const Case& c : {Case{"stored", kImg + "imgres/mainpage/mainbk.png"}, Case{"deflated", text}}) {
        Bytes archive = SampleArchive();
        if (c.label == "stored") {
            const Bytes target = Pattern(3000, 1);
            const auto at = std::search(archive.begin(), archive.end(), target.begin(), target.end());
            ASSERT_NE(at, archive.end());
            *(at + 1500) ^= 0xff;
        } else {
            // The first copy of the name is in the entry's local header; its data follows the extra field.
            const auto at = std::search(archive.begin(), archive.end(), text.begin(), text.end());
            ASSERT_NE(at, archive.end());
            // The length of the extra field is the last field of the local header, so its two
            // bytes stand right before the name, low byte first. The data starts after the name
            // and the extra field; with no extra field the flipped byte is at + 32 + 1, the second
            // byte of the deflated data.
            const size_t extra = static_cast<size_t>(*(at - 2)) | (static_cast<size_t>(*(at - 1)) << 8);
            *(at + static_cast<long>(text.size() + extra) + 1) ^= 0x5a;
        }
        // TempDir empties the folder, so the second round does not find the file of the first.
        const fs::path path = TempDir() / "damaged.ab";
        WriteBytes(path, archive);
        auto bundle = Bundle::OpenFile(path.string());
        ASSERT_TRUE(bundle) << c.label;
        LogCapture log;
        Bytes got;
        EXPECT_FALSE(bundle->Read(c.asset, got)) << c.label;
        EXPECT_TRUE(got.empty()) << c.label;
        ASSERT_EQ(log.errors.size(), 1u) << c.label;
        EXPECT_NE(log.errors[0].find("damaged"), std::string::npos) << log.errors[0];
        EXPECT_TRUE(bundle->Read(kImg + "imgres/mainpage/btn.png", got)) << c.label;
        EXPECT_EQ(got, Pattern(100, 2)) << c.label;
    }
}

// Archives our writer does not make, written with libzip itself: `tweak` may change each entry
// (by index) and, called once more with index -1, the archive.
using Tweak = std::function<void(zip_t*, zip_int64_t)>;
// The assets are static because libzip does not copy the buffers it is given: they have to stay
// valid until zip_close has written the archive.
const std::vector<std::pair<std::string, Bytes>>& TweakAssets() {
    static const std::string text(20000, 'x');
    static const std::vector<std::pair<std::string, Bytes>> assets = {
        {"assets/resfile/image/bk.png", Pattern(3000, 1)},
        {"assets/resfile/script/readme.txt", Bytes(text.begin(), text.end())},
        {"assets/resfile/script/empty.txt", {}},
        {"assets/resfile/script/说明.txt", {'z', 'h'}},
    };
    return assets;
}

// The ASSERT macros return from this function only. A caller goes on after such a failure, and
// then fails to open the bundle.
void WriteTweaked(const fs::path& path, const Tweak& tweak) {
    int code = 0;
    zip_t* archive = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : TweakAssets()) {
        // The last argument, 0, tells libzip not to free the buffer, which belongs to TweakAssets.
        zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t i = zip_file_add(archive, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(i, 0) << name;
        // Pictures are stored and everything else is deflated, as in the sample bundle, so both
        // ways of reading are used.
        ASSERT_EQ(zip_set_file_compression(archive, static_cast<zip_uint64_t>(i),
                                           name.ends_with(".png") ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0),
                  0);
        tweak(archive, i);
    }
    // Called after the last entry is added and before zip_close, which is the step that writes the
    // file.
    tweak(archive, -1);
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// Sound archives in forms our writer does not make: each still opens from a file and reads every
// asset exactly, as bytes and as text.
TEST(BundleOpen, UnusualButSoundFilesReadExactly) {
    const zip_uint8_t pad[24] = {1, 2, 3};
    // Makes a tweak that adds one extra field to every entry, either in the local headers or in
    // the directory. The call with index -1 has no entry to change and is skipped.
    auto extra = [&pad](zip_flags_t where) {
        return [&pad, where](zip_t* a, zip_int64_t i) {
            if (i < 0) return;
            ASSERT_EQ(zip_file_extra_field_set(a, static_cast<zip_uint64_t>(i), 0xCAFE, ZIP_EXTRA_FIELD_NEW, pad,
                                               sizeof pad, where),
                      0)
                << zip_strerror(a);
        };
    };
    struct Case {
        const char* label;
        Tweak tweak;
    };
    // The last two cases make the extra field lengths differ between the local header and the
    // directory. A reader that worked out the start of the data from the directory's length would
    // be off by 28 bytes, the 4-byte field header and the 24 bytes of pad.
    const std::vector<Case> cases = {
        {"archive comment", [](zip_t* a, zip_int64_t i) { if (i < 0) zip_set_archive_comment(a, "made by hand", 12); }},
        {"entry comment", [](zip_t* a, zip_int64_t i) {
             // Index 1 is readme.txt, so the directory records after it are moved by the four
             // bytes of the comment.
             if (i == 1) zip_file_set_comment(a, 1, "note", 4, 0);
         }},
        {"extra field in local headers only", extra(ZIP_FL_LOCAL)},
        {"extra field in the directory only", extra(ZIP_FL_CENTRAL)},
    };
    const fs::path dir = TempDir();
    for (const Case& c : cases) {
        const fs::path path = dir / (std::string(c.label) + ".ab");
        WriteTweaked(path, c.tweak);
        LogCapture log;
        auto bundle = Bundle::OpenFile(path.string());
        ASSERT_TRUE(bundle) << c.label;
        EXPECT_EQ(bundle->assetCount(), TweakAssets().size()) << c.label;
        for (const auto& [name, bytes] : TweakAssets()) {
            Bytes got;
            EXPECT_TRUE(bundle->Read(name, got)) << c.label << " " << name;
            EXPECT_EQ(got, bytes) << c.label << " " << name;
            std::string text;
            EXPECT_TRUE(bundle->ReadText(name, text)) << c.label << " " << name;
            EXPECT_EQ(text, std::string(bytes.begin(), bytes.end())) << c.label << " " << name;
        }
        // The message is built only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(log.errors.empty()) << c.label << ": " << log.errors.front();
    }
}

// An entry whose local header disagrees with the directory is damaged: it fails alone.
TEST(BundleOpen, EntryWhoseLocalHeaderDisagreesFailsAlone) {
    struct Case {
        const char* label;
        std::size_t offset; // from the start of the local header
        std::uint8_t flip;
    };
    const std::string target = kImg + "imgres/mainpage/btn.png";
    const std::string text = "assets/resfile/script/readme.txt";
    // Offsets follow the zip local header: method at 8, CRC at 14, uncompressed size at 22, name
    // from 30. Flipping 0x08 turns stored (0) into deflated (8) and back; the size changes from
    // 100 to 101 or from 20000 to 20001. The name flip turns the 'f' of "resfile" into 'F', so
    // even a difference in case alone counts as damage.
    for (const Case& c : {Case{"method", 8, 0x08}, Case{"crc", 14, 0x01}, Case{"size", 22, 0x01},
                          Case{"name", 30 + 10, 0x20}}) {
        // One stored and one deflated entry, since each is read in its own way.
        for (const std::string& asset : {target, text}) {
            Bytes archive = SampleArchive();
            // The first copy of the name is in the entry's local header, 30 bytes after its start.
            const auto at = std::search(archive.begin(), archive.end(), asset.begin(), asset.end());
            ASSERT_NE(at, archive.end());
            // at - 30 is the start of the local header. The directory keeps the true values, which
            // is why the bundle still opens.
            archive[static_cast<std::size_t>(at - archive.begin()) - 30 + c.offset] ^= c.flip;
            const fs::path path = TempDir() / "damaged.ab";
            WriteBytes(path, archive);
            auto bundle = Bundle::OpenFile(path.string());
            ASSERT_TRUE(bundle) << c.label << " " << asset;
            LogCapture log;
            Bytes got;
            EXPECT_FALSE(bundle->Read(asset, got)) << c.label << " " << asset;
            EXPECT_TRUE(got.empty());
            ASSERT_EQ(log.errors.size(), 1u) << c.label << " " << asset;
            EXPECT_NE(log.errors[0].find("damaged"), std::string::npos) << log.errors[0];
            // Another picture than in the other tests, because mainpage/btn.png is itself one of
            // the damaged entries here.
            EXPECT_TRUE(bundle->Read(kImg + "imgres/sidepage/btn.png", got)) << c.label;
            EXPECT_EQ(got, Pattern(101, 3)) << c.label;
        }
    }
}

// libzip refuses an archive that names one entry twice; so does a bundle file.
TEST(BundleOpen, RefusesAnArchiveNamingOneEntryTwice) {
    BundleWriter writer;
    ASSERT_TRUE(writer.AddText("assets/resfile/script/a1.txt", "one"));
    ASSERT_TRUE(writer.AddText("assets/resfile/script/a2.txt", "two"));
    Bytes archive;
    ASSERT_TRUE(writer.Write(archive));
    const std::string from = "script/a2.txt", to = "script/a1.txt";
    // The writer refuses a duplicate name, so it is made afterwards by overwriting each copy of
    // a2, in the local header and in the directory. Both strings have the same length, so no
    // offset or size in the archive changes. std::copy returns the end of the replaced text, where
    // the next search begins.
    for (auto at = archive.begin(); (at = std::search(at, archive.end(), from.begin(), from.end())) != archive.end();)
        at = std::copy(to.begin(), to.end(), at);
    const fs::path path = TempDir() / "twice.ab";
    WriteBytes(path, archive);
    LogCapture log;
    EXPECT_EQ(Bundle::OpenFile(path.string()), nullptr);
    EXPECT_EQ(log.errors.size(), 1u);
}

TEST(BundleWriterTest, RefusesUnsafeAndDuplicateNames) {
    BundleWriter writer;
    ASSERT_TRUE(writer.AddText("Assets/A.txt", "a"));
    // The empty name, absolute paths and drive letters, "." and ".." parts, empty parts, a final
    // slash, backslashes and control characters are refused. The last name is a duplicate: it
    // equals "Assets/A.txt" once case is ignored, as lookups do.
    for (const char* name : {"", "/etc/passwd", "../x.txt", "a/../../x.txt", "a//b.txt", "a/./b.txt", "dir/",
                             "c:/x.txt", "a\\b.txt", "a/\nb.txt", "assets/a.TXT"}) {
        LogCapture log;
        EXPECT_FALSE(writer.AddText(name, "x")) << name;
        EXPECT_EQ(log.errors.size(), 1u) << name;
    }
    // A refused name leaves nothing behind in the writer; only the first asset is counted.
    EXPECT_EQ(writer.size(), 1u);
}

// The output must depend on nothing but the assets and their order, so two separate writers have
// to agree byte for byte.
TEST(BundleWriterTest, SameAssetsGiveSameBytes) {
    EXPECT_EQ(SampleArchive(), SampleArchive());
}

// An archive without entries is still a valid one that opens and answers lookups, unlike zero
// bytes of input, which are refused.
TEST(BundleWriterTest, EmptyWriterGivesAnEmptyBundle) {
    BundleWriter writer;
    Bytes bytes;
    ASSERT_TRUE(writer.Write(bytes));
    auto bundle = Bundle::OpenMemory(bytes, "empty.ab");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->assetCount(), 0u);
    EXPECT_EQ(bundle->Find("x", AssetType::Any), "");
}

TEST(BundleWriterTest, WriteFileReplacesAtomically) {
    // Only the parent folder exists at this point, so WriteFile has to create "sub" itself.
    const fs::path path = TempDir() / "sub" / "5_main_0.ab";
    BundleWriter first;
    first.AddText("assets/resfile/config/pagenamecfgset.asset", "{\"v\":1}");
    ASSERT_TRUE(first.WriteFile(path.string()));
    BundleWriter second;
    second.AddText("assets/resfile/config/pagenamecfgset.asset", "{\"v\":2}");
    ASSERT_TRUE(second.WriteFile(path.string()));
    // The new bundle is written beside the target under this name and then takes its place, so
    // nothing may be left over after a success.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    auto bundle = Bundle::OpenFile(path.string());
    ASSERT_TRUE(bundle);
    std::string text;
    // Find's answer is a full name that ReadText accepts directly. The text must come from the
    // second write, with nothing of the first remaining.
    EXPECT_TRUE(bundle->ReadText(bundle->Find("PageNameCfgSet", AssetType::DataAsset), text));
    EXPECT_EQ(text, "{\"v\":2}");
}

} // namespace
