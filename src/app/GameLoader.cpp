/*
 * Takes the player from the start screen through login, game session and resource update to the
 * next scene. Each stage begins in the callback of the one before: ShowStart, StartLogin,
 * OpenSession, RunUpdate, loadResouse and at last Finish. Failures end in one shared dialog, whose
 * login button runs the action stored in _onTips and so can repeat a stage. Update has to run each
 * frame, since the first login is started by a delayed event.
 */
#include "src/app/GameLoader.h"

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "src/net/GameLogin.h"
#include "src/net/svrInfo.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/VersionCtrlMessage.h"

namespace {
using engine::GameObject;
using engine::Ref;

// A missing child is logged, but an empty parent is passed over silently, so optional parts of the
// scene need no test at the call.
template <class T> Ref<T> ChildComponent(const Ref<GameObject>& parent, const std::string& path) {
    if (!parent) return {};
    GameObject* go = parent->Find(path);
    if (!go) {
        engine::Log::Error("start-up scene has no " + path + " by GameLoader");
        return {};
    }
    return go->GetComponent<T>();
}

// Shows a dialog button at the given x on the common button row; ShowTips hides both buttons
// before it places any.
void Place(const Ref<engine::Button>& btn, float x) {
    if (!btn) return;
    btn->gameObject()->transform().setLocalPosition({x, 88.2f, 0});
    btn->gameObject()->SetActive(true);
}
} // namespace

void GameLoader::Reflect(engine::FieldVisitor& v) {
    Behaviour::Reflect(v);
    v("startObj", startObj);
    v("dlgTips", dlgTips);
    v("load", load);
}

void GameLoader::Start() {
    if (const VersionData* ver = VersionCtrlMessage::GetVersionMessage()) {
        if (auto txt = ChildComponent<engine::Text>(startObj, "Version"))
            txt->setText("当前版本:" + ver->version + "\nBuild:" + ver->buildNumber);
    }
    _tipsText = ChildComponent<engine::Text>(dlgTips, "txtInfo");
    btnClose = ChildComponent<engine::Button>(dlgTips, "btnClose");
    btnLogin = ChildComponent<engine::Button>(dlgTips, "btnLogin");
    _txtLoging = ChildComponent<engine::Text>(startObj, "loginSucess/Text");
    if (startObj) _loginSucess = engine::RefTo(startObj->Find("loginSucess"));
    // Hidden until StartLogin shows it together with the progress text.
    if (_loginSucess) _loginSucess->SetActive(false);

    Ref<GameLoader> self = engine::RefTo(this);
    if (btnClose)
        btnClose->onClick.AddListener([self] {
            if (!self) return;
            if (self->dlgTips) self->dlgTips->SetActive(false);
            engine::Application::Current().Quit();
        });
    if (btnLogin)
        btnLogin->onClick.AddListener([self] {
            if (!self) return;
            if (self->dlgTips) self->dlgTips->SetActive(false);
            // Taken out first: the action may show the dialog again with a new one.
            std::function<void()> action = std::move(self->_onTips);
            // A moved-from std::function has no guaranteed state, so it is emptied explicitly; a
            // second click then does nothing.
            self->_onTips = nullptr;
            if (action) action();
        });
    // Comes after the listeners are attached, so the dialog is ready for whatever the login
    // reports.
    ShowStart([self](const std::string& addr, const std::string& tk, const std::string& pf) {
        if (self) self->OpenSession(addr, tk, pf);
    });
}

void GameLoader::ShowStart(OnStart onFinish) {
    if (startObj) {
        startObj->SetActive(true);
        if (GameObject* txt = startObj->Find("Text")) txt->SetActive(true);
    }
    if (dlgTips) dlgTips->SetActive(false);
    Ref<GameLoader> self = engine::RefTo(this);
    // The login waits kStartMs while the start screen is visible; Update pumps the event.
    _delay->AddEvent(
        [self, onFinish] {
            if (self) self->StartLogin(onFinish);
        },
        kStartMs);
}

// Entered once after the start delay and again on each retry from the dialog, so it sets the
// progress text afresh.
void GameLoader::StartLogin(OnStart onFinish) {
    ++_nLoginRuns;
    if (_txtLoging) _txtLoging->setText("登录中...");
    if (_loginSucess) _loginSucess->SetActive(true);
    GameLogin* login = GameLogin::Instance();
    if (!login) return;
    Ref<GameLoader> self = engine::RefTo(this);
    Ref<GameLogin> loginRef = engine::RefTo(login);
    login->StartLogin([self, loginRef, onFinish](int code) {
        if (!self) return;
        if (self->_txtLoging) self->_txtLoging->setText("正在加载游戏...");
        engine::Log::Info("正在加载游戏...{" + std::to_string(code) + "}");
        nlohmann::ordered_json fields;
        fields["code"] = code;
        engine::EventLog::Write("login result", fields);
        // Code 80002 asks the player to log in and lets the button run StartLogin again. Code 0
        // goes on to the session. Any other code shows its number and leaves only the close
        // button.
        if (code == 80002) {
            self->ShowTips(
                "请您登录游戏!!",
                [self, onFinish] {
                    if (self) self->StartLogin(onFinish);
                },
                0);
        } else if (code == 0) {
            // The token and profile are read only after a successful login; if the login object
            // has gone, they are passed on as empty strings.
            const std::string tk = loginRef ? loginRef->TokenJson() : std::string();
            const std::string pf = loginRef ? loginRef->ProfileJson() : std::string();
            onFinish(GameLogin::GameServerAddress(), tk, pf);
        } else {
            self->ShowTips("登录游戏错误!![" + std::to_string(code) + "]", nullptr, 2);
        }
    });
}

// Hands the login data to GameData and goes on with the resource address from its answer. An error
// shows a dialog with the close button alone, so there is no retry from here.
void GameLoader::OpenSession(const std::string& szAddr, const std::string& szTk, const std::string& szPf) {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    Ref<GameLoader> self = engine::RefTo(this);
    gd->Create(
        szAddr, szTk, szPf,
        [self](const svrInfo& info) {
            if (self) self->RunUpdate(info.resUrl);
        },
        [self](const std::string&) {
            if (self) self->ShowTips("连接服务器错误!!", nullptr, 2);
        });
}

// Also serves as the retry after a stopped update. The argument is then _szResUrl itself, already
// trimmed, so assigning and trimming again change nothing.
void GameLoader::RunUpdate(const std::string& szResUrl) {
    // The resource update joins the server address and a file name with "/"
    // itself.
    _szResUrl = szResUrl;
    // Drops all trailing slashes, so "res//" becomes "res". The test for empty must come first, as
    // back() on an empty string is undefined.
    while (!_szResUrl.empty() && _szResUrl.back() == '/')
        _szResUrl.pop_back();
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    if (!mgr) return;
    Ref<GameLoader> self = engine::RefTo(this);
    // Set before Create, so that a stop during the creation already reaches the dialog.
    mgr->SetStopHandler([self](const std::string& why) {
        if (self) self->OnUpdateStopped(why);
    });
    mgr->Create(
        [self](resmgr::ResLoader* loader) {
            if (!self) return;
            self->_Loader = loader;
            self->loadResouse();
        },
        _szResUrl, nullptr);
}

// Goes back from the progress screen to the start screen and offers to run the update again with
// the stored address.
void GameLoader::OnUpdateStopped(const std::string& szWhy) {
    engine::Log::Error("resource update stopped: " + szWhy);
    if (Loadobj) Loadobj->SetActive(false);
    if (startObj) startObj->SetActive(true);
    Ref<GameLoader> self = engine::RefTo(this);
    ShowTips(
        "连接服务器错误!!",
        [self] {
            if (self) self->RunUpdate(self->_szResUrl);
        },
        0);
    // Must follow ShowTips, which resets the label to its login text each time.
    SetLoginLabel("重试");
}

// Starts the download, with a progress screen only when there are files to fetch and a loader to
// build it. Both ways end in Finish.
void GameLoader::loadResouse() {
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    if (!mgr) return;
    Ref<GameLoader> self = engine::RefTo(this);
    auto done = [self] {
        if (self) self->Finish();
    };
    if (!mgr->HaveDownFiles() || !_Loader) {
        mgr->StartDownRes(done, nullptr);
        return;
    }
    // Used for a newly loaded screen as well as for the one kept from an earlier try.
    auto show = [self, done](Ref<GameObject> go) {
        if (!self) return;
        resmgr::ResManager* m = resmgr::ResManager::Instance();
        if (!m) return;
        // A missing progress screen does not stop the update; the download runs without progress
        // reports.
        if (!go) {
            engine::Log::Error("no download progress screen by loadResouse");
            m->StartDownRes(done, nullptr);
            return;
        }
        self->Loadobj = go;
        self->_loadingProg = ChildComponent<engine::Image>(go, "Prog");
        self->_loadingText = ChildComponent<engine::Text>(go, "txtInfo");
        if (self->startObj) self->startObj->SetActive(false);
        // On a retry the bar still shows where the last try stopped, so it is set back to empty.
        if (self->_loadingProg) self->_loadingProg->setFillAmount(0);
        go->SetActive(true);
        m->StartDownRes(done, [self](const std::string& szInfo, float fProg, int nParam, int index) {
            if (self) self->onLoadProg(szInfo, fProg, nParam, index);
        });
    };
    // A retry shows the screen made for the first try again.
    if (Loadobj) {
        show(Loadobj);
        return;
    }
    _Loader->loadLoader(show, load ? &load->transform() : nullptr);
}

void GameLoader::onLoadProg(const std::string& szInfo, float fProg, int /*nParam*/, int /*index*/) {
    if (_loadingProg) _loadingProg->setFillAmount(fProg);
    if (_loadingText) _loadingText->setText(szInfo);
    nlohmann::ordered_json fields;
    fields["text"] = szInfo;
    fields["progress"] = fProg;
    engine::EventLog::Write("download progress", fields);
}

void GameLoader::Finish() {
    // Lets the hand-over happen once, even if the download reports its end again.
    if (_bFinished) return;
    _bFinished = true;
    // Removes the handler so that a late stop cannot bring up the retry dialog during the
    // hand-over.
    if (resmgr::ResManager* mgr = resmgr::ResManager::Instance()) mgr->SetStopHandler(nullptr);
    nlohmann::ordered_json fields;
    fields["scene"] = _handOver ? _szHandOverScene : std::string(kNextScene);
    engine::EventLog::Write("hand over", fields);
    // A hand-over function, when set, takes the loader and replaces the scene change; otherwise
    // kNextScene is loaded.
    if (_handOver)
        _handOver(_Loader);
    else
        engine::Application::Current().LoadScene(kNextScene);
}

// Type 0 shows login at -152 and close at 152, type 1 login alone in the middle, and any other
// value close alone.
void GameLoader::ShowTips(const std::string& szInfo, std::function<void()> onFinish, int btnType) {
    if (_tipsText) _tipsText->setText(szInfo);
    // Replaces the action of an earlier dialog; null leaves the login button without one.
    _onTips = std::move(onFinish);
    SetLoginLabel("登录");
    if (btnLogin) btnLogin->gameObject()->SetActive(false);
    if (btnClose) btnClose->gameObject()->SetActive(false);
    if (btnType == 0) {
        Place(btnLogin, -152);
        Place(btnClose, 152);
    } else if (btnType == 1) {
        Place(btnLogin, 0);
    } else {
        Place(btnClose, 0);
    }
    if (dlgTips) dlgTips->SetActive(true);
    nlohmann::ordered_json fields;
    fields["text"] = szInfo;
    fields["btnType"] = btnType;
    engine::EventLog::Write("dialog shown", fields);
}

void GameLoader::SetLoginLabel(const std::string& szLabel) {
    if (auto txt =
            ChildComponent<engine::Text>(engine::RefTo(btnLogin ? btnLogin->gameObject() : nullptr), "Text"))
        txt->setText(szLabel);
}

void GameLoader::Update() {
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape)) {
        engine::Application::Current().Quit();
        // Returns before the delayed events are pumped, so a pending login does not start in the
        // frame that quits.
        return;
    }
    _delay->Update();
}
