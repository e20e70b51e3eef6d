/*
 * Runs the built content-build program on a small content tree and checks what it writes: zip
 * bundles, the name mapping, the version file and the built-in resources. SetUp writes the tree
 * into a temporary folder, Build or Run starts the program as a child process, and the helpers
 * read its output back for comparison. The tests cover a full build, an unchanged rebuild,
 * variants laid over the base, removed content, faulty content and bad options. Exit status 1 is
 * expected for content faults and 2 for bad options.
 */
#include <gtest/gtest.h>

#include <zip.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "src/resmgr/ResHelpper.h"

// Handed to posix_spawn so that the tool inherits the environment of the test.
extern char** environ;

namespace fs = std::filesystem;
using resmgr::MappingInfo;
using resmgr::MappingTables;
using resmgr::ResHelpper;
using resmgr::VerFileData;
using resmgr::VerInfo;

namespace {

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison in the caller.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream is closed at the end of its statement, so the bytes are written out before
// the tool is started.
void WriteText(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The stated width and height are what the tests later expect in the PNG header; a different
// colour changes the picture's bytes but not its size.
std::string Svg(int w, int h, const std::string& colour) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\"><rect width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
           "\" fill=\"" + colour + "\"/><circle cx=\"10\" cy=\"10\" r=\"8\" fill=\"#fff\"/></svg>\n";
}

// The code stays -1 when the tool could not be started or was ended by a signal, so it matches
// none of the expected exit statuses.
struct RunResult {
    int code = -1;
    std::string err;
};

// Source content shared by the tests: every kind folder shape the packager must handle.
const std::map<std::string, std::string>& Fixture() {
    // Built once and also used as the reference for expected bytes. The sound is given an explicit
    // length because a plain C string would end at its embedded NUL. The .DS_Store and .meta
    // entries appear in no expected bundle, so the packager has to pass over them without failing.
    static const std::map<std::string, std::string> files = {
        {"resfile/loader/GameLoader.prefab", R"({"name":"GameLoader","components":[]})"},
        {"resfile/sound/bgm.ogg", std::string("OggS\0\x02rest-of-a-sound", 22)},
        {"resfile/image/logo.svg", Svg(200, 120, "#36a")},
        {"resfile/image/.DS_Store", "junk"},
        {"resfile/image/imgres/icon.png", std::string("\x89PNG\r\n\x1a\nnot really", 18)},
        {"resfile/image/imgres/mainPage/mainBK.svg", Svg(108, 192, "#6c6")},
        {"resfile/image/imgres/mainPage/mainBK.svg.meta", "guid: 1"},
        {"resfile/update/image/evt/Banner.svg", Svg(300, 50, "#c33")},
        {"resfile/prefabs/mainPage/Page1.prefab", R"({"name":"Page1"})"},
        {"resfile/config/PageNameCfgSet.asset",
         R"({"$type":"PageNameCfgSet","dataSet":[{"id":0,"value":"第一页"}]})"},
        {"resfile/chapter/ch0001.asset", R"({"$type":"ChapterCfg","id":1,"dataSet":[]})"},
        {"Resources/verAsset.asset", R"({"$type":"VersionCtrlMessage","version":{"version":"1.2.3"}})"},
        {"Resources/start.svg", Svg(64, 32, "#000")},
        {"scenes/GameLoader.json", R"({"objects":[]})"},
    };
    return files;
}

// Gives each test its own content tree under root_. Outputs, caches and variants are also placed
// under root_, so removing that one folder cleans up everything.
class ContentBuild : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep tests that run at the same time apart. The name is the
        // same for every call within one test, so calling SetUp again starts from a fresh copy of
        // the tree.
        root_ =
            fs::temp_directory_path() / ("content_build_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(root_);
        content_ = root_ / "content";
        for (const auto& [rel, bytes] : Fixture())
            WriteText(content_ / rel, bytes);
        font_ = root_ / "font.ttc";
        WriteText(font_, "a small font");
    }
    void TearDown() override {
        // After a failure the tree is left in place so that its output can be inspected.
        if (!HasFailure()) fs::remove_all(root_);
    }

    // Runs the tool to its end and returns its exit status with its whole error output.
    RunResult Run(std::vector<std::string> args) {
        std::string tool = std::string(BP_BUILD_DIR) + "/content-build";
        fs::path errFile = root_ / "stderr.txt";
        args.insert(args.begin(), tool);
        // These pointers refer into the strings of args, so args must not change between here and
        // the spawn. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // Sending standard error to a file instead of a pipe means nobody has to drain it while
        // the tool runs. O_TRUNC drops the messages of an earlier run in the same test.
        posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        pid_t pid = 0;
        RunResult r;
        int rc = posix_spawn(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        // posix_spawn returns an error number directly. There is no child to wait for in that
        // case.
        if (rc != 0) {
            r.err = "cannot start " + tool;
            return r;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // WEXITSTATUS has a meaning only after a normal exit, hence the test before it.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = ReadText(errFile);
        return r;
    }

    RunResult Build(const fs::path& out, const std::string& version, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--content", content_.string(), "--out",  out.string(),
                                         "--version", version,           "--font", font_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }

    static fs::path Bundles(const fs::path& out) { return out / "StreamingAssets" / "BundelRes"; }

    // A parse failure is recorded but does not stop the test, so the caller goes on with whatever
    // was filled in.
    static VerFileData Versions(const fs::path& out) {
        VerFileData v;
        EXPECT_TRUE(ResHelpper::PraseVerFile(ReadText(Bundles(out) / "VersionFile.txt"), v));
        return v;
    }

    fs::path root_, content_, font_;
};

// Asset names and bytes of a bundle, read back with libzip's consistency check.
std::map<std::string, std::string> ReadZip(const fs::path& file) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(za, nullptr) << file << " is not a valid zip (" << err << ")";
    // EXPECT_NE does not leave the function, so this return keeps the calls below from using a
    // null archive.
    if (!za) return out;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        EXPECT_EQ(zip_fread(zf, data.data(), st.size), static_cast<zip_int64_t>(st.size));
        zip_fclose(zf);
        // Keyed by name, so two entries with the same name would show up here as one.
        out[st.name] = data;
    }
    zip_close(za);
    return out;
}

// Width and height from a PNG's header chunk; (0, 0) when it is not a PNG.
std::pair<int, int> PngSize(const std::string& png) {
    // 24 bytes reach just past the height: 8 for the signature, 4 for the chunk length, 4 for its
    // type, then 4 each for width and height.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // Reads a big-endian number: 00 00 00 C8 gives 200. The casts to unsigned char stop bytes of
    // 0x80 and above from being sign-extended.
    auto be = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {be(16), be(20)};
}

// Paths are relative to dir and use '/'. Folders are not listed, so an empty one left behind does
// not show in the result.
std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) names.insert(e.path().lexically_relative(dir).generic_string());
    return names;
}

// Local file names whose version entries differ between two version files (or exist in one only).
std::set<std::string> ChangedEntries(const VerFileData& a, const VerFileData& b) {
    std::set<std::string> changed;
    // This pass finds the entries that differ and those only in a. Just the entries are compared,
    // so a new version string alone counts as no change.
    for (const VerInfo& e : a.lstEntries()) {
        const VerInfo* other = b.Find(ResHelpper::GetLocalFileName(e));
        if (!other || !(*other == e)) changed.insert(ResHelpper::GetLocalFileName(e));
    }
    // Entries that exist only in b are still missing after the first pass.
    for (const VerInfo& e : b.lstEntries())
        if (!a.Find(ResHelpper::GetLocalFileName(e))) changed.insert(ResHelpper::GetLocalFileName(e));
    return changed;
}

// Finds a cached picture by the end of its name, since the part before "_" + stem is chosen by the
// tool. The 5 counts the "_" and ".png": for "logo" the last 9 characters must be "_logo.png",
// with at least one more in front. An empty path means that there is none.
fs::path CachedPng(const fs::path& cache, const std::string& stem) {
    for (const auto& e : fs::directory_iterator(cache)) {
        std::string name = e.path().filename().string();
        if (name.size() > stem.size() + 5 &&
            name.compare(name.size() - stem.size() - 5, std::string::npos, "_" + stem + ".png") == 0)
            return e.path();
    }
    return {};
}

} // namespace

// Checks one full build from several sides: which files exist, what each bundle holds, whether the
// mapping leads to the assets, and whether the version entries describe the files on disk.
TEST_F(ContentBuild, PackagesEveryKindIntoItsBundle) {
    fs::path out = root_ / "out";
    // The default font, as a fresh build tree gets it.
    RunResult r = Run({"--content", content_.string(), "--out", out.string(), "--version", "1.2.3"});
    ASSERT_EQ(r.code, 0) << r.err;

    // A bundle file is named by resource type, bundle name and update flag, so the banner under
    // resfile/update goes to 2_evt_1.ab. Asset names inside are lower-cased and .svg becomes .png,
    // while the bundle name keeps its case, as in 3_mainPage_0.ab.
    const std::map<std::string, std::set<std::string>> expected = {
        {"0_main_0.ab", {"assets/resfile/loader/gameloader.prefab"}},
        {"1_main_0.ab", {"assets/resfile/sound/bgm.ogg"}},
        {"2_main_0.ab", {"assets/resfile/image/logo.png"}},
        {"2_imgres_0.ab",
         {"assets/resfile/image/imgres/icon.png", "assets/resfile/image/imgres/mainpage/mainbk.png"}},
        {"2_evt_1.ab", {"assets/resfile/update/image/evt/banner.png"}},
        {"3_mainPage_0.ab", {"assets/resfile/prefabs/mainpage/page1.prefab"}},
        {"5_main_0.ab", {"assets/resfile/config/pagenamecfgset.asset"}},
        {"8_main_0.ab", {"assets/resfile/chapter/ch0001.asset"}},
    };
    std::set<std::string> wantFiles = {"NameMapping.txt", "VersionFile.txt"};
    for (const auto& [file, names] : expected)
        wantFiles.insert(file);
    // Comparing whole sets catches stray files as well as missing ones.
    EXPECT_EQ(FilesIn(Bundles(out)), wantFiles);

    // Sources whose bytes go in unchanged, by asset name; pictures with the size they must have.
    const std::map<std::string, std::string> copied = {
        {"assets/resfile/loader/gameloader.prefab", "resfile/loader/GameLoader.prefab"},
        {"assets/resfile/sound/bgm.ogg", "resfile/sound/bgm.ogg"},
        {"assets/resfile/image/imgres/icon.png", "resfile/image/imgres/icon.png"},
        {"assets/resfile/config/pagenamecfgset.asset", "resfile/config/PageNameCfgSet.asset"},
    };
    const std::map<std::string, std::pair<int, int>> pictures = {
        {"assets/resfile/image/logo.png", {200, 120}},
        {"assets/resfile/image/imgres/mainpage/mainbk.png", {108, 192}},
        {"assets/resfile/update/image/evt/banner.png", {300, 50}},
    };
    std::map<std::string, std::string> assetBundle; // asset name -> bundle file
    for (const auto& [file, names] : expected) {
        std::map<std::string, std::string> zip = ReadZip(Bundles(out) / file);
        std::set<std::string> got;
        for (const auto& [name, data] : zip) {
            got.insert(name);
            assetBundle[name] = file;
            // An asset listed in neither table is checked only for being present, through the
            // comparison of names below.
            if (auto c = copied.find(name); c != copied.end()) {
                EXPECT_EQ(data, Fixture().at(c->second)) << name;
            }
            if (auto p = pictures.find(name); p != pictures.end()) {
                EXPECT_EQ(PngSize(data), p->second) << name;
            }
        }
        EXPECT_EQ(got, names) << file;
    }

    MappingTables tables;
    // The parser returns the number of entries, which has to equal the nine assets spread over the
    // eight bundles above.
    EXPECT_EQ(ResHelpper::ParseMappingFile(ReadText(Bundles(out) / "NameMapping.txt"), tables), 9);
    // Each row gives file name, bundle name, update flag, resource type and extension. File names
    // leave out the kind folder but keep their case and any subfolder, as in
    // "imgres/mainPage/mainBK".
    const std::vector<MappingInfo> wantMapping = {
        {"GameLoader", "main", 0, 0, "prefab"},
        {"bgm", "main", 0, 1, "ogg"},
        {"logo", "main", 0, 2, "png"},
        {"imgres/icon", "imgres", 0, 2, "png"},
        {"imgres/mainPage/mainBK", "imgres", 0, 2, "png"},
        {"evt/Banner", "evt", 1, 2, "png"},
        {"mainPage/Page1", "mainPage", 0, 3, "prefab"},
        {"PageNameCfgSet", "main", 0, 5, "asset"},
        {"ch0001", "main", 0, 8, "asset"},
    };
    for (const MappingInfo& want : wantMapping) {
        const auto& table = tables[static_cast<size_t>(want.nResType)];
        auto it = table.find(want.szFileName);
        // Fatal on purpose, because the iterator is dereferenced on the next line.
        ASSERT_NE(it, table.end()) << want.szFileName;
        EXPECT_EQ(it->second, want) << want.szFileName;
        // The loader finds an asset by its path ending in "/" + name + "." + ext, in any case.
        std::string suffix = "/" + want.szFileName + "." + want.szExtName;
        for (char& ch : suffix)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string bundle = ResHelpper::GetABFileName(want.nResType, want.szBundleName, want.nIsUpdate);
        int hits = 0;
        for (const auto& [name, file] : assetBundle)
            if (file == bundle && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                ++hits;
        // No hit would mean that the mapping points to nothing, and two hits would make the lookup
        // ambiguous.
        EXPECT_EQ(hits, 1) << want.szFileName << " in " << bundle;
    }

    VerFileData v = Versions(out);
    EXPECT_EQ(v.szVersion, "1.2.3");
    // The one entry beyond the bundles is for NameMapping.txt; VersionFile.txt does not list
    // itself.
    ASSERT_EQ(v.lstEntries().size(), expected.size() + 1);
    EXPECT_EQ(v.lstEntries().front().nType, -1);
    for (const VerInfo& e : v.lstEntries()) {
        fs::path file = Bundles(out) / ResHelpper::GetLocalFileName(e);
        // Stops the test here for a missing file, since fs::file_size would throw on it below.
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(e.szMd5, ResHelpper::getFileHash(file.string())) << file;
        EXPECT_EQ(e.szCkCode, ResHelpper::GetFileCheckCode(file.string())) << file;
        EXPECT_EQ(static_cast<uintmax_t>(e.nFileSize), fs::file_size(file)) << file;
        // Only the evt bundle comes from resfile/update, so it alone must carry the flag.
        EXPECT_EQ(e.nIsNeedUpdate, e.szABName == "evt" ? 1 : 0) << file;
    }

    fs::path res = out / "Resources";
    // Built-in pictures are rasterised as well, but the files stay loose here and the scenes move
    // in under Resources.
    EXPECT_EQ(FilesIn(res), (std::set<std::string>{"verAsset.asset", "start.png", "scenes/GameLoader.json",
                                                   "wqy-microhei.ttc"}));
    EXPECT_EQ(ReadText(res / "verAsset.asset"), Fixture().at("Resources/verAsset.asset"));
    EXPECT_EQ(PngSize(ReadText(res / "start.png")), (std::pair<int, int>{64, 32}));
    // Only the sizes are compared; this is enough to tell the default font from the twelve-byte
    // one used by Build.
    EXPECT_EQ(fs::file_size(res / "wqy-microhei.ttc"),
              fs::file_size("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
}

// Uses file times to see what a rebuild touches, and the version file to see whether the result
// stayed the same.
TEST_F(ContentBuild, RebuildIsIdenticalAndRasterisesOnlyNewerPictures) {
    fs::path out = root_ / "out";
    fs::path cache = root_ / "cache";
    ASSERT_EQ(Build(out, "1.0", {"--cache", cache.string()}).code, 0);
    std::string firstVersions = ReadText(Bundles(out) / "VersionFile.txt");
    fs::path logoPng = CachedPng(cache, "logo");
    fs::path bkPng = CachedPng(cache, "mainBK");
    ASSERT_FALSE(logoPng.empty());
    ASSERT_FALSE(bkPng.empty());
    // Mark the cached pictures so a rewrite shows.
    auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The sources are put two hours back and the cached PNGs one hour back, so each PNG is newer
    // than its SVG. A PNG written during the test would carry the current time and stand out.
    auto svgTime = past - std::chrono::hours(1);
    for (const auto& [rel, bytes] : Fixture())
        if (rel.ends_with(".svg")) fs::last_write_time(content_ / rel, svgTime);
    fs::last_write_time(logoPng, past);
    fs::last_write_time(bkPng, past);
    // Taken before the rebuild, so that any rewrite of the bundle would change it.
    auto bundleTime = fs::last_write_time(Bundles(out) / "2_main_0.ab");

    ASSERT_EQ(Build(out, "1.0", {"--cache", cache.string()}).code, 0);
    // The version file holds a hash and size for each bundle, so equal text stands for equal
    // bundles.
    EXPECT_EQ(ReadText(Bundles(out) / "VersionFile.txt"), firstVersions);
    EXPECT_EQ(fs::last_write_time(logoPng), past) << "a newer PNG is used as it is";
    EXPECT_EQ(fs::last_write_time(Bundles(out) / "2_main_0.ab"), bundleTime)
        << "unchanged bundle not rewritten";

    // An SVG edited after its PNG was made is rasterised again; the others are not.
    fs::last_write_time(content_ / "resfile/image/imgres/mainPage/mainBK.svg",
                        fs::file_time_type::clock::now());
    ASSERT_EQ(Build(out, "1.0", {"--cache", cache.string()}).code, 0);
    EXPECT_GT(fs::last_write_time(bkPng), past);
    EXPECT_EQ(fs::last_write_time(logoPng), past);

    // A fresh tree with an empty cache gives byte-identical bundles.
    fs::path other = root_ / "other";
    ASSERT_EQ(Build(other, "1.0").code, 0);
    // A different output folder must leave no trace in the hashes.
    EXPECT_EQ(ReadText(Bundles(other) / "VersionFile.txt"), firstVersions);
}

// Builds a base once, then builds each variant into its own folder and compares the version
// entries of the two.
TEST_F(ContentBuild, VariantChangesExactlyTheChangedBundles) {
    fs::path base = root_ / "base";
    ASSERT_EQ(Build(base, "1.0").code, 0);
    VerFileData baseVer = Versions(base);

    // The field changed holds the local names of all files whose version entry must differ from
    // the base, including entries added or dropped.
    struct Case {
        std::string label;
        std::map<std::string, std::string> files; // variant overlay
        std::vector<std::string> extra;
        std::set<std::string> changed;
    } cases[] = {
        {"picture",
         {{"resfile/image/imgres/mainPage/mainBK.svg", Svg(108, 192, "#f0f")}},
         {},
         {"2_imgres_0.ab"}},
        {"table",
         {{"resfile/config/PageNameCfgSet.asset", R"({"$type":"PageNameCfgSet","dataSet":[]})"}},
         {},
         {"5_main_0.ab"}},
        {"new resource",
         {{"resfile/image/imgres/extra.svg", Svg(10, 10, "#123")}},
         {},
         {"2_imgres_0.ab", "NameMapping.txt"}},
        {"new bundle", {{"resfile/sound/fx/hit.wav", "RIFF....WAVE"}}, {}, {"1_fx_0.ab", "NameMapping.txt"}},
        {"dropped bundle", {}, {"--drop", "resfile/update"}, {"2_evt_1.ab", "NameMapping.txt"}},
        {"built-in only", {{"Resources/verAsset.asset", "{}"}}, {}, {}},
    };
    for (const Case& c : cases) {
        // The subtraction gives the index of the case, 0 to 5. It works because c is a reference
        // into the array; with a copy the result would be meaningless.
        fs::path variant = root_ / ("variant_" + std::to_string(&c - cases));
        fs::path out = root_ / ("update_" + std::to_string(&c - cases));
        // The dropped-bundle case has no overlay files, yet its folder must exist because the tool
        // refuses a variant that is not a folder.
        fs::create_directories(variant);
        for (const auto& [rel, bytes] : c.files)
            WriteText(variant / rel, bytes);
        std::vector<std::string> extra = {"--variant", variant.string()};
        extra.insert(extra.end(), c.extra.begin(), c.extra.end());
        RunResult r = Build(out, "1.1", extra);
        ASSERT_EQ(r.code, 0) << c.label << ": " << r.err;
        VerFileData ver = Versions(out);
        EXPECT_EQ(ver.szVersion, "1.1") << c.label;
        EXPECT_EQ(ChangedEntries(baseVer, ver), c.changed) << c.label;
        for (const VerInfo& e : ver.lstEntries())
            EXPECT_TRUE(fs::exists(Bundles(out) / ResHelpper::GetLocalFileName(e))) << c.label;
        // The extra file is VersionFile.txt. When the evt bundle is dropped, 8 entries remain and
        // 9 files are expected.
        EXPECT_EQ(FilesIn(Bundles(out)).size(), ver.lstEntries().size() + 1) << c.label << ": no stray files";
    }
    // The base content itself is untouched by the variants.
    EXPECT_EQ(ReadText(content_ / "resfile/config/PageNameCfgSet.asset"),
              Fixture().at("resfile/config/PageNameCfgSet.asset"));
}

// Builds twice into the same output folder with content removed in between, so files from the
// first build must be cleared away by the second.
TEST_F(ContentBuild, RemovedContentLeavesNoStaleFiles) {
    fs::path out = root_ / "out";
    ASSERT_EQ(Build(out, "1.0").code, 0);
    // Makes sure that the bundle was there at first; otherwise its absence later would prove
    // nothing.
    ASSERT_TRUE(fs::exists(Bundles(out) / "2_evt_1.ab"));
    fs::remove_all(content_ / "resfile/update");
    fs::remove(content_ / "scenes/GameLoader.json");
    ASSERT_EQ(Build(out, "1.0").code, 0);
    EXPECT_FALSE(fs::exists(Bundles(out) / "2_evt_1.ab"));
    EXPECT_EQ(Versions(out).Find("2_evt_1.ab"), nullptr);
    // The folder itself has to go once its only scene is removed, not just the file in it.
    EXPECT_FALSE(fs::exists(out / "Resources/scenes"));
    EXPECT_TRUE(fs::exists(out / "Resources/verAsset.asset"));
}

// Puts one fault at a time into good content and expects a failing exit status and a fitting
// message, with the rest still packaged.
TEST_F(ContentBuild, ContentErrorsLeaveOutTheFileAndFail) {
    // An empty rel means that the fault lies in the options in extra, so no file is added to the
    // tree.
    struct Case {
        std::string rel, bytes;
        std::vector<std::string> extra;
        std::string message;
        bool logoKept; // the good pictures beside the fault still packaged
    } cases[] = {
        {"resfile/image/README", "text", {}, "has no extension", true},
        {"resfile/textures/a.png", "x", {}, "unknown kind folder 'textures'", true},
        {"resfile/a.png", "x", {}, "not inside a kind folder", true},
        {"resfile/image/a|b.png", "x", {}, "'|'", true},
        // logo.png sorts before logo.svg, so the PNG is the one kept.
        {"resfile/image/logo.png", "x", {}, "comes from both", true},
        // Same asset name once lower-cased; the path sorting first stays.
        {"resfile/image/imgres/mainpage/mainbk.png", "x", {}, "comes from both", true},
        {"resfile/image/imgres/broken.svg", "not xml", {}, "could not be rasterised", true},
        {"Resources/start.png", "x", {}, "built-in resource Resources/start.png", true},
        {"",
         "",
         {"--rsvg-convert", "/nonexistent/rsvg-convert"},
         "cannot run /nonexistent/rsvg-convert",
         false},
        {"", "", {"--drop", "resfile/nothing"}, "names no content file", true},
    };
    for (const Case& c : cases) {
        // Restores the clean tree, because the faulty file and the output of the previous case
        // would otherwise carry over.
        SetUp();
        if (!c.rel.empty()) WriteText(content_ / c.rel, c.bytes);
        fs::path out = root_ / "out";
        RunResult r = Build(out, "1.0", c.extra);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << " not in:\n" << r.err;
        // Everything else is still packaged, and the bad file is nowhere.
        VerFileData v = Versions(out);
        EXPECT_NE(v.Find("5_main_0.ab"), nullptr) << c.message;
        std::string mapping = ReadText(Bundles(out) / "NameMapping.txt");
        // The search is case-sensitive: "mainpage" would match the rejected lower-case duplicate
        // but not the good "mainPage" entries.
        for (const char* bad : {"README", "broken", "a|b", "textures", "mainpage"})
            EXPECT_EQ(mapping.find(bad), std::string::npos) << c.message << ": " << bad;
        MappingTables tables;
        ResHelpper::ParseMappingFile(mapping, tables);
        // Index 2 is the resource type of the image folder, as in the 2_ bundles.
        EXPECT_EQ(tables[2].count("logo"), c.logoKept ? 1u : 0u) << c.message;
        EXPECT_EQ(tables[2].count("imgres/mainPage/mainBK"), c.logoKept ? 1u : 0u) << c.message;
        EXPECT_EQ(tables[2].count("imgres/icon"), 1u) << c.message;
    }
}

// Expects option faults to be found before any output is written.
TEST_F(ContentBuild, BadOptionsWriteNothing) {
    // "C" and "O" stand for the content and output folders, whose real paths are known only once
    // the test runs.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--content", "C", "--out", "O"}, "required"},
        {{"--content", "C", "--out", "O", "--version"}, "needs a value"},
        {{"--content", "/nonexistent/content", "--out", "O", "--version", "1"}, "is not a folder"},
        {{"--content", "C", "--out", "C", "--version", "1"}, "must differ"},
        {{"--content", "C", "--out", "O", "--version", "1\n2"}, "control character"},
        {{"--content", "C", "--out", "O", "--version", ""}, "no version"},
        {{"--content", "C", "--out", "O", "--version", "1", "--colour", "red"}, "unknown option --colour"},
        {{"--content", "C", "--out", "O", "--version", "1", "--variant", "/nonexistent/v"},
         "is not a folder"},
    };
    // Taken by value because the placeholders are replaced in place. Only an argument that is
    // exactly "C" or "O" is changed.
    for (Case c : cases) {
        for (std::string& a : c.args) {
            if (a == "C") a = content_.string();
            if (a == "O") a = (root_ / "out").string();
        }
        RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.message << " not in:\n" << r.err;
        EXPECT_FALSE(fs::exists(root_ / "out")) << c.message;
        // Covers the case where the output folder equals the content folder, in which a write
        // would land here and not under "out".
        EXPECT_FALSE(fs::exists(content_ / "StreamingAssets")) << c.message;
    }
}
