/*
 * Sets up a headless engine on the built package and offers the steps and lookups that tests of
 * the home screen share. The constructor works in a fixed order: error hooks and registrations,
 * then the folders, then the resource manager, and last the game data filled through the loader it
 * delivers. Answers arrive in callbacks while frames are stepped, so each loading step is followed
 * by a wait. A test then sets its progress in the game data, builds the screen from the scene file
 * and looks at pages, buttons and textures through the helpers. Error messages from the engine log
 * and from CommTrace gather in one list, which tests search or expect to be empty.
 */
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/DataAsset.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/web/WebSystem.h"
#include "src/app/GameHome.h"
#include "src/app/Loading.h"
#include "src/level_records/ChapterCfg.h"
#include "src/libCommon/CommTrace.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/ui/AtmCard.h"
#include "src/ui/Attainment.h"
#include "src/ui/MyScrollPage.h"

// A headless run (virtual clock, software drawing) on the packaged content of this build tree,
// read through the real resource manager with the name-mapping file in its tables, and the game
// data holding every shipped chapter record and the page names.
struct HomeHarness : ::testing::Test {
    HomeHarness() : runtime(Options()) {
        // Only messages of error level are kept. The sink that was there before is stored so that
        // the destructor can put it back.
        previous = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        // Components are created from the type names in scene and template data, so their types
        // are registered before anything is built.
        engine::ComponentRegistry::Register<Loading>();
        engine::ComponentRegistry::Register<GameHome>();
        engine::ComponentRegistry::Register<MyScrollPage>();
        engine::ComponentRegistry::Register<AtmCard>();
        engine::ComponentRegistry::Register<Attainment>();
        resmgr::RegisterConfigTables();
        engine::DataAsset::Register<ChapterCfg>();
        // The process id and the test name keep runs side by side apart, as in
        // "bp_home_4242_ChapterButtonClickStartsItsChapter". A folder left under the same name is
        // emptied first.
        dataDir = std::filesystem::temp_directory_path() /
                  ("bp_home_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        // Set before the resource manager is created, because the address passed to it is made
        // from PackagedFolder().
        engine::Paths::SetPackagedFolder(std::string(BP_BUILD_DIR) + "/StreamingAssets");
        engine::Paths::SetDataFolder(dataDir.string());
        resmgr::ResConfig::_bIsLoaclMode = false;
        app().AddSystem(std::make_shared<engine::WebSystem>(5));
        mgr = resmgr::ResManager::Instance();
        // The package serves as its own resource server, as the development play mode has it.
        bool ready = false;
        mgr->Create(
            [&](resmgr::ResLoader* l) {
                loader = l;
                ready = true;
            },
            "file://" + engine::Paths::PackagedFolder() + "/BundelRes",
            [](const std::string&, float, int, int) {});
        // If the callback does not come within the default 600 frames, the loader is still null
        // and the next line reports it.
        FramesUntil([&] { return ready; });
        EXPECT_TRUE(loader) << "no packaged content: build content_package";
        libCommon::CommTrace::OnError = [this](const std::string& msg) { errors.push_back(msg); };
        gd = GameData::Instance();
        gd->SetPageNames(loader->LoadCfg<resmgr::PageNameCfgSet>());
        bool chapters = false;
        loader->loadDirList<ChapterCfg>("", resmgr::ERT_Chapter,
                                        [&](std::vector<std::shared_ptr<ChapterCfg>> list) {
                                            shippedChapters = static_cast<int>(list.size());
                                            gd->SetChList(&list);
                                            chapters = true;
                                        });
        FramesUntil([&] { return chapters; });
    }
    // The log sink and the error handler both capture this object, so they are taken out here,
    // while the members still exist.
    ~HomeHarness() override {
        engine::Log::SetSink(previous);
        libCommon::CommTrace::OnError = nullptr;
        engine::Paths::Reset();
        // With an error code, remove_all reports a failed removal there and does not throw out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }
    // Static, because it is called in the initializer list before any member exists.
    static engine::RuntimeOptions Options() {
        engine::RuntimeOptions o;
        o.mode = engine::RenderSystem::Mode::Headless;
        return o;
    }
    engine::Application& app() { return runtime.app(); }
    // Home pages of ten chapters each that the shipped chapters fill; grows as chapters are added.
    int ShippedPages() const { return (shippedChapters + 9) / 10; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app().Frame();
    }
    // The condition is asked before each frame, so one that already holds costs no frame, and once
    // more at the end, so one met in the last frame still counts. A condition that holds is
    // therefore asked twice and must not change anything.
    bool FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i)
            app().Frame();
        return done();
    }
    // Looks for a part of the text in the errors gathered so far, so messages with varying details
    // can be matched by their fixed beginning.
    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    // The shipped home scene's canvas (its controller left out: these tests drive the screen).
    engine::Ref<engine::GameObject> HomeCanvas() {
        auto text =
            engine::FileIO::ReadAllText(std::string(BP_BUILD_DIR) + "/Resources/scenes/GameMain.json");
        // An EXPECT and a return, since the ASSERT macros return nothing and cannot stand in a
        // function that returns a value.
        EXPECT_TRUE(text) << "no packaged GameMain scene";
        if (!text) return {};
        nlohmann::json scene = nlohmann::json::parse(*text);
        // The camera gets a pass of its own so that it exists before the canvas, whatever their
        // order in the file.
        for (auto& obj : scene["objects"]) {
            if (obj["name"] == "Main Camera")
                engine::Instantiate(*engine::Template::FromJson(obj, "GameMain.json"));
        }
        for (auto& obj : scene["objects"]) {
            if (obj["name"] != "Canvas") continue;
            auto& kids = obj["children"];
            // After an erase the next child has moved into the same slot, so the index steps back
            // to check it too. At index 0 the unsigned value wraps round and the loop's increment
            // brings it back to 0.
            for (size_t i = 0; i < kids.size(); ++i)
                if (kids[i]["name"] == "GameMain") kids.erase(i--);
            return engine::Instantiate(*engine::Template::FromJson(obj, "GameMain.json"));
        }
        ADD_FAILURE() << "the home scene has no Canvas";
        return {};
    }

    // The home screen's images and templates as the home scene's loading step reads them.
    void LoadHomeAssets(GameHome::ImageMap& images, GameHome::TemplateMap& templates) {
        bool done = false;
        // The templates are requested inside the callback of the images, so done means that both
        // maps are filled.
        loader->loadDir<engine::Texture>("imgres/mainPage", resmgr::ERT_Image, [&](auto dir) {
            for (const auto& [name, tex] : *dir)
                images[Short(name)] = tex;
            loader->loadDir<engine::Template>("mainPage", resmgr::ERT_Prefabs, [&](auto tdir) {
                for (const auto& [name, tpl] : *tdir)
                    templates[Short(name)] = tpl;
                done = true;
            });
        });
        FramesUntil([&] { return done; });
    }
    // "assets/resfile/image/imgres/mainpage/x.png" → "imgres/mainpage/x" (short keys pass as they are).
    static std::string Short(const std::string& key) {
        const std::string root = "assets/resfile/";
        if (key.rfind(root, 0) != 0) return key;
        // The root is 15 characters long, so the search finds the slash after the kind ("image")
        // and the key goes on behind it. The next line cuts the extension; a name without a dot
        // stays whole.
        std::string rest = key.substr(key.find('/', root.size()) + 1);
        return rest.substr(0, rest.rfind('.'));
    }

    // Builds the home screen on the shipped layout; its GameHome.
    engine::Ref<GameHome> BuildHome() {
        // The progress and the selected chapter must be in the game data before this call, because
        // the screen is made from them.
        canvas = HomeCanvas();
        if (!canvas) return {};
        LoadHomeAssets(images, templates);
        engine::GameObject* home = canvas->Find("Home");
        EXPECT_TRUE(home);
        auto gh = home ? home->GetComponent<GameHome>() : engine::Ref<GameHome>();
        if (gh) gh->Create(images, templates, loader);
        Frames(45); // the badge and cup pictures arrive, the view glides to its page
        return gh;
    }

    // Counts from 0 and must not be negative. Null when the canvas or the page is missing.
    engine::GameObject* Page(int p) const {
        engine::GameObject* pages = canvas ? canvas->Find("Home/Pages") : nullptr;
        return pages && p < static_cast<int>(pages->children().size()) ? pages->children()[p].get() : nullptr;
    }
    engine::GameObject* ChapterButton(int ch) const {
        // Chapters count from 1, pages from 0 and buttons from 1 again: with ten a page, chapter
        // 14 is "Chbtn4" on page 1, and chapter 20 is "Chbtn10" there, not the first button of
        // page 2.
        const int n = gd->PageChCount();
        engine::GameObject* page = Page((ch - 1) / n);
        return page ? page->Find("Chbtn" + std::to_string((ch - 1) % n + 1)) : nullptr;
    }
    // Null when the object, its image or its sprite is missing. Tests compare the result by
    // pointer, so it must be the very texture from the image map.
    std::shared_ptr<engine::Texture> ShownTexture(engine::GameObject* go) const {
        auto img = go ? go->GetComponent<engine::Image>() : engine::Ref<engine::Image>();
        return img && img->sprite() ? img->sprite()->texture() : nullptr;
    }
    // Takes the short form of the key and gives null for an unknown one, without adding an entry
    // as operator[] would.
    std::shared_ptr<engine::Texture> Img(const std::string& key) const {
        auto it = images.find(key);
        return it == images.end() ? nullptr : it->second;
    }
    // A screenshot of the next drawn frame, in the build tree; its path.
    std::string Screenshot(const std::string& name) {
        std::filesystem::create_directories(std::string(BP_BUILD_DIR) + "/screenshots");
        std::string path = std::string(BP_BUILD_DIR) + "/screenshots/" + name + ".png";
        // The request has to come before the frame that draws it; the call thus moves the run on
        // by one frame.
        runtime.render().RequestScreenshot(path);
        Frames(1);
        std::cout << "[ screenshot ] " << path << "\n";
        return path;
    }

    // Declared first, so it is constructed before the other members and destroyed after them; the
    // references into the scene end before the engine does.
    engine::Runtime runtime;
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    std::filesystem::path dataDir;
    resmgr::ResManager* mgr = nullptr;
    resmgr::ResLoader* loader = nullptr;
    GameData* gd = nullptr;
    // Set when the chapter list arrives. ShippedPages rounds it up to full pages: 13 records give
    // (13 + 9) / 10 = 2, and 20 give 2 as well.
    int shippedChapters = 0;
    engine::Ref<engine::GameObject> canvas;
    GameHome::ImageMap images;
    GameHome::TemplateMap templates;
};

// Pass information for chapters 1..stars.size(): no coins and the given stars.
inline std::string ChInfo(int cur, const std::vector<int>& stars) {
    // ChInfo(3, {1, 1}) gives "3:|1_|1": entries are joined by "_", and the place before each "|"
    // stays empty. The current chapter is not worked out from the stars, so the caller keeps the
    // two in step, as 14 with 13 stars.
    std::string reply = std::to_string(cur) + ":";
    for (size_t i = 0; i < stars.size(); ++i)
        reply += (i ? "_|" : "|") + std::to_string(stars[i]);
    return reply;
}
