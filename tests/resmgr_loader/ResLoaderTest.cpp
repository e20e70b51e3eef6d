/*
 * Runs the resource loader against a small package written to disk for each test, and checks which
 * asset, order of answers and log line come back. A load takes a callback that may run inside the
 * call or in a later frame, so tests pump the application with RunUntil until the callback sets a
 * flag. Loads by name need Started() first, since it has the mapping read; directory, config
 * table, URL and built-in loads are tested without it. Many checks look inside the loader at its
 * request lists and open bundles, so renaming or reshaping those members breaks them.
 */
#include <gtest/gtest.h>

#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/Material.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"
#include "src/resmgr/CLoadListImg.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/ShowRes.h"
#include "src/resmgr/VersionCtrlMessage.h"
#include "tests/resmgr_update/ResTestSupport.h"

using namespace resmgr;
using namespace restest;
using engine::Ref;

namespace {

// A package of every kind of resource. Started() runs the resource manager against the package
// folder itself as its resource server (a file:// URL), so the version stage finds everything
// current and the mapping is read from the package; Bare() leaves the mapping unread.
class LoaderTest : public ::testing::Test {
public:
    // Component and data types are registered before any prefab or asset is decoded, because the
    // JSON refers to them by name. The package is on disk before the application and the manager
    // are set up, so a test can start loading at once.
    void SetUp() override {
        engine::RegisterRenderComponents();
        engine::RegisterUIComponents();
        engine::DataAsset::Register<VersionCtrlMessage>();
        // The first folder of a name picks the bundle: mainbk, btn and z all land in
        // 2_imgres_0.ab, ball1 in 2_ball_0.ab. The pictures have different widths (4, 2, 3 and 8),
        // which is how tests tell which one arrived. AdConfigSet, win/Broken and pymater/odd hold
        // wrong content that the failure checks depend on, so do not correct them.
        content.Add(ERT_Image, "imgres/mainPage/mainbk", "png", MakePng(4, 2, 255, 0, 0))
            .Add(ERT_Image, "imgres/mainPage/btn", "png", MakePng(2, 2, 0, 255, 0))
            .Add(ERT_Image, "imgres/other/z", "png", MakePng(3, 3, 0, 0, 255))
            .Add(ERT_Image, "ball/ball1", "png", MakePng(8, 8, 0, 0, 255))
            .Add(ERT_Sound, "bgm", "wav", MakeWav(8000))
            .Add(ERT_Script, "notes/readme", "txt", Bytes("hello 你好"))
            .Add(
                ERT_Config, "PageNameCfgSet", "asset",
                Bytes(
                    R"({"$type":"PageNameCfgSet","dataSet":[{"id":0,"value":"首页"},{"id":1,"value":"二"}]})"))
            .Add(ERT_Config, "AdConfigSet", "asset", Bytes(R"({"$type":"PageNameCfgSet","dataSet":[]})"))
            .Add(ERT_Loader, "GameLoader", "prefab", Bytes(R"({"name":"GameLoader"})"))
            .Add(ERT_Prefabs, "win/Win", "prefab",
                 Bytes(R"({"name":"Win","transform":{"position":[5,5,0],"scale":[2,2,2]},
                 "components":[{"type":"SpriteRenderer","sprite":"image/ball/ball1"}],
                 "children":[{"name":"icon","components":[{"type":"SpriteRenderer","sprite":"image/imgres/mainPage/btn"}]}]})"))
            .Add(ERT_Prefabs, "ui/Panel", "prefab",
                 Bytes(R"({"name":"Panel","rect":{"anchorMin":[0,0],"anchorMax":[1,1],
                 "sizeDelta":[-20,-20]},"components":[{"type":"Image"}]})"))
            .Add(
                ERT_Prefabs, "win/Broken", "prefab",
                Bytes(
                    R"({"name":"Broken","components":[{"type":"SpriteRenderer","sprite":"image/ball/none"}]})"))
            .Add(ERT_3DPref, "RotaterMat", "mat",
                 Bytes(R"({"$type":"Material","color":[1,0,0,1],"texture":"image/ball/ball1"})"))
            .Add(ERT_3DPref, "boom", "prefab", Bytes(R"({"name":"boom","transform":{"position":[1,2,3]}})"))
            .Add(ERT_Assets, "pymater/wood", "asset",
                 Bytes(R"({"$type":"PhysicsMaterial2D","friction":0.4})"))
            .Add(ERT_Assets, "pymater/odd", "asset", Bytes(R"({"$type":7,"friction":"PhysicsMaterial2D"})"))
            .Add(ERT_Assets, "pymater/ice", "asset",
                 Bytes(R"({"$type":"VersionCtrlMessage","version":{"version":"9","buildNumber":"1"}})"));
        content.Write(dirs.packBundles(), "1.0.0");
        app = std::make_unique<engine::Application>();
        app->AddSystem(std::make_shared<engine::WebSystem>(0));
        mgr = ResManager::Instance();
        loader = mgr->Loader;
    }
    // The application goes before the web requests are shut down. Both steps run while dirs, log
    // and content still exist, since gtest destroys the fixture only after TearDown.
    void TearDown() override {
        app.reset();
        engine::WebRequest::Shutdown();
    }

    // The end of loading is reported in a later frame, so the event can still be added after
    // Create. A failed ASSERT here returns from Started() only; the test body that called it goes
    // on.
    void Started() {
        bool done = false;
        const std::string url = "file://" + dirs.packBundles().string();
        ASSERT_TRUE(mgr->Create([&](ResLoader*) {}, url, [](const std::string&, float, int, int) {}));
        mgr->AddLoadedEvent([&](ResLoader*) { done = true; });
        ASSERT_TRUE(RunUntil(*app, [&] { return done; }));
        ASSERT_TRUE(mgr->resShow);
    }

    // Turns a load with a callback into a plain call: start gets the callback, then frames run
    // until it has been called. An answer given within start is fine, as done is then already set.
    // The callback writes to locals of this call, so it must not be called after Wait returns.
    // Null means the loader answered none; running into the limit also returns null but fails the
    // test as well.
    template <class T> std::shared_ptr<T> Wait(std::function<void(ResLoader::OnAsset<T>)> start) {
        bool done = false;
        std::shared_ptr<T> out;
        start([&](std::shared_ptr<T> v) {
            out = v;
            done = true;
        });
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_TRUE(RunUntil(
            *app, [&] { return done; }, 100));
        return out;
    }
    std::shared_ptr<engine::Texture> Image(const std::string& name) {
        return Wait<engine::Texture>([&](auto cb) { loader->loadImage(name, cb); });
    }

    // Members are destroyed in reverse order, so the folders, declared first, outlive everything
    // that may still use files in them. mgr and loader are plain pointers that the fixture does
    // not own.
    Folders dirs;
    LogCapture log;
    Content content;
    std::unique_ptr<engine::Application> app;
    ResManager* mgr = nullptr;
    ResLoader* loader = nullptr;
};

} // namespace

TEST_F(LoaderTest, LoadsFromOneUnopenedBundleShareOneOpeningAndAreServedInOrder) {
    Started();
    std::vector<std::string> order;
    loader->loadImage("imgres/mainPage/mainbk", [&](std::shared_ptr<engine::Texture> t) {
        order.push_back(t ? "a" : "a-none");
        // Issued while the list is being served: the same pass serves it.
        loader->loadImage("imgres/other/z",
                          [&](std::shared_ptr<engine::Texture> z) { order.push_back(z ? "c" : "c-none"); });
        // Three entries: mainbk, btn and the z just added. The entry being served is therefore
        // still in the list while its callback runs, and the list can grow under the loop that
        // serves it.
        EXPECT_EQ(loader->m_LoadRequests.at("2_imgres_0.ab")->size(), 3u);
    });
    loader->loadImage("imgres/mainPage/btn",
                      [&](std::shared_ptr<engine::Texture> t) { order.push_back(t ? "b" : "b-none"); });
    // One request list, so one serving routine and one opening for both loads.
    EXPECT_EQ(loader->m_LoadRequests.size(), 1u);
    // Both loads name the same bundle, so the second joins the list of the first instead of
    // starting another.
    EXPECT_EQ(loader->m_LoadRequests.at("2_imgres_0.ab")->size(), 2u);
    EXPECT_EQ(loader->m_LoadedAssetBundles.count("2_imgres_0.ab"), 0u) << "opening takes a frame";
    ASSERT_TRUE(RunUntil(
        *app, [&] { return order.size() == 3; }, 30));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(loader->m_LoadRequests.empty());
    ASSERT_EQ(loader->m_LoadedAssetBundles.count("2_imgres_0.ab"), 1u);
    // The count rises by one for each load served, here a, b and c, and not once per opening.
    EXPECT_EQ(loader->m_LoadedAssetBundles.at("2_imgres_0.ab").m_ReferencedCount, 3);

    // Later loads reuse the open bundle.
    auto again = Wait<engine::Texture>([&](auto cb) { loader->loadImage("imgres/mainPage/btn", cb); });
    EXPECT_TRUE(again);
    EXPECT_EQ(engine::WebRequest::ActiveCount(), 0u);
}

TEST_F(LoaderTest, NamedLoadsBeforeTheMappingIsReadAnswerNoneAtOnce) {
    bool image = false, text = false;
    // The flags turn true only when the callback runs with none, so a callback that is never
    // called fails the test just as a real asset would.
    loader->loadImage("ball/ball1", [&](std::shared_ptr<engine::Texture> t) { image = !t; });
    loader->LoadScript("notes/readme", [&](const std::string& s) { text = s.empty(); });
    EXPECT_TRUE(image);
    EXPECT_TRUE(text);
    EXPECT_EQ(engine::WebRequest::ActiveCount(), 0u);

    // The loading screen is addressed directly and needs no mapping.
    Ref<engine::GameObject> screen;
    bool done = false;
    loader->loadLoader([&](Ref<engine::GameObject> go) {
        screen = go;
        done = true;
    });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 30));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->name(), "GameLoader");
}

TEST_F(LoaderTest, ConfigTablesNeedTheConfigBundleAndAreReadOnce) {
    EXPECT_FALSE(loader->LoadCfg<PageNameCfgSet>()) << "before ReadCfgLoader";
    // A failed lookup leaves nothing in the cache. If it stored an empty entry, the same lookup
    // after ReadCfgLoader could not succeed.
    EXPECT_TRUE(loader->_mapCfg.empty());
    bool opened = false;
    loader->ReadCfgLoader([&] { opened = true; });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return opened; }, 30));
    auto table = loader->LoadCfg<PageNameCfgSet>();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Count(), 2);
    EXPECT_EQ((*table)[0].value, "首页");
    EXPECT_EQ(loader->LoadCfg<PageNameCfgSet>(), table) << "cached";
    // The key is the type name without its namespace, which matches the asset name in the bundle.
    EXPECT_EQ(ResLoader::CfgKey("resmgr.PageNameCfgSet"), "PageNameCfgSet");

    // The asset named AdConfigSet declares the type PageNameCfgSet, so it is found and decoded but
    // cannot be handed out as the type asked for.
    EXPECT_FALSE(loader->LoadCfg<AdConfigSet>()) << "the asset holds another $type";
    EXPECT_TRUE(log.Has("AdConfigSet"));
    EXPECT_FALSE(loader->LoadCfg<StrengthConfigSet>()) << "missing";
    EXPECT_TRUE(log.Has("StrengthConfigSet"));
    // Three table types were asked for, but only the one that loaded is cached; neither failure
    // leaves an entry.
    EXPECT_EQ(loader->_mapCfg.size(), 1u);
}

TEST_F(LoaderTest, LoadResArrLeavesOutWhatIsMissing) {
    Started();
    std::shared_ptr<const ResMap<engine::Texture>> map;
    bool done = false;
    // One name of the three does not exist. It is dropped from the result without failing the
    // other two, so callers have to look keys up and cannot count on one entry per name.
    loader->LoadResArr<engine::Texture>(ERT_Image, {"ball/ball1", "ball/none", "imgres/other/z"},
                                        [&](std::shared_ptr<const ResMap<engine::Texture>> m) {
                                            map = m;
                                            done = true;
                                        });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 60));
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->begin()->first, "ball/ball1");
    EXPECT_EQ((map->begin() + 1)->first, "imgres/other/z");

    // An empty list of names is answered within the call, and with a null map rather than an empty
    // one, so callers must test the pointer before using it.
    bool empty = false;
    loader->LoadResArr<engine::Texture>(
        ERT_Image, {}, [&](std::shared_ptr<const ResMap<engine::Texture>> m) { empty = !m; });
    EXPECT_TRUE(empty);
}

TEST_F(LoaderTest, DirectoryLoadsKeepTheFolderOfTheirBundle) {
    std::shared_ptr<const ResMap<engine::Texture>> dir;
    bool done = false;
    loader->loadDir<engine::Texture>("imgres/mainPage", ERT_Image,
                                     [&](std::shared_ptr<const ResMap<engine::Texture>> m) {
                                         dir = m;
                                         done = true;
                                     });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 30));
    ASSERT_TRUE(dir) << "works before the mapping is read";
    // The bundle holds three pictures, but z lies under imgres/other, so the folder filter leaves
    // two.
    ASSERT_EQ(dir->size(), 2u);
    for (const auto& [name, tex] : *dir) {
        // The folder was asked for as mainPage and comes back as mainpage: keys are in lower case,
        // whatever the case of the request.
        EXPECT_NE(name.find("imgres/mainpage"), std::string::npos) << name;
        EXPECT_TRUE(tex);
    }
    EXPECT_TRUE(loader->m_LoadedAssetBundles.count("2_imgres_0.ab"));

    std::vector<std::shared_ptr<engine::Texture>> seq;
    // The flag is still true from the load before. Without this reset RunUntil would stop at once
    // and the checks would see an empty list.
    done = false;
    loader->loadSeque("imgres", [&](std::vector<std::shared_ptr<engine::Texture>> list) {
        seq = list;
        done = true;
    });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 30));
    // Asking for imgres alone takes in both subfolders: mainbk, btn and z.
    EXPECT_EQ(seq.size(), 3u);

    // A folder with no bundle still gets its callback, with a null map, and the log names the
    // bundle file that could not be opened.
    bool none = false;
    done = false;
    loader->loadDir<engine::Texture>("nowhere", ERT_Image,
                                     [&](std::shared_ptr<const ResMap<engine::Texture>> m) {
                                         none = !m;
                                         done = true;
                                     });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 30));
    EXPECT_TRUE(none);
    EXPECT_TRUE(log.Has("OnLoadAsset--->>>2_nowhere_0.ab"));
}

// Keys of a directory load, as the home screen looks its pictures up.
std::set<std::string> DirKeys(engine::Application& app, ResLoader* loader, const std::string& dir) {
    // A null map gives an empty set, so a failed load shows up as a difference from the expected
    // keys. Entries without a texture are left out, and the set makes the comparison independent
    // of the order in which files are listed.
    std::set<std::string> keys;
    bool done = false;
    loader->loadDir<engine::Texture>(dir, ERT_Image, [&](std::shared_ptr<const ResMap<engine::Texture>> m) {
        if (m)
            for (const auto& [key, tex] : *m)
                if (tex) keys.insert(key);
        done = true;
    });
    EXPECT_TRUE(RunUntil(
        app, [&] { return done; }, 60));
    return keys;
}

TEST_F(LoaderTest, DirectoryLoadsGiveTheSameShortKeysPackagedAndLocal) {
    const std::set<std::string> expected = {"imgres/mainpage/btn", "imgres/mainpage/mainbk"};
    EXPECT_EQ(DirKeys(*app, loader, "imgres/mainPage"), expected) << "packaged";

    const fs::path local = dirs.root / "local";
    const fs::path folder = local / "resfile" / "image" / "imgres" / "mainPage";
    fs::create_directories(folder);
    WriteFile(folder / "mainbk.png", MakePng(4, 2, 255, 0, 0));
    WriteFile(folder / "btn.png", MakePng(2, 2, 0, 255, 0));
    // Only the two pictures are expected below, so a file with the extra .meta ending must not
    // turn into a key.
    WriteFile(folder / "btn.png.meta", Bytes("editor data"));
    ResConfig::SetDataPath(local.string());
    // The same loader now reads loose files, although it has already opened the packaged bundle
    // for this folder above.
    ResConfig::_bIsLoaclMode = true;
    EXPECT_EQ(DirKeys(*app, loader, "imgres/mainPage"), expected) << "local";

    // DirKey drops the resource folder of the given kind and the extension, and lowers the case:
    // mainPage/mainbk.png becomes mainpage/mainbk. The folder may also sit under update. An image
    // path asked for as a prefab keeps its whole folder and loses only .png. In a.b/c the dot
    // belongs to a folder, so nothing is cut off as an extension.
    struct Case {
        enResType ert;
        const char* listed;
        const char* key;
    } cases[] = {
        {ERT_Image, "assets/resfile/image/imgres/mainPage/mainbk.png", "imgres/mainpage/mainbk"},
        {ERT_Image, "assets/resfile/update/image/ball/ball1.png", "ball/ball1"},
        {ERT_Prefabs, "assets/resfile/prefabs/mainPage/page.prefab", "mainpage/page"},
        {ERT_Prefabs, "assets/resfile/image/x.png", "assets/resfile/image/x"},
        {ERT_Image, "assets/resfile/image/a.b/c", "a.b/c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResLoader::DirKey(c.ert, c.listed), c.key) << c.listed;
}

TEST_F(LoaderTest, LocalModeReadsTablesAsLooseFiles) {
    const fs::path local = dirs.root / "local";
    fs::create_directories(local / "resfile" / "config");
    // This table has one row with its own text, while the packaged one has two, so the checks
    // below show which source was read.
    WriteFile(local / "resfile" / "config" / "PageNameCfgSet.asset",
              Bytes(R"({"$type":"PageNameCfgSet","dataSet":[{"id":0,"value":"本地"}]})"));
    ResConfig::SetDataPath(local.string());
    ResConfig::_bIsLoaclMode = true;
    bool opened = false;
    loader->ReadCfgLoader([&] { opened = true; });
    // No frame has run yet, so the callback must have been called inside ReadCfgLoader.
    EXPECT_TRUE(opened) << "nothing to open in local mode";
    auto table = loader->LoadCfg<PageNameCfgSet>();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Count(), 1);
    EXPECT_EQ((*table)[0].value, "本地");
    EXPECT_EQ(loader->LoadCfg<PageNameCfgSet>(), table) << "cached";
    EXPECT_FALSE(loader->LoadCfg<StrengthConfigSet>());
    EXPECT_TRUE(log.Has("no config table StrengthConfigSet at " + (local / "resfile/config").string()));
}

TEST_F(LoaderTest, TemplatesArriveWithTheirAssetsAndInstancesSitAtTheParentsOrigin) {
    Started();
    auto parentObj = engine::GameObject::Create("parent");
    // The parent stands away from the origin, and the template has position (5,5,0) and scale 2.
    // The instance must end up at local position 0 and scale 1, so the loader resets what the
    // template says instead of adding to it.
    parentObj->transform().setLocalPosition({10, 0, 0});
    Ref<engine::GameObject> win;
    bool done = false;
    loader->loadGameObj(
        "win/Win",
        [&](Ref<engine::GameObject> go) {
            win = go;
            done = true;
        },
        &parentObj->transform());
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 60));
    ASSERT_TRUE(win);
    EXPECT_EQ(win->parent(), parentObj.Get());
    EXPECT_EQ(win->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_EQ(win->transform().localScale(), engine::Vec3(1, 1, 1));
    auto sr = win->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr);
    ASSERT_TRUE(sr->sprite());
    // Width 8 is ball1 and, on the child below, width 2 is btn. The two come from different
    // bundles, so the instance is handed over only after the pictures of the whole tree have
    // arrived.
    EXPECT_EQ(sr->sprite()->texture()->width(), 8);
    EXPECT_EQ(sr->sprite()->pivot(), engine::Vec2(0.5f, 0.5f));
    auto icon = win->Find("icon")->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(icon && icon->sprite());
    EXPECT_EQ(icon->sprite()->texture()->width(), 2);

    Ref<engine::SpriteRenderer> comp;
    done = false;
    loader->loadComponent<engine::SpriteRenderer>("win/Win", [&](Ref<engine::SpriteRenderer> c) {
        comp = c;
        done = true;
    });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 60));
    EXPECT_TRUE(comp);

    auto tpl = Wait<engine::Template>([&](auto cb) { loader->loadPrefab("win/Win", cb); });
    ASSERT_TRUE(tpl);
    // The template keeps its parsed JSON and loadPrefab makes no object from it, unlike
    // loadGameObj.
    EXPECT_EQ(tpl->data()["name"], "Win");

    done = false;
    Ref<engine::GameObject> pfx;
    loader->LoadPfx("boom", [&](Ref<engine::GameObject> go) {
        pfx = go;
        done = true;
    });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return done; }, 60));
    ASSERT_TRUE(pfx);
    // The template places boom at (1,2,3); effects are moved to the origin too, even without a
    // parent.
    EXPECT_EQ(pfx->transform().localPosition(), engine::Vec3(0, 0, 0));

    // A template that names a missing picture gives no instance; a missing template neither.
    for (const char* name : {"win/Broken", "win/Nothing"}) {
        SCOPED_TRACE(name);
        done = false;
        Ref<engine::GameObject> got;
        loader->loadGameObj(name, [&](Ref<engine::GameObject> go) {
            got = go;
            done = true;
        });
        ASSERT_TRUE(RunUntil(
            *app, [&] { return done; }, 60));
        EXPECT_FALSE(got);
    }
    EXPECT_TRUE(log.Has("image/ball/none"));
}

TEST_F(LoaderTest, EveryKindDecodesToItsAsset) {
    Started();
    auto sprite = Wait<engine::Sprite>([&](auto cb) { loader->loadSprite("imgres/mainPage/mainbk", cb); });
    ASSERT_TRUE(sprite);
    // The sprite covers the whole 4 by 2 picture, with its pivot in the middle.
    EXPECT_EQ(sprite->rect(), (engine::PixelRect{0, 0, 4, 2}));
    EXPECT_EQ(sprite->pivot(), engine::Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 100.0f);
    EXPECT_FALSE(Wait<engine::Sprite>([&](auto cb) { loader->loadSprite("ball/none", cb); }));

    auto clip = Wait<engine::AudioClip>([&](auto cb) { loader->LoadSound("bgm", cb); });
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length(), 1.0f, 1e-3);

    // The dash marks a text that has not been answered yet. An empty string would not do, because
    // that is what a failed load delivers.
    std::string text = "-";
    loader->LoadScript("notes/readme", [&](const std::string& s) { text = s; });
    RunUntil(
        *app, [&] { return text != "-"; }, 30);
    EXPECT_EQ(text, "hello 你好");

    auto mat =
        Wait<engine::Material>([&](auto cb) { loader->load3dPref<engine::Material>("RotaterMat", cb); });
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->color, (engine::Color{1, 0, 0, 1}));
    ASSERT_TRUE(mat->texture);
    // Width 8 is ball1: the material names its texture by path, and the texture is already set
    // when the material arrives.
    EXPECT_EQ(mat->texture->width(), 8);

    auto data =
        Wait<VersionCtrlMessage>([&](auto cb) { loader->loadAssets<VersionCtrlMessage>("pymater/ice", cb); });
    ASSERT_TRUE(data);
    EXPECT_EQ(data->version.version, "9");
    EXPECT_FALSE(Wait<engine::Texture>([&](auto cb) {
        loader->loadAssets<engine::Texture>("pymater/ice", cb);
    })) << "an asset of another type gives none";
    // The asset has the number 7 as its type and the text PhysicsMaterial2D under friction. Only
    // the $type value counts, so the class name elsewhere in the file must not make it match.
    EXPECT_FALSE(Wait<engine::PhysicsMaterial2D>([&](auto cb) {
        loader->loadAssets<engine::PhysicsMaterial2D>("pymater/odd", cb);
    })) << "a \"$type\" that is no name gives none";
    EXPECT_TRUE(log.Has("pymater/odd")) << "and is logged";
}

// Pictures, templates and materials are decoded once; a load of one already decoded answers
// within the call, unless loads from its bundle still wait, and then it keeps its turn.
TEST_F(LoaderTest, SharedAssetsAlreadyDecodedAnswerWithinTheCallInTurn) {
    Started();
    auto tex = Image("imgres/mainPage/btn");
    auto tpl = Wait<engine::Template>([&](auto cb) { loader->loadPrefab("win/Win", cb); });
    auto mat = Wait<engine::PhysicsMaterial2D>(
        [&](auto cb) { loader->loadAssets<engine::PhysicsMaterial2D>("pymater/wood", cb); });
    auto data =
        Wait<VersionCtrlMessage>([&](auto cb) { loader->loadAssets<VersionCtrlMessage>("pymater/ice", cb); });
    ASSERT_TRUE(tex && tpl && mat && data);
    // Taken before the repeated load, so that the check below measures that load alone.
    const int reads = loader->m_LoadedAssetBundles.at("2_imgres_0.ab").m_ReferencedCount;

    std::shared_ptr<engine::Texture> texAgain;
    loader->loadImage("imgres/mainPage/btn", [&](std::shared_ptr<engine::Texture> t) { texAgain = t; });
    EXPECT_EQ(texAgain, tex) << "answered within the call, the same texture";
    // An answer from an already decoded picture still counts as one more reference on the bundle.
    EXPECT_EQ(loader->m_LoadedAssetBundles.at("2_imgres_0.ab").m_ReferencedCount, reads + 1);
    Ref<engine::GameObject> made;
    loader->loadGameObj("win/Win", [&](Ref<engine::GameObject> go) { made = go; });
    EXPECT_TRUE(made) << "an instance of a decoded template is made within the call";
    std::shared_ptr<engine::PhysicsMaterial2D> matAgain;
    loader->loadAssets<engine::PhysicsMaterial2D>("pymater/wood",
                                                  [&](std::shared_ptr<engine::PhysicsMaterial2D> m) { matAgain = m; });
    EXPECT_EQ(matAgain, mat) << "a physics material is shared";
    // Wait is used here because a data asset is read again and may need frames; the new object
    // must differ from the first one.
    auto dataAgain =
        Wait<VersionCtrlMessage>([&](auto cb) { loader->loadAssets<VersionCtrlMessage>("pymater/ice", cb); });
    EXPECT_TRUE(dataAgain && dataAgain != data) << "other data assets are read afresh";

    // Loads of one picture queued together: the first reads it, the rest are answered in the
    // same step, without a frame of their own.
    int frames = 0;
    std::vector<int> answeredAt;
    for (int i = 0; i < 3; ++i)
        loader->loadImage("imgres/mainPage/mainbk", [&](std::shared_ptr<engine::Texture> t) {
            if (t) answeredAt.push_back(frames);
        });
    for (; frames < 30 && answeredAt.size() < 3; ++frames)
        app->Frame();
    ASSERT_EQ(answeredAt.size(), 3u);
    EXPECT_EQ(answeredAt[1], answeredAt[0]);
    EXPECT_EQ(answeredAt[2], answeredAt[0]);

    // A read waits for its frame; a decoded picture asked for behind it answers after it.
    std::vector<std::string> order;
    loader->loadImage("imgres/other/z", [&](std::shared_ptr<engine::Texture> t) { order.push_back(t ? "z" : "-"); });
    // btn is already decoded and would answer at once, but z from the same bundle is still
    // waiting, so btn queues behind it. The empty order after both calls proves that it did not
    // jump ahead.
    loader->loadImage("imgres/mainPage/btn",
                      [&](std::shared_ptr<engine::Texture> t) { order.push_back(t == tex ? "btn" : "-"); });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(RunUntil(
        *app, [&] { return order.size() == 2; }, 30));
    EXPECT_EQ(order, (std::vector<std::string>{"z", "btn"}));
}

TEST_F(LoaderTest, ABundleThatIsNotAZipGivesNoneAndIsTriedAgain) {
    Started();
    // Overwritten only after Started(), so the version stage and the mapping were handled with the
    // intact package.
    WriteFile(dirs.packBundles() / "2_ball_0.ab", Bytes("this is not a zip archive at all"));
    EXPECT_FALSE(Image("ball/ball1"));
    EXPECT_TRUE(log.Has("OnLoadAsset--->>>2_ball_0.ab"));
    // A null callback is allowed; the load still runs and logs its failure.
    loader->loadImage("ball/ball1", nullptr);
    RunFrames(*app, 5);
    // One line comes from each of the two loads. A bundle that failed to open is not remembered as
    // open or as failed, so the next load tries the file again.
    EXPECT_EQ(log.Count("OnLoadAsset--->>>2_ball_0.ab"), 2) << "opened again";

    // A copy in the cache is preferred to the package.
    content.Add(ERT_Image, "ball/ball1", "png", MakePng(12, 12, 1, 1, 1));
    content.Write(dirs.root / "newer", "1.0.0");
    fs::create_directories(dirs.cache());
    fs::copy_file(dirs.root / "newer" / "2_ball_0.ab", dirs.cache() / "2_ball_0.ab",
                  fs::copy_options::overwrite_existing);
    auto tex = Image("ball/ball1");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 12);
}

TEST_F(LoaderTest, UrlAndBuiltInLoads) {
    WriteFile(dirs.root / "web/pic.png", MakePng(6, 3, 1, 1, 1));
    WriteFile(dirs.root / "web/info.txt", Bytes("from the web"));
    auto tex = Wait<engine::Texture>(
        [&](auto cb) { loader->loadWWWImage("file://" + (dirs.root / "web/pic.png").string(), cb); });
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 6);
    std::string text = "-";
    loader->LoadWWWScript("file://" + (dirs.root / "web/info.txt").string(),
                          [&](const std::string& s) { text = s; });
    RunUntil(
        *app, [&] { return text != "-"; }, 30);
    EXPECT_EQ(text, "from the web");
    text = "-";
    loader->LoadWWWScript("file://" + (dirs.root / "web/none.txt").string(),
                          [&](const std::string& s) { text = s; });
    RunUntil(
        *app, [&] { return text != "-"; }, 30);
    // A failed download answers with an empty string instead of staying silent, and the log names
    // the file.
    EXPECT_EQ(text, "");
    EXPECT_TRUE(log.Has("none.txt"));

    WriteFile(dirs.resources / "verAsset.asset",
              Bytes(R"({"$type":"VersionCtrlMessage","version":{"version":"1.2","buildNumber":"7"}})"));
    WriteFile(dirs.resources / "logo.png", MakePng(5, 5, 1, 1, 1));
    // Built-in resources are read within the call, without frames, and are named without their
    // extension: verAsset finds the .asset file and logo the .png.
    auto ver = ResLoader::LoadResouse<VersionCtrlMessage>("verAsset");
    ASSERT_TRUE(ver);
    EXPECT_EQ(ver->version.buildNumber, "7");
    auto logo = ResLoader::LoadResouse<engine::Texture>("logo");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width(), 5);
    EXPECT_FALSE(ResLoader::LoadResouse<engine::Texture>("nothing"));
    EXPECT_TRUE(log.Has("nothing"));
}

TEST_F(LoaderTest, ShowResFillsImagesInOrderAndMakesEachUiObjectOnce) {
    Started();
    auto window = engine::RectTransform::CreateUIObject("window");
    // Makes a named child of the window. Without an image it returns an empty reference, and the
    // child exists only to be turned down by AddImg.
    auto child = [&](const char* name, bool withImage) {
        auto go = engine::RectTransform::CreateUIObject(name, &window->transform());
        return withImage ? go->AddComponent<engine::Image>() : Ref<engine::Image>{};
    };
    auto back = child("back", true), main = child("btnMain", true), reset = child("btnReset", true);
    child("plain", false);

    CLoadListImg list(&window->transform());
    list.AddImg("ball/ball1", "back");
    list.AddImg("ball/none", "btnMain");
    list.AddImg("imgres/mainPage/btn", "btnReset");
    list.AddImg("ball/ball1", "nochild");
    list.AddImg("ball/ball1", "plain");
    list.AddImg("ball/ball1", "back", nullptr);
    // Six calls leave four entries: nochild is not in the window and plain has no image. Naming
    // back twice is accepted.
    ASSERT_EQ(list.GetImgList().size(), 4u) << "a missing child or one without an image is not added";
    // Drops the second entry for back, leaving ball1, the missing picture and btn, in that order.
    list._lstImgInfo.pop_back();

    bool finished = false;
    list.Show([&] {
        finished = true;
        // The missing picture in the middle must not stop the list, and the end callback may run
        // only after the third picture has been set.
        EXPECT_TRUE(reset->sprite()) << "the last picture is in before the end is told";
    });
    ASSERT_TRUE(RunUntil(
        *app, [&] { return finished; }, 60));
    ASSERT_TRUE(back->sprite());
    EXPECT_EQ(back->sprite()->texture()->width(), 8);
    EXPECT_FALSE(main->sprite()) << "a missing picture leaves the element as it was";
    EXPECT_EQ(reset->sprite()->texture()->width(), 2);
    EXPECT_EQ(log.Count("Load Image not exits:ball/none"), 1);

    bool emptyDone = false;
    // Nothing to load, so the end callback runs within the call.
    mgr->resShow->LoadImgList({}, [&] { emptyDone = true; });
    EXPECT_TRUE(emptyDone);

    std::vector<Ref<engine::Image>> got;
    // The second request is made before the first has delivered. Both callbacks must run, and both
    // must get the same object.
    for (int i = 0; i < 2; ++i)
        mgr->resShow->LoadObj<engine::Image>(
            "ui/Panel", [&](Ref<engine::Image> img) { got.push_back(img); }, &window->transform());
    ASSERT_TRUE(RunUntil(
        *app, [&] { return got.size() == 2; }, 60));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]) << "one instance";
    auto* rect = dynamic_cast<engine::RectTransform*>(got[0]->transform());
    ASSERT_TRUE(rect);
    // The template's size of -20 against stretched anchors would make the panel 20 smaller than
    // its parent on each axis. Zero offsets show that the loader resets it to fill the parent.
    EXPECT_EQ(rect->offsetMin(), engine::Vec2(0, 0));
    EXPECT_EQ(rect->offsetMax(), engine::Vec2(0, 0));
    bool atOnce = false;
    // Once the object exists, a later request gets it within the call, even though no parent is
    // given.
    mgr->resShow->LoadObj<engine::Image>("ui/Panel", [&](Ref<engine::Image> img) { atOnce = img == got[0]; });
    EXPECT_TRUE(atOnce);
}
