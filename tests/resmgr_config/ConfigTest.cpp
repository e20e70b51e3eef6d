/*
 * Tests how configuration is found and loaded, from folder names and path building to typed tables
 * and the two built-in assets. Table tests register the types first, then parse JSON text whose
 * "$type" selects the table, and read rows by position or, after DoMap, by key. Path settings,
 * registrations and the loaded built-in assets are static, so tests reset the ones they change or
 * rely on. ErrorLog and TempDir bind the log sink and a scratch folder to a scope.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/resmgr/VersionCtrlMessage.h"

using namespace resmgr;
namespace fs = std::filesystem;

namespace {
// Replaces the log sink for its lifetime and puts the previous one back. The sink holds a pointer
// to this object, so the object must stay where it was created, and nested ones must end in
// reverse order.
struct ErrorLog {
    ErrorLog() {
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    ~ErrorLog() { engine::Log::SetSink(previous); }
    bool Has(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    engine::Log::Sink previous;
    std::vector<std::string> errors;
};

// A folder named after the process, so that test processes running side by side do not share it.
// Two objects within one process would, and the first to end removes the folder for both.
struct TempDir {
    TempDir() : path(fs::temp_directory_path() / ("bp_cfg_" + std::to_string(::getpid()))) {
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before Write returns.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
    fs::path path;
};
} // namespace

TEST(ResTypeName, FolderNamesByKind) {
    EXPECT_EQ(ResTypeName::name(ERT_Chapter), "chapter");
    EXPECT_EQ(ResTypeName::name(ERT_Loader), "loader");
    EXPECT_EQ(ResTypeName::name(ERT_3DPref), "3dpref");
    EXPECT_EQ(ResTypeName::all().size(), 9u);
    EXPECT_EQ(ResTypeName::name(ERT_MAX), "") << "the count has no folder";
    // Nine names make 8 the last valid index.
    EXPECT_EQ(ResTypeName()[8], "chapter");
}

TEST(ResConfig, CacheAndPackagePaths) {
    engine::Paths::SetDataFolder("/tmp/bp-data");
    engine::Paths::SetPackagedFolder("/tmp/bp-pack");
    EXPECT_EQ(ResConfig::_pestPfx() + ResConfig::_pestVersionFile(), "file:///tmp/bp-data/BundelRes/VersionFile.txt");
    EXPECT_EQ(ResConfig::_streamPfx() + ResConfig::_streamPath() + ResConfig::DS + ResConfig::szVersionFile,
              "file:///tmp/bp-pack/BundelRes/VersionFile.txt");
    EXPECT_EQ(ResConfig::_mappingFile(), "/tmp/bp-data/BundelRes/NameMapping.txt");
    EXPECT_EQ(ResConfig::verFile, "Assets/Resources/verAsset.asset");
    // Puts the folders back, as they would otherwise carry over into tests that run later in this
    // process.
    engine::Paths::Reset();
}

TEST(ConfigTables, RowsInStoredOrderAndKeyIndexOnlyAfterDoMap) {
    // Makes the table types known to the parser by name. Several tests call it, so it has to stand
    // repeated calls in one process.
    RegisterConfigTables();
    auto t = engine::DataAsset::ParseAs<AdTypeConfigSet>(
        R"({"$type":"AdTypeConfigSet","dataSet":[
            {"nAdKey":3,"nType":2,"szTitle":"play","autoload":true,"nSlotID":"s3"},
            {"nAdKey":1,"nType":1,"szParam":"a:1|b:2"}]})",
        "AdTypeConfigSet.asset");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Count(), 2);
    EXPECT_EQ((*t)[0].nAdKey, 3);
    EXPECT_EQ((*t)[1].szParam, "a:1|b:2");
    EXPECT_EQ((*t)[1].nSlotID, "") << "missing fields keep their defaults";
    EXPECT_FALSE(t->Find(1)) << "loading does not build the key index";
    t->DoMap();
    // A second DoMap must not add to the index: two rows, still two keys.
    t->DoMap();
    EXPECT_EQ(t->dataMap.size(), 2u);
    ASSERT_TRUE(t->Find(3));
    EXPECT_EQ(t->Find(3)->nSlotID, "s3");
    // The index is ordered by key and starts at 1, while the rows keep the stored order 3, 1 that
    // Foreach shows.
    EXPECT_EQ(t->first()->first, 1);
    std::vector<int> keys;
    t->Foreach([&](const AdTypeConfig& row) { keys.push_back(row.nAdKey); });
    EXPECT_EQ(keys, (std::vector<int>{3, 1}));
    EXPECT_EQ(TcolorsCfgSet().Count(), 0);
}

TEST(ConfigTables, BadAssetsAreRefusedWithTheirSource) {
    RegisterConfigTables();
    // Each text fails at a later stage than the ones before it: the JSON itself, the type name,
    // the requested type, then the rows. The last two show that a value of the wrong kind refuses
    // the whole asset, unlike the numbers out of range in the next test.
    struct Case {
        const char* text;
        const char* logged;
    } cases[] = {
        {"not json", "a data asset is a JSON object"},
        {R"({"dataSet":[]})", "without a \"$type\""},
        {R"({"$type":"NoSuchTable"})", "unknown data asset type 'NoSuchTable'"},
        {R"({"$type":"PageNameCfgSet","dataSet":[]})", "is a PageNameCfgSet, not a TcolorsCfgSet"},
        {R"({"$type":"TcolorsCfgSet","dataSet":[{"colorR":"red"}]})", "TcolorsCfgSet.dataSet"},
        {R"({"$type":"TcolorsCfgSet","dataSet":{"a":1}})", "TcolorsCfgSet.dataSet"},
    };
    for (auto& c : cases) {
        // A new log per case, so that a message of an earlier case cannot satisfy the checks.
        ErrorLog log;
        EXPECT_FALSE(engine::DataAsset::ParseAs<TcolorsCfgSet>(c.text, "tc.asset")) << c.text;
        EXPECT_TRUE(log.Has("tc.asset")) << c.text;
        EXPECT_TRUE(log.Has(c.logged)) << c.text << " → " << (log.errors.empty() ? "" : log.errors[0]);
    }
}

TEST(ConfigTables, RowNumbersThatDoNotFitKeepTheirDefaults) {
    RegisterConfigTables();
    ErrorLog log;
    // Integer fields refuse 70000, -1, 1.5 and 1e30, but take 12.0 because it is whole. The rest
    // of each row is still loaded.
    auto tc = engine::DataAsset::ParseAs<TcolorsCfgSet>(
        R"({"$type":"TcolorsCfgSet","dataSet":[{"id":1,"colorR":70000,"colorG":-1,"colorB":255},
            {"id":1.5,"colorR":1e30,"colorG":12.0}]})",
        "tc.asset");
    ASSERT_TRUE(tc);
    ASSERT_EQ(tc->Count(), 2);
    EXPECT_EQ((*tc)[0].colorR, 0);
    EXPECT_EQ((*tc)[0].colorG, 0);
    EXPECT_EQ((*tc)[0].colorB, 255);
    EXPECT_EQ((*tc)[1].id, 0);
    EXPECT_EQ((*tc)[1].colorR, 0);
    EXPECT_EQ((*tc)[1].colorG, 12);
    for (const char* field : {"dataSet[0].colorR", "dataSet[0].colorG", "dataSet[1].id", "dataSet[1].colorR"})
        EXPECT_TRUE(log.Has(std::string("tc.asset: TcolorsCfgSet.") + field + ": ")) << field;
    // Two refused fields in each of the two rows, one message per field.
    EXPECT_EQ(log.errors.size(), 4u);

    auto ads = engine::DataAsset::ParseAs<AdTypeConfigSet>(
        R"({"$type":"AdTypeConfigSet","dataSet":[{"nAdKey":-1e30,"nType":1,"nSlotID":"s"}]})", "ad.asset");
    ASSERT_TRUE(ads);
    ads->DoMap();
    // The refused key falls back to 0, and the row is indexed under that.
    ASSERT_TRUE(ads->Find(0));
    EXPECT_EQ(ads->Find(0)->nSlotID, "s");
}

TEST(BuiltinAssets, VersionAndUserConfigLoadOnceAndRetryWhenMissing) {
    TempDir dir;
    engine::Paths::SetResourcesFolder(dir.path.string());
    // Both assets are kept in static pointers; clearing them forces a load from the folder set
    // above.
    VersionCtrlMessage::message.reset();
    UserCfgDataGetter::Getter.reset();
    {
        ErrorLog log;
        EXPECT_EQ(VersionCtrlMessage::GetVersionMessage(), nullptr);
        EXPECT_TRUE(log.Has("verAsset.asset文件"));
        EXPECT_EQ(UserCfgDataGetter::GetCfgData(), nullptr);
        EXPECT_TRUE(log.Has("GameCfgData.asset文件"));
    }
    dir.Write("verAsset.asset", R"({"$type":"VersionCtrlMessage","version":{"version":"1.0","buildNumber":"7"}})");
    dir.Write("GameCfgData.asset",
              R"({"$type":"UserCfgDataGetter","data":{"szClientKey":"bp","isServer":true,"szSvrIPAddr":"http://127.0.0.1:1"}})");
    // The earlier failures were not remembered: with the files in place the same calls now
    // succeed.
    const VersionData* v = VersionCtrlMessage::GetVersionMessage();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->version, "1.0");
    EXPECT_EQ(v->buildNumber, "7");
    const UserCfgData* u = UserCfgDataGetter::GetCfgData();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->szClientKey, "bp");
    EXPECT_TRUE(u->isServer);
    // The field is absent from the file and keeps its default.
    EXPECT_FALSE(u->isLogin);
    engine::Paths::Reset();
}
