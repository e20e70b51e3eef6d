/*
 * Brings up the level editor in stages linked by callbacks. Begin checks the content folder,
 * settles which chapter file to use, reads it into _cfg and asks the resource manager for a
 * loader. OnLoader then requests the teleport colours and goes on to MakeScene, which creates the
 * camera, board and editor and reports ready once the board is built. Errors go through Fail,
 * which logs, writes an event and sets the exit code.
 */
#include "src/main/EditLauncher.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/render/Camera.h"
#include "engine/serialize/DataAsset.h"
#include "src/editor/EditorBoard.h"
#include "src/editor/LevelEditor.h"
#include "src/level_records/ChapterCfg.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

namespace fs = std::filesystem;

EditLauncher::EditLauncher(Settings settings) : _settings(std::move(settings)) {}
EditLauncher::~EditLauncher() = default;

bool EditLauncher::Fail(const std::string& message) {
    engine::Log::Error(message);
    nlohmann::ordered_json fields;
    fields["message"] = message;
    engine::EventLog::Write("error", fields);
    _exitCode = 2;
    // The constant false lets Begin report an error and leave in one statement.
    return false;
}

bool EditLauncher::Begin() {
    std::error_code ec;
    const fs::path local = fs::absolute(_settings.localDir.empty() ? "content" : _settings.localDir, ec);
    if (ec || !engine::FileIO::DirectoryExists((local / "resfile" / "prefabs").string()))
        return Fail("the editor needs the loose content: no resfile/prefabs in " + local.string() +
                    " (give the source tree's content/ folder with --local)");
    resmgr::ResConfig::SetDataPath(local.lexically_normal().string());

    _path = _settings.file.empty()
                ? (local / "resfile" / "chapter" / ChapterCfg::FileNameOf(_settings.chapter)).string()
                : _settings.file;
    if (engine::FileIO::Exists(_path)) {
        auto text = engine::FileIO::ReadAllText(_path);
        _cfg = text ? engine::DataAsset::ParseAs<ChapterCfg>(*text, _path) : nullptr;
        // An existing file that cannot be read or parsed ends the start instead of becoming a new
        // chapter, which a later save would write over it.
        if (!_cfg) return Fail("'" + _path + "' is not a chapter (a ChapterCfg asset); nothing is changed");
    } else if (!_settings.file.empty()) {
        _cfg = std::make_shared<ChapterCfg>();
        int id = 0;
        const std::string stem = fs::path(_path).filename().string();
        // "ch0012.asset" gives 12, since %d reads leading zeros as decimal; "level.asset" and
        // "ch0000.asset" both give 1.
        _cfg->id = std::sscanf(stem.c_str(), "ch%d.asset", &id) == 1 && id > 0 ? id : 1;
        engine::Log::Info("editor: " + _path + " does not exist; a new chapter " + std::to_string(_cfg->id));
    } else {
        return Fail("there is no chapter " + std::to_string(_settings.chapter) + " (" + _path +
                    "); start a new one with --edit-file");
    }

    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    if (!mgr) return Fail("no resource manager");
    // This callback and the one in OnLoader capture a plain this, so the launcher must stay alive
    // until the loader and the colours have arrived.
    mgr->Create([this](resmgr::ResLoader* loader) { OnLoader(loader); }, "");
    return true;
}

void EditLauncher::OnLoader(resmgr::ResLoader* loader) {
    if (!loader) {
        Fail("the resource manager gave no loader");
        // Begin may have returned true by now, so there is no caller left to tell and the
        // application is asked to quit.
        engine::Application::Current().Quit();
        return;
    }
    // A play-test colours its teleports as the play scene does.
    loader->LoadRes<resmgr::TcolorsCfgSet>(resmgr::ERT_Config, "TcolorsCfgSet",
                                           [this](std::shared_ptr<resmgr::TcolorsCfgSet> colours) {
                                               // The colours are optional: a null set is skipped
                                               // and the scene is made all the same.
                                               if (colours)
                                                   if (GameData* gd = GameData::Instance()) gd->SetTcolorSet(colours);
                                               MakeScene();
                                           });
}

void EditLauncher::MakeScene() {
    auto camGo = engine::GameObject::Create("Main Camera");
    camGo->setTag("MainCamera");
    camGo->transform().setPosition({0, 0, -10});
    camGo->AddComponent<engine::Camera>()->orthographicSize = 9.6f;

    auto board = engine::GameObject::Create("Board")->AddComponent<EditorBoard>();
    _editor = engine::GameObject::Create("Editor")->AddComponent<LevelEditor>();
    _editor->Open(board, _path, _settings.solutionFile);
    // The ready callback holds its own references and a share of the chapter instead of this, so
    // it does not depend on the launcher. Board and editor are tested because either can be gone
    // when the build finishes; a lost board is reported as 0 pieces.
    engine::Ref<LevelEditor> editor = _editor;
    std::shared_ptr<ChapterCfg> cfg = _cfg;
    board->Build(*cfg, [editor, board, cfg] {
        nlohmann::ordered_json fields;
        fields["chapter"] = cfg->id;
        fields["pieces"] = board ? board->Pieces().size() : 0;
        engine::EventLog::Write("editor ready", fields);
        if (editor) editor->actions()->setStatus("editing " + editor->actions()->path());
    });
}
