#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/libCommon/MyDelay.h"

namespace engine {
class Button;
class Image;
class Text;
} // namespace engine
namespace resmgr {
class ResLoader;
}
struct svrInfo;

// The controller of the start-up scene "GameLoader": the start picture with the
// version for 2 s, the login, the game-server session, the resource update
// (with the progress screen when files download), then the hand-over to the
// next scene. Failures show the message dialog, whose close button quits and
// whose login button retries.
//
// A resource update that stops (server unreachable, unusable version or mapping
// file) shows "连接服务器错误!!" with close and a retry that runs the update
// again, instead of waiting for ever.
//
// Scene contract: this component on the root "Canvas" with `startObj` (children
// "Text", "Version", "loginSucess/Text"), `dlgTips` (children "txtInfo",
// "btnLogin" with a Text child, "btnClose") and `load` set by path. Events:
// "login result" {code}, "dialog shown" {text, btnType}, "download progress"
// {text, progress}, "hand over" {scene}.
class GameLoader : public engine::Behaviour {
public:
    BP_TYPE_NAME("GameLoader")

    // What comes after the start-up, given the loader; the default loads
    // "GameMain".
    using HandOver = std::function<void(resmgr::ResLoader*)>;
    static void SetHandOver(HandOver handOver, std::string szScene = "") {
        _handOver = std::move(handOver);
        _szHandOverScene = std::move(szScene);
    }
    static constexpr const char* kNextScene = "GameMain";
    static constexpr int64_t kStartMs = 2000;

    using OnStart =
        std::function<void(const std::string& szAddr, const std::string& szTk, const std::string& szPf)>;

    void ShowStart(OnStart onFinish);
    void StartLogin(OnStart onFinish);
    // btnType 0: login and close; 1: login only; any other: close only.
    void ShowTips(const std::string& szInfo, std::function<void()> onFinish, int btnType);
    void loadResouse();
    void onLoadProg(const std::string& szInfo, float fProg, int nParam, int index);

    void Start() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

    engine::Ref<engine::GameObject> startObj;
    engine::Ref<engine::GameObject> dlgTips;
    engine::Ref<engine::GameObject> load;
    engine::Ref<engine::GameObject> Loadobj;

    // Number of login runs started (tests watch retries).
    int loginRuns() const { return _nLoginRuns; }

private:
    void OpenSession(const std::string& szAddr, const std::string& szTk, const std::string& szPf);
    void RunUpdate(const std::string& szResUrl);
    void OnUpdateStopped(const std::string& szWhy);
    void Finish();
    void SetLoginLabel(const std::string& szLabel);

    engine::Ref<engine::Image> _loadingProg;
    engine::Ref<engine::Text> _loadingText;
    engine::Ref<engine::Text> _tipsText;
    engine::Ref<engine::Button> btnClose;
    engine::Ref<engine::Button> btnLogin;
    engine::Ref<engine::Text> _txtLoging;
    engine::Ref<engine::GameObject> _loginSucess;
    std::unique_ptr<libCommon::MyDelay> _delay = std::make_unique<libCommon::MyDelay>();
    resmgr::ResLoader* _Loader = nullptr;
    std::function<void()> _onTips;
    std::string _szResUrl;
    int _nLoginRuns = 0;
    bool _bFinished = false;

    static inline HandOver _handOver;
    static inline std::string _szHandOverScene;
};
