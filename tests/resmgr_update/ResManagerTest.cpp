/*
 * Runs the resource manager through whole starts against a local HTTP server and checks which
 * files are fetched, what stays in the cache folder and which picture the loader then gives. A
 * test usually fills the server folder with Serve, runs Start, then reads hit counts, cached
 * version lines and captured errors. Picture widths tell the sources apart: 8 is the packaged
 * ball/ball1, 16 the one made by Changed. The cache and the hit counts outlive a Start, so a
 * second call in one test shows what the next launch makes of the files left behind.
 */
#include <gtest/gtest.h>

#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"
#include "tests/resmgr_update/ResTestSupport.h"

using namespace resmgr;
using namespace restest;

namespace {

struct Report {
    std::string text;
    float fraction;
    int size;
    int index;
};

// The packaged content of version 1.0.0, a resource server, and "starts" of the game: each a new
// Application (so a new resource manager) over the same data and package folders.
class UpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        // The first folder of a name picks the bundle: ball/ball1 is kind 2 in bundle ball with
        // flag 0, so it lands in 2_ball_0.ab, while PageNameCfgSet has no folder and lands in
        // 5_main_0.ab. The tests count hits under these file names.
        base.Add(ERT_Image, "imgres/mainPage/mainbk", "png", MakePng(4, 2, 255, 0, 0))
            .Add(ERT_Image, "ball/ball1", "png", MakePng(8, 8, 0, 0, 255))
            .Add(ERT_Config, "PageNameCfgSet", "asset",
                 Bytes(R"({"$type":"PageNameCfgSet","dataSet":[{"id":0,"value":"A"}]})"))
            .Add(ERT_Loader, "GameLoader", "prefab", Bytes(R"({"name":"GameLoader"})"));
        base.Write(dirs.packBundles(), "1.0.0");
        server = std::make_unique<ResServer>(dirs.svr);
        ASSERT_TRUE(server->ok());
    }
    void TearDown() override {
        // Destroys the application before shutting down the web layer it polls, and both while the
        // server is still running; the server member goes only with the fixture itself.
        app.reset();
        engine::WebRequest::Shutdown();
    }

    void Serve(const Content& c, const std::string& version = "1.0.0") {
        // Emptying the folder first keeps bundles of an earlier Serve from staying reachable. The
        // server reads files anew for each request, so it needs no restart. The default version
        // equals the packaged one, which limits the update to entries that differ.
        fs::remove_all(dirs.svr);
        c.Write(dirs.svr, version);
    }

    // Create, then (when `down`) the download stage, as the start-up scene runs them.
    void Start(bool down = true) {
        // The previous application must be gone before the next is made, and mgr is fetched again
        // below because the manager belongs to the application; a pointer kept from an earlier
        // Start is stale.
        app.reset();
        app = std::make_unique<engine::Application>();
        AddWeb(*app);
        reports.clear();
        created = downDone = false;
        mgr = ResManager::Instance();
        ASSERT_TRUE(mgr->Create([this](ResLoader* l) { created = l != nullptr; }, server->url()));
        // Create may never call back, as with a bad version file; the frame limit then ends the
        // wait with created still false, and the download stage is skipped.
        RunUntil(
            *app, [this] { return created; }, 300);
        reportsAtCreate = reports.size();
        if (!created || !down) return;
        // Asked before StartDownRes, because a finished stage leaves nothing to fetch and the
        // answer turns false.
        haveDown = mgr->HaveDownFiles();
        mgr->StartDownRes([this] { downDone = true; },
                          [this](const std::string& t, float f, int s, int i) {
                              reports.push_back({t, f, s, i});
                          });
        RunUntil(
            *app, [this] { return downDone; }, 600);
    }

    // The picture's width as the loader gives it now; 0 when none.
    int ImageWidth(const std::string& name) {
        // -1 stands for no answer yet, since 0 already means the loader gave no picture. A
        // callback made inside loadImage sets width at once, and RunUntil then runs no frame.
        int width = -1;
        mgr->Loader->loadImage(name, [&](std::shared_ptr<engine::Texture> t) { width = t ? t->width() : 0; });
        RunUntil(
            *app, [&] { return width >= 0; }, 100);
        return width;
    }

    std::vector<std::string> CachedVersionLines() {
        return ResHelpper::SplitLines(ReadText(dirs.cache() / "VersionFile.txt"));
    }
    std::string ServerLine(const std::string& localName) {
        VerFileData svr;
        ResHelpper::PraseVerFile(ReadText(dirs.svr / "VersionFile.txt"), svr);
        const VerInfo* v = svr.Find(localName);
        return v ? ResHelpper::FormatVerLine(*v) : "";
    }
    // Same kind and name as in base, so Add replaces the picture and the mapping file stays as it
    // was. Served with the packaged version, this leaves 2_ball_0.ab as the one bundle to fetch.
    Content Changed() {
        Content c = base;
        c.Add(ERT_Image, "ball/ball1", "png", MakePng(16, 16, 0, 255, 0));
        return c;
    }

    // Declared first and so destroyed last: the folders are removed only after the application is
    // gone and the server thread has been joined.
    Folders dirs;
    LogCapture log;
    Content base;
    std::unique_ptr<ResServer> server;
    std::unique_ptr<engine::Application> app;
    ResManager* mgr = nullptr;
    bool created = false, downDone = false, haveDown = false;
    std::vector<Report> reports;
    size_t reportsAtCreate = 0;
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(UpdateTest, FirstStartWithTheServersVersionDownloadsNothingAndReadsThePackage) {
    Serve(base);
    Start();
    ASSERT_TRUE(created);
    ASSERT_TRUE(downDone);
    EXPECT_FALSE(haveDown);
    EXPECT_EQ(server->totalHits(), 1) << "only the version file is fetched";
    // Every packaged entry counts as current and is written, unchanged, to the cached file.
    EXPECT_EQ(ReadText(dirs.cache() / "VersionFile.txt"), ReadText(dirs.packBundles() / "VersionFile.txt"));
    EXPECT_FALSE(fs::exists(dirs.cache() / "NameMapping.txt"));
    ASSERT_EQ(reports.size(), 3u);
    // With nothing to download the stage still reports three steps, at 0, 0.5 and 1, with index 0;
    // the first bundle of a real download has index 1.
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reports[i].text, "正在加载:映射文件");
        EXPECT_FLOAT_EQ(reports[i].fraction, 0.5f * static_cast<float>(i));
        EXPECT_EQ(reports[i].index, 0);
    }
    EXPECT_EQ(ImageWidth("ball/ball1"), 8);
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}

TEST_F(UpdateTest, OnlyTheChangedBundleIsDownloadedAndCountsAsCurrentNextTime) {
    Serve(Changed());
    Start();
    ASSERT_TRUE(downDone);
    EXPECT_EQ(server->hits("2_ball_0.ab"), 1);
    EXPECT_EQ(server->totalHits(), 2) << "version file and the one bundle";
    // Content lists bundles in file-name order, which puts 2_ball_0.ab ahead of 5_main_0.ab.
    // Finding it last shows that its line was added after the entries that were already current.
    EXPECT_EQ(CachedVersionLines().back(), ServerLine("2_ball_0.ab"));
    EXPECT_EQ(ImageWidth("ball/ball1"), 16);
    ASSERT_GE(reports.size(), 1u);
    EXPECT_EQ(reports.front().text, "正在加载:资源包->2.ball");
    EXPECT_EQ(reports.front().index, 1);

    Start();
    ASSERT_TRUE(downDone);
    EXPECT_EQ(server->hits("2_ball_0.ab"), 1) << "the cached copy is current";
    EXPECT_TRUE(Contains(CachedVersionLines(), ServerLine("2_ball_0.ab")));
    EXPECT_EQ(ImageWidth("ball/ball1"), 16);
}

TEST_F(UpdateTest, ACachedBundleDamagedAtEitherEndIsDownloadedAgain) {
    for (bool atEnd : {false, true}) {
        SCOPED_TRACE(atEnd ? "last 64 bytes" : "first 64 bytes");
        fs::remove_all(dirs.data);
        Serve(Changed());
        Start();
        const int before = server->hits("2_ball_0.ab");
        auto bytes = ReadFile(dirs.cache() / "2_ball_0.ab");
        // More than 128 bytes keeps the first and last 64 apart, so a pass damages one of them
        // only.
        ASSERT_GT(bytes.size(), 128u);
        // Index 5, or the fifth byte from the end; XOR with a non-zero value is sure to change it.
        // The length stays the same, so the size cannot give the damage away.
        bytes[atEnd ? bytes.size() - 5 : 5] ^= 0x5A;
        WriteFile(dirs.cache() / "2_ball_0.ab", bytes);

        Start();
        ASSERT_TRUE(downDone);
        EXPECT_EQ(server->hits("2_ball_0.ab"), before + 1);
        EXPECT_TRUE(log.HasInfo("teststeest:"));
        EXPECT_EQ(ImageWidth("ball/ball1"), 16);
    }
}

TEST_F(UpdateTest, AnEntryDroppedByTheServerHasItsCachedFileDeleted) {
    Content added = base;
    added.Add(ERT_Image, "extra/x", "png", MakePng(3, 3, 9, 9, 9));
    Serve(added);
    Start();
    ASSERT_TRUE(downDone);
    ASSERT_TRUE(fs::exists(dirs.cache() / "2_extra_0.ab"));
    EXPECT_EQ(ImageWidth("extra/x"), 3) << "the new mapping file was downloaded and read";

    Serve(base);
    Start();
    ASSERT_TRUE(downDone);
    EXPECT_FALSE(fs::exists(dirs.cache() / "2_extra_0.ab"));
    EXPECT_EQ(ImageWidth("extra/x"), 0);
}

TEST_F(UpdateTest, TheConfigBundleComesDuringCreateAndTheImageBundleDuringTheDownloadStage) {
    Content c = Changed();
    c.Add(ERT_Config, "PageNameCfgSet", "asset",
          Bytes(R"({"$type":"PageNameCfgSet","dataSet":[{"id":0,"value":"B"}]})"));
    Serve(c);
    // Stops after Create, so the state between the two stages can be looked at and the test can
    // pass its own callbacks to StartDownRes.
    Start(false);
    ASSERT_TRUE(created);
    EXPECT_EQ(server->hits("5_main_0.ab"), 1);
    EXPECT_EQ(server->hits("2_ball_0.ab"), 0);
    EXPECT_EQ(reportsAtCreate, 0u) << "no progress sink during Create";
    ASSERT_TRUE(mgr->HaveDownFiles());
    auto table = mgr->Loader->LoadCfg<PageNameCfgSet>();
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0].value, "B") << "the tables are read from the new bundle";

    // Loaded events run in the order they were added and before the completion callback, which is
    // the 3.
    std::vector<int> order;
    mgr->AddLoadedEvent([&](ResLoader*) { order.push_back(1); });
    mgr->AddLoadedEvent([&](ResLoader*) { order.push_back(2); });
    mgr->StartDownRes(
        [&] {
            order.push_back(3);
            downDone = true;
        },
        [this](const std::string& t, float f, int s, int i) {
            reports.push_back({t, f, s, i});
        });
    RunUntil(*app, [this] { return downDone; });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(mgr->HaveDownFiles());
    EXPECT_EQ(server->hits("2_ball_0.ab"), 1);
    bool sawBundle = false;
    for (const Report& r : reports) {
        EXPECT_EQ(r.text.find("5.main"), std::string::npos);
        if (r.text == "正在加载:资源包->2.ball") {
            sawBundle = true;
            EXPECT_EQ(r.index, 1);
            EXPECT_EQ(r.size, static_cast<int>(fs::file_size(dirs.svr / "2_ball_0.ab")));
        }
    }
    EXPECT_TRUE(sawBundle);
}

// A download that stops part-way, or arrives short, must never be taken for current.
TEST_F(UpdateTest, AnInterruptedDownloadLeavesNothingThatCountsAsCurrent) {
    for (bool cutConnection : {true, false}) {
        SCOPED_TRACE(cutConnection ? "connection cut half-way" : "server sends a short file");
        fs::remove_all(dirs.data);
        Serve(Changed());
        const auto full = ReadFile(dirs.svr / "2_ball_0.ab");
        // In the first case the transport itself fails. In the second the request succeeds, and
        // only the version file, written by Serve before the file was shortened, still tells the
        // full size and hashes.
        if (cutConnection)
            server->Cut("2_ball_0.ab", true);
        else
            WriteFile(dirs.svr / "2_ball_0.ab",
                      std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
        log.errors.clear();
        Start();
        ASSERT_TRUE(downDone) << "a failed download does not stop the start";
        EXPECT_TRUE(log.Has(server->url() + "/2_ball_0.ab"));
        for (const auto& e : fs::directory_iterator(dirs.cache()))
            EXPECT_EQ(e.path().filename(), "VersionFile.txt")
                << "no bundle, whole or part, is left in the cache";
        for (const std::string& line : CachedVersionLines())
            EXPECT_EQ(line.find("|ball|"), std::string::npos);
        EXPECT_EQ(ImageWidth("ball/ball1"), 8) << "the packaged picture stays in use";

        server->Cut("2_ball_0.ab", false);
        WriteFile(dirs.svr / "2_ball_0.ab", full);
        Start();
        EXPECT_EQ(ImageWidth("ball/ball1"), 16);
        const int hits = server->hits("2_ball_0.ab");
        Start();
        EXPECT_EQ(server->hits("2_ball_0.ab"), hits);
    }
}

TEST_F(UpdateTest, BadVersionFilesLogAndStop) {
    // error is a piece of text that must occur in one of the logged errors. The arrange functions
    // capture nothing and get the fixture as an argument, so they can change its folders.
    struct Case {
        const char* what;
        std::function<void(UpdateTest&)> arrange;
        bool starts;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"server file without a version line",
         [](UpdateTest& t) {
             t.Serve(t.base);
             auto lines = ResHelpper::SplitLines(ReadText(t.dirs.svr / "VersionFile.txt"));
             lines.erase(lines.begin());
             std::string text;
             for (auto& l : lines)
                 text += l + "\n";
             WriteFile(t.dirs.svr / "VersionFile.txt", Bytes(text));
         },
         false, "svr Version File error"},
        {"server unreachable", [](UpdateTest& t) { fs::remove_all(t.dirs.svr); }, false,
         "/res/VersionFile.txt"},
        {"a non-number where the kind belongs (the damaged list is not acted on)",
         [](UpdateTest& t) {
             t.Serve(t.base);
             std::string text = ReadText(t.dirs.svr / "VersionFile.txt") + "x|ball|abc|def|12|0\n";
             WriteFile(t.dirs.svr / "VersionFile.txt", Bytes(text));
         },
         false, "x|ball|abc|def|12|0"},
        {"a packaged version file that cannot be read",
         [](UpdateTest& t) {
             t.Serve(t.base);
             fs::remove(t.dirs.packBundles() / "VersionFile.txt");
         },
         false, "CompareVerFile:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dirs.data);
        // One case deletes the packaged version file, so the package is written again on each
        // pass, before arrange changes anything.
        base.Write(dirs.packBundles(), "1.0.0");
        c.arrange(*this);
        log.errors.clear();
        Start();
        EXPECT_EQ(created, c.starts);
        EXPECT_TRUE(log.Has(c.error)) << (log.errors.empty() ? "no error" : log.errors.front());
    }
}

TEST_F(UpdateTest, APackageOfAnotherVersionHasEveryServerEntryDownloaded) {
    // The unequal versions rule out the packaged copies: the imgres bundle and the mapping file
    // are fetched although Changed alters neither.
    Serve(Changed(), "1.0.1");
    Start();
    ASSERT_TRUE(downDone);
    EXPECT_TRUE(log.Has("szVersion:1.0.0 != szSvrVfileVersion1.0.1"));
    EXPECT_EQ(server->hits("2_ball_0.ab"), 1);
    EXPECT_EQ(server->hits("2_imgres_0.ab"), 1);
    EXPECT_EQ(server->hits("NameMapping.txt"), 1);
    EXPECT_EQ(CachedVersionLines().front(), "version:1.0.1");
    EXPECT_EQ(ImageWidth("ball/ball1"), 16);

    const int total = server->totalHits();
    Start();
    EXPECT_EQ(server->totalHits(), total + 1) << "next start: only the version file";
}

TEST_F(UpdateTest, AMappingLineWithMissingFieldsIsLoggedAndTheRestStillLoads) {
    std::string mapping = ReadText(dirs.packBundles() / "NameMapping.txt") + "broken|png|2\n";
    WriteFile(dirs.packBundles() / "NameMapping.txt", Bytes(mapping));
    // Both version files describe the mapping file without the extra line and so agree with each
    // other, and the same altered file lies in both folders: whichever copy is read, the loader
    // meets the bad line.
    base.Write(dirs.svr, "1.0.0");
    fs::copy_file(dirs.packBundles() / "NameMapping.txt", dirs.svr / "NameMapping.txt",
                  fs::copy_options::overwrite_existing);
    Start();
    ASSERT_TRUE(downDone);
    EXPECT_TRUE(log.Has("broken|png|2"));
    EXPECT_EQ(ImageWidth("ball/ball1"), 8);
    EXPECT_EQ(ImageWidth("broken"), 0);
}

TEST_F(UpdateTest, CreateWithoutACallbackDoesNothing) {
    app = std::make_unique<engine::Application>();
    EXPECT_FALSE(ResManager::Instance()->Create(nullptr, server->url()));
    RunFrames(*app, 5);
    EXPECT_EQ(server->totalHits(), 0);
}

TEST_F(UpdateTest, LocalModeReadsLooseFilesAndReportsTwentySteps) {
    // The path gives the mapping: the folder after resfile is the kind, the rest without extension
    // the name. So image/ball/ball1.png becomes ball/ball1 in bundle ball, logo.png falls to
    // bundle main, and a picture under update/ gets flag 1.
    const fs::path content = dirs.root / "content";
    WriteFile(content / "resfile/image/ball/ball1.png", MakePng(5, 5, 1, 2, 3));
    WriteFile(content / "resfile/image/ball/ball1.png.meta", Bytes("meta"));
    WriteFile(content / "resfile/image/logo.png", MakePng(6, 6, 1, 2, 3));
    WriteFile(content / "resfile/update/image/evt/Banner.png", MakePng(7, 7, 1, 2, 3));
    WriteFile(content / "resfile/script/readme.txt", Bytes("hello"));
    WriteFile(content / "resfile/prefabs/Win.prefab", Bytes(R"({"name":"Win"})"));
    // Must come before Create, which then takes the local path. The Folders destructor resets both
    // the path and the mode flag.
    ResConfig::SetDataPath(content.string());

    app = std::make_unique<engine::Application>();
    mgr = ResManager::Instance();
    ASSERT_TRUE(mgr->Create([this](ResLoader*) { created = true; }, ""));
    EXPECT_TRUE(created) << "nothing to wait for in local mode";
    EXPECT_TRUE(ResConfig::_bIsLoaclMode);
    const MappingTable& images = (*mgr->mappingTables())[ERT_Image];
    ASSERT_EQ(images.size(), 3u) << "the .meta file is skipped";
    EXPECT_EQ(images.at("ball/ball1"), (MappingInfo{"ball/ball1", "ball", 0, ERT_Image, "png"}));
    EXPECT_EQ(images.at("logo"), (MappingInfo{"logo", "main", 0, ERT_Image, "png"}));
    EXPECT_EQ(images.at("evt/Banner"), (MappingInfo{"evt/Banner", "evt", 1, ERT_Image, "png"}));

    // The callback stores the frame number in index; with i equal to index for 20 reports, the
    // steps fall in frames 0 to 19. The fractions run from 0.05 to 1.
    int frames = 0;
    mgr->StartDownRes([this] { downDone = true; },
                      [&](const std::string& t, float f, int, int) {
                          reports.push_back({t, f, 0, frames});
                      });
    for (; frames < 30 && !downDone; ++frames)
        app->Frame();
    ASSERT_EQ(reports.size(), 20u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].text, "正在加载:本地资源");
        EXPECT_NEAR(reports[i].fraction, 0.05f * static_cast<float>(i + 1), 1e-6);
        EXPECT_EQ(reports[i].index, static_cast<int>(i)) << "one step per frame";
    }

    // Left out until now: Create and the progress steps need no web system in local mode, but
    // loads do, as loose files are read through WebRequest.
    AddWeb(*app);
    EXPECT_EQ(ImageWidth("ball/ball1"), 5);
    EXPECT_EQ(ImageWidth("evt/Banner"), 7);

    // Loads of one picture issued together share one read; a later one answers within the call.
    std::vector<std::shared_ptr<engine::Texture>> logos;
    // A baseline, as other requests may still be active; three loads must add just one.
    const size_t reading = engine::WebRequest::ActiveCount();
    for (int i = 0; i < 3; ++i)
        mgr->Loader->loadImage("logo", [&](std::shared_ptr<engine::Texture> t) { logos.push_back(t); });
    EXPECT_EQ(engine::WebRequest::ActiveCount(), reading + 1);
    RunUntil(*app, [&] { return logos.size() == 3; });
    ASSERT_EQ(logos.size(), 3u);
    ASSERT_TRUE(logos[0]);
    EXPECT_EQ(logos[1], logos[0]);
    EXPECT_EQ(logos[2], logos[0]);
    std::shared_ptr<engine::Texture> again;
    // No frame runs before the next check, so the callback must have been made inside this call.
    mgr->Loader->loadImage("logo", [&](std::shared_ptr<engine::Texture> t) { again = t; });
    EXPECT_EQ(again, logos[0]);
    std::string text = "-";
    mgr->Loader->LoadScript("readme", [&](const std::string& s) { text = s; });
    RunUntil(*app, [&] { return text != "-"; });
    EXPECT_EQ(text, "hello");

    // Templates are loose files in local mode too, so content can be tried before it is packed.
    std::shared_ptr<engine::Template> win;
    // A null template is also an answer; waiting on win itself would hide that until the frame
    // limit.
    bool answered = false;
    mgr->Loader->loadPrefab("Win", [&](std::shared_ptr<engine::Template> t) {
        answered = true;
        win = t;
    });
    RunUntil(*app, [&] { return answered; });
    ASSERT_TRUE(win);
    EXPECT_EQ(win->name(), "Win");
    EXPECT_FALSE(mgr->Loader->LoadCfg<PageNameCfgSet>());

    std::shared_ptr<const ResMap<engine::Texture>> dir;
    bool dirDone = false;
    mgr->Loader->loadDir<engine::Texture>("ball", ERT_Image,
                                          [&](std::shared_ptr<const ResMap<engine::Texture>> m) {
                                              dir = m;
                                              dirDone = true;
                                          });
    RunUntil(*app, [&] { return dirDone; });
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->size(), 1u);
    EXPECT_TRUE(dir->Find("ball/ball1"));
}

// Damage the transport cannot see: the first and last 64 bytes (all the check code reads) intact.
// Each case is caught by one check alone: the size without an MD5 to compare, the MD5 where the
// length is right.
TEST_F(UpdateTest, ADownloadDamagedBetweenItsEndsIsRefused) {
    struct Case {
        const char* what;
        bool sameLength;
        bool md5InVersionFile;
    };
    for (const Case& c :
         {Case{"middle chunk removed, no MD5 given", false, false}, Case{"middle chunk removed", false, true},
          Case{"same length, middle byte changed", true, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dirs.data);
        Serve(Changed());
        const fs::path served = dirs.svr / "2_ball_0.ab";
        auto bytes = ReadFile(served);
        // Above 200 bytes both kinds of damage miss the ends: removing bytes 80 to 95 leaves at
        // least 105 after them, and the byte at size / 2 has at least 100 on either side.
        ASSERT_GT(bytes.size(), 200u);
        if (c.sameLength)
            bytes[bytes.size() / 2] ^= 0x5A;
        else
            bytes.erase(bytes.begin() + 80, bytes.begin() + 96);
        // The file on disk is still whole here, so this proves that the check code cannot tell the
        // damaged bytes from it.
        ASSERT_EQ(ResHelpper::GetCheckCode(bytes.data(), bytes.size()),
                  ResHelpper::GetFileCheckCode(served.string()));
        // Without a usable MD5 in the entry, the 16 missing bytes are all that gives the damage
        // away.
        if (!c.md5InVersionFile) {
            VerFileData svr;
            ASSERT_TRUE(ResHelpper::PraseVerFile(ReadText(dirs.svr / "VersionFile.txt"), svr));
            const std::string md5 = svr.Find("2_ball_0.ab")->szMd5;
            std::string text = ReadText(dirs.svr / "VersionFile.txt");
            text.replace(text.find(md5), md5.size(), "unknown");
            WriteFile(dirs.svr / "VersionFile.txt", Bytes(text));
        }
        WriteFile(served, bytes);
        log.errors.clear();
        const int hits = server->hits("2_ball_0.ab");
        Start();
        ASSERT_TRUE(downDone);
        EXPECT_EQ(server->hits("2_ball_0.ab"), hits + 1);
        EXPECT_TRUE(log.Has("download damaged")) << (log.errors.empty() ? "no error" : log.errors.front());
        EXPECT_FALSE(fs::exists(dirs.cache() / "2_ball_0.ab")) << "nothing stored";
        for (const std::string& line : CachedVersionLines())
            EXPECT_EQ(line.find("|ball|"), std::string::npos);
        EXPECT_EQ(ImageWidth("ball/ball1"), 8) << "the packaged picture stays in use";
    }
}

// Entries whose names would leave the cache folder are refused before they become a path or a
// URL; the rest of the update goes on.
TEST_F(UpdateTest, AVersionFileWithUnsafeNamesIsRefusedWhole) {
    Serve(Changed());
    const fs::path payload = dirs.svr / "2_ball_0.ab";
    // Correct hash, check code and size from a real bundle leave the name as the one reason to
    // refuse the lines. The fields are kind, name, hash, check code, size and flag.
    const std::string tail = "|" + ResHelpper::getFileHash(payload.string()) + "|" +
                             ResHelpper::GetFileCheckCode(payload.string()) + "|" +
                             std::to_string(fs::file_size(payload)) + "|0\n";
    std::string text = ReadText(dirs.svr / "VersionFile.txt");
    for (const char* name : {"x/../../../escaped", "../../escaped", "..", "a\\..\\..\\escaped"})
        text += "2|" + std::string(name) + tail;
    WriteFile(dirs.svr / "VersionFile.txt", Bytes(text));
    // A folder named like the first component, as once let such an entry out of the cache.
    fs::create_directories(dirs.cache() / "2_x");

    Start();
    EXPECT_FALSE(created) << "the start stops";
    EXPECT_EQ(log.Count("is not a safe file name"), 4);
    EXPECT_TRUE(log.Has("4 unusable entry lines"));
    EXPECT_EQ(server->totalHits(), 1) << "the version file only";
    // The search starts at the root because a file name such as 2_x/../../../escaped, taken from
    // data/BundelRes, passes BundelRes and data and ends in the root folder itself.
    for (const auto& e : fs::recursive_directory_iterator(dirs.root))
        EXPECT_EQ(e.path().filename().string().find("escaped"), std::string::npos) << e.path();
}

TEST_F(UpdateTest, BundleNamesAreEscapedInDownloadUrls) {
    Content c = base;
    // Unescaped, # would begin the URL's fragment and % an escape sequence, so the server would
    // see another path. It counts hits under the decoded name, hence the plain text below.
    c.Add(ERT_Image, "big #1 & 50%/pic", "png", MakePng(5, 3, 1, 2, 3));
    Serve(c);
    Start();
    ASSERT_TRUE(downDone);
    EXPECT_EQ(server->hits("2_big #1 & 50%_0.ab"), 1);
    EXPECT_EQ(ImageWidth("big #1 & 50%/pic"), 5);
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
}
