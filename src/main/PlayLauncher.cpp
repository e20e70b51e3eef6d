#include "src/main/PlayLauncher.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/serialize/DataAsset.h"
#include "src/app/GameApp.h"
#include "src/level_records/ChapterCfg.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "src/sound/SoundManager.h"

namespace {
// "ch0007.asset" → "ch0007": the loader names resources without their extension.
std::string ResourceName(int id) {
    std::string file = ChapterCfg::FileNameOf(id);
    return file.substr(0, file.rfind('.'));
}
} // namespace

PlayLauncher::PlayLauncher(Settings settings) : _settings(std::move(settings)) {}
PlayLauncher::~PlayLauncher() = default;

bool PlayLauncher::Begin() {
    if (_started) return true;
    _started = true;
    if (!_settings.chapterFile.empty()) {
        auto text = engine::FileIO::ReadAllText(_settings.chapterFile);
        if (!text) {
            engine::Log::Error("cannot read the chapter file '" + _settings.chapterFile + "'");
            _exitCode = 2;
            return false;
        }
        _fileCfg = engine::DataAsset::ParseAs<ChapterCfg>(*text, _settings.chapterFile);
        if (!_fileCfg) {
            engine::Log::Error("'" + _settings.chapterFile + "' is not a chapter (a ChapterCfg asset)");
            _exitCode = 2;
            return false;
        }
        if (_fileCfg->id <= 0) {
            engine::Log::Error("the chapter file '" + _settings.chapterFile + "' has id " +
                               std::to_string(_fileCfg->id) + "; it is played as chapter 1");
            _fileCfg->id = 1;
        }
    }

    std::string url;
    if (!_settings.localDir.empty()) {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::absolute(_settings.localDir, ec);
        if (ec || !engine::FileIO::DirectoryExists((dir / "resfile").string())) {
            engine::Log::Error(
                "--local " + _settings.localDir +
                ": no resfile/ folder there (give the folder that holds it, the source tree's content/)");
            _exitCode = 2;
            return false;
        }
        resmgr::ResConfig::SetDataPath(dir.lexically_normal().string());
    } else {
        const std::string bundles = engine::Paths::PackagedFolder() + "/BundelRes";
        if (!engine::FileIO::Exists(bundles + "/VersionFile.txt")) {
            engine::Log::Error("no packaged content in " + bundles +
                               " (build the content_package target, or play loose files with --local)");
            _exitCode = 2;
            return false;
        }
        // The package serves as its own resource server: everything is current, nothing downloads.
        url = "file://" + bundles;
    }
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    if (!mgr) {
        engine::Log::Error("no resource manager");
        _exitCode = 2;
        return false;
    }
    // With a progress sink the manager runs its download stage, which is where the name-mapping
    // file is read; with the package as server there is nothing to download.
    mgr->Create([this](resmgr::ResLoader* loader) { OnLoader(loader); }, url,
                [](const std::string&, float, int, int) {});
    return true;
}

void PlayLauncher::PlayFrom(resmgr::ResLoader* loader, int chapter) {
    _started = true;
    _settings.chapter = chapter;
    _settings.chapterFile.clear();
    _fileCfg = nullptr;
    OnLoader(loader);
}

void PlayLauncher::OnLoader(resmgr::ResLoader* loader) {
    if (!loader) {
        Fail("the resource manager gave no loader");
        return;
    }
    if (SoundManager* sm = SoundManager::Instance()) sm->Init();
    // Teleports take their colours from the game data, which the home scene would have filled.
    loader->LoadRes<resmgr::TcolorsCfgSet>(
        resmgr::ERT_Config, "TcolorsCfgSet", [this, loader](std::shared_ptr<resmgr::TcolorsCfgSet> colours) {
            if (!colours)
                engine::Log::Error("no teleport colour table TcolorsCfgSet in the content");
            else if (GameData* gd = GameData::Instance())
                gd->SetTcolorSet(colours);
            LoadChapterRecord(loader);
        });
}

void PlayLauncher::LoadChapterRecord(resmgr::ResLoader* loader) {
    // Every chapter of the content, so that next plays the chapter after this one.
    loader->loadDirList<ChapterCfg>("", resmgr::ERT_Chapter,
                                    [this, loader](std::vector<std::shared_ptr<ChapterCfg>> all) {
                                        _allCfgs = std::move(all);
                                        LoadPlayedRecord(loader);
                                    });
}

void PlayLauncher::LoadPlayedRecord(resmgr::ResLoader* loader) {
    if (_fileCfg) {
        OnChapter(_fileCfg);
        return;
    }
    const int id = _settings.chapter;
    loader->LoadRes<ChapterCfg>(
        resmgr::ERT_Chapter, ResourceName(id), [this, id](std::shared_ptr<ChapterCfg> cfg) {
            if (!cfg) {
                Fail("chapter " + std::to_string(id) + " is not in the content (no chapter asset " +
                     ResourceName(id) + ")");
                return;
            }
            if (cfg->id != id) {
                engine::Log::Error(ResourceName(id) + " holds chapter id " + std::to_string(cfg->id) +
                                   "; played as " + std::to_string(id));
                cfg->id = id;
            }
            OnChapter(cfg);
        });
}

void PlayLauncher::OnChapter(std::shared_ptr<ChapterCfg> cfg) {
    GameData* gd = GameData::Instance();
    if (!gd) {
        Fail("no game data");
        return;
    }
    PutPlayed(*gd, cfg);
    // Without a server the chapter being tried counts as the furthest open one.
    gd->ParseChInfo(std::to_string(cfg->id) + ":");
    gd->SetSelChID(cfg->id);
    engine::Application::Current().LoadScene(kSceneName);
}

void PlayLauncher::PutPlayed(GameData& gd, const std::shared_ptr<ChapterCfg>& cfg) {
    // The played record takes the place of the content's one with its id; the list keeps one
    // record per id, since its length tells which chapter is the last.
    std::vector<std::shared_ptr<ChapterCfg>> list = _allCfgs.empty() ? gd.ChCfgs() : _allCfgs;
    auto same = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c && c->id == cfg->id; });
    if (same != list.end())
        *same = cfg;
    else
        list.push_back(cfg);
    _allCfgs.clear();
    gd.SetChList(&list);
}

void PlayLauncher::OnSceneLoaded(engine::Scene& scene) {
    nlohmann::ordered_json fields;
    fields["scene"] = scene.name();
    engine::EventLog::Write("scene loaded", fields);
    if (scene.name() != kSceneName) return;
    // Back from the home scene, which read the content's chapters again: the file being tried
    // still stands for its chapter.
    if (GameData* gd = GameData::Instance(); gd && _fileCfg && gd->GetChCfg(_fileCfg->id) != _fileCfg)
        PutPlayed(*gd, _fileCfg);
    engine::GameObject* app = engine::GameObject::FindByPath("GameApp");
    if (!app) {
        Fail(std::string("the scene ") + kSceneName +
             " has no object GameApp for the play scene's application");
        return;
    }
    if (!app->GetComponent<GameApp>()) app->AddComponent<GameApp>();
}

void PlayLauncher::Finish() {
    engine::GameObject* app = engine::GameObject::FindByPath("GameApp");
    if (auto play = app ? app->GetComponent<GameApp>() : engine::Ref<GameApp>()) play->ReportState("stopped");
}

void PlayLauncher::Fail(const std::string& message) {
    engine::Log::Error(message);
    nlohmann::ordered_json fields;
    fields["message"] = message;
    engine::EventLog::Write("error", fields);
    _exitCode = 1;
    engine::Application::Current().Quit();
}
