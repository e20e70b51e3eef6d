/*
 * Brings up the home scene behind a staged loading screen. Start asks for the screen, OnScreen
 * registers the preparation steps on it, and the screen calls each one on its frame; a step
 * reports its end with addStep, either directly or from the callback of a load. The image step
 * fills the two maps that onLoaded later passes to gameHome, so the home is built only after the
 * screen has counted every step. Callbacks hold Refs rather than bare pointers, because the scene
 * can go away while a load is under way.
 */
#include "src/app/GameMain.h"

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Texture.h"
#include "engine/serialize/Template.h"
#include "src/app/GameHome.h"
#include "src/ads/ADManager.h"
#include "src/app/Loading.h"
#include "src/level_records/ChapterCfg.h"
#include "src/libCommon/CommTrace.h"
#include "src/progress/GameData.h"
#include "src/progress/StrengthMgr.h"
#include "src/resmgr/ConfigTables.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"
#include "src/sound/SoundManager.h"

namespace {

constexpr const char* kImageDir = "imgres/mainPage";
constexpr const char* kTemplateDir = "mainPage";

// Calls fn(lo) while both the controller and the screen are there.
template <class Fn> auto Step(engine::Ref<GameMain> self, Fn fn) {
    // The step captures a Ref and not a bare pointer, so one that fires after the controller is
    // destroyed does nothing and adds no completion.
    return [self, fn](Loading* lo) {
        if (self && lo) (self.Get()->*fn)(lo);
    };
}

// Replaces the contents of `out`, so a null `dir` leaves it empty. Null entries are skipped. Two
// files that differ only in extension give the same short key, and the one later in the directory
// map's order wins.
template <class T, class Map> void TakeDir(const std::shared_ptr<const resmgr::ResMap<T>>& dir, Map& out) {
    out.clear();
    if (!dir) return;
    for (const auto& [name, value] : *dir)
        if (value) out[GameMain::ShortKey(name)] = value;
}

} // namespace

std::string GameMain::ShortKey(const std::string& listed) {
    static const std::string kRoot = "assets/resfile/";
    if (listed.rfind(kRoot, 0) != 0) return listed;
    std::string rest = listed.substr(kRoot.size());
    size_t kind = rest.find('/');
    if (kind != std::string::npos) rest = rest.substr(kind + 1);
    size_t dot = rest.rfind('.');
    // Cuts an extension only when the last dot belongs to the file name: "prefabs/v1.2/item" has
    // become "v1.2/item" by now and stays so, since a slash follows its dot.
    if (dot != std::string::npos && rest.find('/', dot) == std::string::npos) rest.resize(dot);
    return rest;
}

void GameMain::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("gameHome", gameHome);
}

void GameMain::Start() {
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    _Loader = mgr ? mgr->Loader : nullptr;
    engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas");
    if (!_Loader || !canvas) {
        libCommon::CommTrace::Error("no loader or Canvas by GameMain");
        return;
    }
    engine::Ref<GameMain> self = engine::RefTo(this);
    Loading::Load(
        &canvas->transform(),
        [self](engine::Ref<Loading> lo) {
            if (self) self->OnScreen(lo);
        },
        kLoadingTemplate);
}

void GameMain::OnScreen(engine::Ref<Loading> lo) {
    if (!lo) return;
    engine::Ref<GameMain> self = engine::RefTo(this);
    // All five steps are counted, so hiding needs six completions: these five and the frame run
    // itself. Each frame number must stay below kFrames, because Init drops a step outside the
    // run.
    lo->addEvent(5, Step(self, &GameMain::loadDataCfgs), true);
    lo->addEvent(6, Step(self, &GameMain::CreateStrengthMgr), true);
    lo->addEvent(15, Step(self, &GameMain::initSound), true);
    lo->addEvent(20, Step(self, &GameMain::doLoadImg), true);
    lo->addEvent(25, Step(self, &GameMain::getChInfo), true);
    lo->Init(kFrames, [self](int nCode) {
        if (self) self->onLoaded(nCode);
    });
}

void GameMain::loadDataCfgs(Loading* lo) {
    GameData* gd = GameData::Instance();
    if (gd && _Loader) {
        gd->SetBadgeCfg(_Loader->LoadCfg<resmgr::BadgeCfgSet>());
        gd->SetAttCfg(_Loader->LoadCfg<resmgr::AttainmentCfgSet>());
        gd->SetPageNames(_Loader->LoadCfg<resmgr::PageNameCfgSet>());
        gd->SetTcolorSet(_Loader->LoadCfg<resmgr::TcolorsCfgSet>());
    }
    lo->addStep();
}

void GameMain::CreateStrengthMgr(Loading* lo) {
    StrengthMgr* sm = StrengthMgr::Instance();
    if (sm) {
        sm->Create(_Loader);
        // The ad manager is looked up at the moment an advert is wanted, not captured here.
        // Without one the caller still gets an answer, -1.
        sm->SetAdShower([](int nId, std::function<void(int)> onFinish) {
            if (ADManager* ads = ADManager::Instance())
                ads->ShowAd(nId, std::move(onFinish));
            else if (onFinish)
                onFinish(-1);
        });
    }
    ADManager* ads = ADManager::Instance();
    if (!ads) {
        lo->addStep();
        return;
    }
    // The step counts once the advertising start-up has ended, whatever its outcome.
    engine::Ref<Loading> screen = engine::RefTo(lo);
    ads->Create(sm, _Loader, [screen] {
        if (screen) screen->addStep();
    });
}

void GameMain::initSound(Loading* lo) {
    if (SoundManager* sound = SoundManager::Instance()) sound->Init();
    lo->addStep();
}

// The loads are chained: images, then templates, then chapter records. Only the last callback
// counts the step, so both maps are filled before the screen can finish.
void GameMain::doLoadImg(Loading* lo) {
    if (!_Loader) return;
    engine::Ref<GameMain> self = engine::RefTo(this);
    engine::Ref<Loading> screen = engine::RefTo(lo);
    _Loader->loadDir<engine::Texture>(kImageDir, resmgr::ERT_Image, [self, screen](auto images) {
        if (!self) return;
        TakeDir(images, self->_mapImages);
        self->_Loader->loadDir<engine::Template>(kTemplateDir, resmgr::ERT_Prefabs,
                                                 [self, screen](auto templates) {
                                                     if (!self) return;
                                                     TakeDir(templates, self->_mapTemplates);
                                                     self->LoadChData([screen] {
                                                         if (screen) screen->addStep();
                                                     });
                                                 });
    });
}

void GameMain::LoadChData(std::function<void()> onFinish) {
    _Loader->loadDirList<ChapterCfg>("", resmgr::ERT_Chapter,
                                     [onFinish](std::vector<std::shared_ptr<ChapterCfg>> list) {
                                         // `list` is the callback's own parameter and dies when it
                                         // returns, so the pointer is valid only during SetChList.
                                         if (GameData* gd = GameData::Instance()) gd->SetChList(&list);
                                         if (onFinish) onFinish();
                                     });
}

// Starts on frame 25 even if the chain begun by doLoadImg on frame 20 is still running, so the
// chapter list may not be set yet at this point.
void GameMain::getChInfo(Loading* lo) {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    if (!gd->Svrinfo()) {
        // Development play has no server session: the home shows what this run knows.
        engine::Log::Info("no server session: the home shows the chapters of this run by getChInfo");
        lo->addStep();
        return;
    }
    engine::Ref<Loading> screen = engine::RefTo(lo);
    gd->GetChInfo([screen] {
        if (screen) screen->addStep();
    });
}

// Code 0 arrives when hiding starts, so the home is built while the screen still has its 900 ms to
// slide away. The later code 1 is ignored, which keeps Create from running a second time.
void GameMain::onLoaded(int nCode) {
    if (nCode != 0) return;
    if (!gameHome) {
        libCommon::CommTrace::Error("gameHome is null by GameMain");
        return;
    }
    gameHome->Create(_mapImages, _mapTemplates, _Loader);
    GameData* gd = GameData::Instance();
    nlohmann::ordered_json fields;
    fields["pages"] = gd ? gd->GetPageCount() : 0;
    fields["cur"] = gd ? gd->CurChID() : 0;
    fields["sel"] = gd ? gd->SelChID() : 0;
    engine::EventLog::Write("home shown", fields);
}

void GameMain::Update() {
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    GameData* gd = GameData::Instance();
    if (!gd) {
        engine::Application::Current().Quit();
        return;
    }
    gd->UserExit([] {
        // The answer may arrive when the application is already gone, hence the check before
        // Current().
        if (engine::Application::HasCurrent()) engine::Application::Current().Quit();
    });
}
