/*
 * Reads the content folder of the source tree and checks that the game can use it: data assets and
 * templates parse, the keys in them name existing files, and the tables hold rows within the
 * limits the code relies on. Two tests walk over all files with a given extension, so new content
 * is covered without a change here. The others open particular screens and tables by name.
 * Templates are really built, but pictures are replaced by tiny plain textures once the file
 * behind a key has been found. The harness's error list is emptied before each file in the walks,
 * so a message can be put down to the file that caused it.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/Material.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "LoadingHarness.h"
#include "engine/anim/Animation.h"
#include "engine/io/FileIO.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/serialize/DataAsset.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/level_records/ChapterCfg.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResAssetKey.h"
#include "src/resmgr/ResType.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "src/resmgr/VersionCtrlMessage.h"

namespace fs = std::filesystem;

namespace {

// The source folder, not the built package that the home screen tests read.
const fs::path kContent = fs::path(BP_SOURCE_DIR) / "content";

std::vector<fs::path> ContentFiles(const std::string& ext) {
    std::vector<fs::path> out;
    for (auto it = fs::recursive_directory_iterator(kContent); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] == '.') {
            // Skipping the entry alone would still let the iterator go down into a hidden folder,
            // so the descent is switched off as well.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && it->path().extension() == ext) out.push_back(it->path());
    }
    // A directory walk has no fixed order; sorting makes failures come in the same order on each
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be read gives empty text, which then fails in the parser together with the
// file's path.
std::string Read(const fs::path& p) {
    auto text = engine::FileIO::ReadAllText(p.string());
    return text ? *text : std::string();
}

// The content file a loader key names ("image/himg/loadingbk" → resfile/image/himg/loadingbk.svg,
// or the same under resfile/update/); empty when there is none.
fs::path FileOfKey(const std::string& key) {
    // Splits the key into its kind, which names the folder, and the name below it. A key that
    // cannot be split counts as naming no file.
    resmgr::ResAssetKey k;
    if (!resmgr::ResAssetKey::Parse(key, k)) return {};
    const std::string kind = resmgr::ResTypeName::name(k.ert);
    // The plain folder is searched first, so a file there is found before one of the same name
    // under update.
    for (const fs::path& root : {kContent / "resfile", kContent / "resfile" / "update"}) {
        const fs::path base = root / kind / k.szName;
        // The iterator over a folder throws when the folder does not exist, so such a root is
        // passed over.
        if (!fs::is_directory(base.parent_path())) continue;
        // Keys carry no extension, so the file name is compared without its own: "loadingbk"
        // matches loadingbk.svg. A .meta file is not taken for the asset.
        for (const auto& e : fs::directory_iterator(base.parent_path()))
            if (e.path().stem() == base.filename() && e.path().extension() != ".meta") return e.path();
    }
    return {};
}

struct Content : LoadingHarness, ::testing::Test {
    // A data asset is made from the type name in its file, so each type is registered before
    // anything is parsed.
    Content() {
        resmgr::RegisterConfigTables();
        engine::DataAsset::Register<VersionCtrlMessage>();
        engine::DataAsset::Register<UserCfgDataGetter>();
        engine::DataAsset::Register<ChapterCfg>();
    }

    // Builds the template with every asset key answered by a stand-in, provided the key names a
    // content file; keys that name nothing make the build fail.
    std::shared_ptr<engine::GameObject> Build(const fs::path& p, std::vector<std::string>& missing) {
        // Null when the text is no template. Keys without a file go into the caller's list, so the
        // caller decides how to report them.
        auto tpl = engine::Template::Parse(Read(p), p.string());
        if (!tpl) return nullptr;
        tpl->SetResolver([&missing](const std::string& key,
                                    const std::type_info& type) -> std::shared_ptr<engine::Asset> {
            // Comes before the type is looked at, so each key is checked against the content
            // whatever kind of asset is wanted.
            if (FileOfKey(key).empty()) {
                missing.push_back(key);
                return nullptr;
            }
            // No picture is decoded: a white texture of 2 by 2 pixels carries the key as its name
            // and also serves as the source of a sprite.
            auto tex = engine::Texture::CreateSolid(2, 2, engine::Color::White(), key);
            if (type == typeid(engine::Sprite)) return engine::Sprite::FromTexture(tex);
            if (type == typeid(engine::Texture)) return tex;
            if (type == typeid(engine::Material)) {
                // Materials are parsed for real, because they name textures of their own. A
                // missing one is noted, yet a texture is still returned, so that one pass lists
                // all gaps of the material.
                auto mat =
                    engine::Material::Parse(Read(FileOfKey(key)), key, [&missing](const std::string& texKey) {
                        if (FileOfKey(texKey).empty()) missing.push_back(texKey);
                        return engine::Texture::CreateSolid(2, 2, engine::Color::White(), texKey);
                    });
                if (!mat) missing.push_back(key + " (not a material)");
                return mat;
            }
            // The file exists but its asset type has no replacement here; the build gets null and
            // the key is not listed as missing.
            return nullptr;
        });
        return engine::BuildFromTemplate(*tpl);
    }

    // The file is found by the type's own name. A failure is only an EXPECT here, as the function
    // returns a value, so callers assert the result before using it.
    template <class T> std::shared_ptr<T> Table() {
        const fs::path p = kContent / "resfile" / "config" / (std::string(T::kTypeName) + ".asset");
        auto table = engine::DataAsset::ParseAs<T>(Read(p), p.string());
        EXPECT_TRUE(table) << p;
        return table;
    }
};

TEST_F(Content, EveryDataAssetParses) {
    const auto files = ContentFiles(".asset");
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        errors.clear();
        const std::string text = Read(p);
        // The type is read first because physics materials have a parser of their own and do not
        // go through DataAsset.
        if (nlohmann::json::parse(text, nullptr, false).value("$type", "") == "PhysicsMaterial2D") {
            EXPECT_TRUE(engine::PhysicsMaterial2D::Parse(text, p.string())) << p;
            EXPECT_TRUE(errors.empty()) << p << ": " << errors.front();
            continue;
        }
        auto asset = engine::DataAsset::Parse(text, p.string());
        // An ASSERT, because the name check further down uses the asset.
        ASSERT_TRUE(asset) << p << ": " << (errors.empty() ? "" : errors.front())
                           << " (a new \"$type\" needs its registration in this test)";
        EXPECT_TRUE(errors.empty()) << p << ": " << errors.front();
        // A table is found by its class name, so its file must carry that name.
        if (p.parent_path() == kContent / "resfile" / "config") {
            EXPECT_EQ(asset->TypeName(), p.stem().string());
        }
    }
    auto ver = engine::DataAsset::ParseAs<VersionCtrlMessage>(Read(kContent / "Resources" / "verAsset.asset"),
                                                              "verAsset");
    ASSERT_TRUE(ver);
    EXPECT_FALSE(ver->version.version.empty());
    EXPECT_FALSE(ver->version.buildNumber.empty());
    auto cfg = engine::DataAsset::ParseAs<UserCfgDataGetter>(
        Read(kContent / "Resources" / "GameCfgData.asset"), "GameCfgData");
    ASSERT_TRUE(cfg);
    EXPECT_FALSE(cfg->data.szClientKey.empty());
    for (const std::string& addr : {cfg->data.szSvrIPAddr, cfg->data.szLocalIPAddr}) {
        EXPECT_EQ(addr.rfind("http://", 0), 0u) << addr;
        EXPECT_NE(addr.back(), '/') << "the start-up scene appends the '/' itself";
    }
}

TEST_F(Content, EveryTemplateParsesAndBuilds) {
    const auto files = ContentFiles(".prefab");
    ASSERT_FALSE(files.empty());
    for (const fs::path& p : files) {
        errors.clear();
        std::vector<std::string> missing;
        // Errors and missing keys are looked at separately: a key without a file is reported with
        // the prefab that names it, even if the rest of the object was built.
        auto root = Build(p, missing);
        for (const std::string& key : missing)
            ADD_FAILURE() << p << " names " << key << ", which is no content file";
        for (const std::string& e : errors) {
            // Game components registered elsewhere are not known here; everything else counts.
            if (e.find("unknown component type") == std::string::npos) ADD_FAILURE() << p << ": " << e;
        }
        // A build may give nothing only if it has logged a reason; silence with no object is a
        // failure.
        EXPECT_TRUE(root || !errors.empty()) << p;
    }
}

TEST_F(Content, TheLoadingScreensHaveWhatTheCodeLooksFor) {
    std::vector<std::string> missing;
    auto loading = Build(kContent / "resfile" / "prefabs" / "himg" / "Loading.prefab", missing);
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->GetComponent<Loading>());
    auto anim = loading->GetComponent<engine::Animation>();
    ASSERT_TRUE(anim);
    // The clip must not start by itself when the screen appears.
    EXPECT_FALSE(anim->playAutomatically());
    ASSERT_TRUE(anim->clip());
    EXPECT_GT(anim->clip()->length(), 0.0f);
    EXPECT_LE(anim->clip()->length(), 0.9f);

    auto gameLoader = Build(kContent / "resfile" / "loader" / "GameLoader.prefab", missing);
    ASSERT_TRUE(gameLoader);
    EXPECT_TRUE(gameLoader->Find("txtInfo") && gameLoader->Find("txtInfo")->GetComponent<engine::Text>());
    // Both screens are held to the same progress bar: a child "Prog" with a horizontally filled
    // image, starting from origin 0 and empty at first.
    for (auto* screen : {loading.get(), gameLoader.get()}) {
        engine::GameObject* prog = screen->Find("Prog");
        // An ASSERT, since the next line reads a component from the object.
        ASSERT_NE(prog, nullptr) << screen->name();
        auto bar = prog->GetComponent<engine::Image>();
        ASSERT_TRUE(bar) << screen->name();
        EXPECT_EQ(bar->type(), engine::Image::Type::Filled) << screen->name();
        EXPECT_EQ(bar->fillMethod(), engine::Image::FillMethod::Horizontal) << screen->name();
        EXPECT_EQ(bar->fillOrigin(), 0) << screen->name();
        EXPECT_EQ(bar->fillAmount(), 0.0f) << screen->name();
    }
    // The download screen is loaded before the name-mapping file, so it may name no loader asset.
    const std::string text = Read(kContent / "resfile" / "loader" / "GameLoader.prefab");
    // The opening quote is part of the search text, so only strings that begin with the kind are
    // found: "image/x" counts, "my/image/x" does not.
    for (const char* kind : {"\"image/", "\"sound/", "\"3dpref/", "\"assets/"})
        EXPECT_EQ(text.find(kind), std::string::npos) << kind;
}

// Takes groups parted by "|" with numbers parted by ",": "0,0|1,0|1,1" gives the six values 0, 0,
// 1, 0, 1, 1, and the grouping is lost. An empty text gives no values. A piece that is no number
// makes stof throw, which the test framework reports as a failure.
std::vector<float> Numbers(const std::string& param) {
    std::vector<float> out;
    std::string piece;
    std::stringstream all(param);
    while (std::getline(all, piece, '|')) {
        std::stringstream nums(piece);
        std::string n;
        while (std::getline(nums, n, ','))
            out.push_back(std::stof(n));
    }
    return out;
}

TEST_F(Content, TheTablesHoldUsableRows) {
    auto ad = Table<resmgr::AdConfigSet>();
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->Count(), 1);
    EXPECT_FALSE(ad->data().szAppID.empty());

    auto slots = Table<resmgr::AdTypeConfigSet>();
    ASSERT_TRUE(slots);
    // Fills dataMap from the rows, so it comes before the count below and before Find.
    slots->DoMap();
    // Rows with the same key would share one map entry, so the two counts agree only when no key
    // occurs twice.
    EXPECT_EQ(static_cast<int>(slots->dataMap.size()), slots->Count()) << "slot keys are unique";
    // Slot 1 skips a chapter (rewarded video), 2 paces chapters, 3 shows when a chapter starts.
    for (int key : {1, 2, 3}) {
        auto row = slots->Find(key);
        ASSERT_TRUE(row) << key;
        EXPECT_FALSE(row->nSlotID.empty()) << key;
    }
    EXPECT_EQ(slots->Find(1)->nType, 1);
    slots->Foreach(
        [](const resmgr::AdTypeConfig& r) { EXPECT_TRUE(r.nType >= 1 && r.nType <= 3) << r.nAdKey; });

    auto pages = Table<resmgr::PageNameCfgSet>();
    ASSERT_TRUE(pages);
    EXPECT_GE(pages->Count(), 1);
    pages->Foreach([](const resmgr::PageNameCfg& r) {
        // UTF-8 writes characters outside ASCII with bytes from 0x80 up, so one such byte is
        // enough. The cast is needed because a plain char may be signed and would then stay below
        // 0x80.
        EXPECT_TRUE(std::any_of(r.value.begin(), r.value.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << "page " << r.id << " has a Chinese name";
    });

    auto strength = Table<resmgr::StrengthConfigSet>();
    ASSERT_TRUE(strength);
    ASSERT_GE(strength->Count(), 1);
    for (int i = 0; i < strength->Count(); ++i) {
        const auto& r = (*strength)[i];
        EXPECT_TRUE(r.showNum >= 0 && r.showNum <= r.totalNum) << i;
        // The first row has nothing before it to compare with. Equal starts fail as well, so no
        // two ranges begin at the same chapter.
        if (i > 0) {
            EXPECT_GT(r.showCh, (*strength)[i - 1].showCh) << "ranges in ascending order";
        }
    }

    // 0 or 255 only: the colour is the same whether a reader takes the values as 0–1 components
    // (clamped when drawn) or divides them by 255.
    auto colours = Table<resmgr::TcolorsCfgSet>();
    ASSERT_TRUE(colours);
    // A set keeps each colour once, whatever row it comes from, which lets the counts below find
    // repeated colours.
    std::set<std::tuple<int, int, int>> distinct;
    colours->Foreach([&](const resmgr::TcolorsCfg& r) {
        for (int c : {r.colorR, r.colorG, r.colorB})
            EXPECT_TRUE(c == 0 || c == 255) << r.id;
        distinct.insert({r.colorR, r.colorG, r.colorB});
    });
    // Three channels with two values each allow 2 * 2 * 2 = 8 colours, so 8 distinct ones means
    // all of them are there. The next line then holds the table to exactly one row for each.
    EXPECT_GE(distinct.size(), 8u);
    EXPECT_EQ(static_cast<int>(distinct.size()), colours->Count());

    // The shape-driven kinds ask for entries 1–5 (wood, block, stone), 6–10 (land), 11–15 (glass).
    auto colliders = Table<resmgr::colliderCfgSet>();
    ASSERT_TRUE(colliders);
    colliders->DoMap();
    EXPECT_EQ(static_cast<int>(colliders->dataMap.size()), colliders->Count());
    // The keys must run without a gap from 1 to 15; rows with further keys are allowed.
    for (uint16_t key = 1; key <= 15; ++key)
        EXPECT_TRUE(colliders->Find(key)) << key;
    colliders->Foreach([](const resmgr::colliderCfg& r) {
        std::vector<float> n = Numbers(r.szParam);
        // The type decides how many numbers the parameter needs. The ASSERTs stand before n[0] and
        // n[1] are read, and they leave only this lambda, so the remaining rows are still checked.
        switch (r.nType) {
        case 1:
            ASSERT_GE(n.size(), 2u) << r.collider;
            EXPECT_TRUE(n[0] > 0 && n[1] > 0) << r.collider;
            break;
        case 2:
            ASSERT_GE(n.size(), 1u) << r.collider;
            EXPECT_GT(n[0], 0) << r.collider;
            break;
        case 3:
            // At least six numbers and an even count, so that they form three or more pairs:
            // "0,0|1,0|1,1" passes, while five or seven numbers fail.
            EXPECT_GE(n.size(), 6u) << r.collider;
            EXPECT_EQ(n.size() % 2, 0u) << r.collider;
            break;
        // A type without a case here fails, so a new kind of collider has to get its own check of
        // the parameter.
        default:
            ADD_FAILURE() << "collider " << r.collider << " has type " << r.nType;
        }
    });

    auto game = Table<resmgr::GameCfgSet>();
    ASSERT_TRUE(game);
    // Exactly one row is expected, as with the ad settings at the top of this test.
    EXPECT_EQ(game->Count(), 1);
    auto badges = Table<resmgr::BadgeCfgSet>();
    auto levels = Table<resmgr::AttainmentCfgSet>();
    ASSERT_TRUE(badges && levels);
    // Each value must be greater than the one before it, so 10, 20, 20 fails at the third row. The
    // loop starts at 1 because it looks back; a table with a single row has nothing to compare.
    for (int i = 1; i < badges->Count(); ++i)
        EXPECT_GT((*badges)[i].value, (*badges)[i - 1].value);
    for (int i = 1; i < levels->Count(); ++i)
        EXPECT_GT((*levels)[i].value, (*levels)[i - 1].value);
}

} // namespace
