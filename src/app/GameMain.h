#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Template;
class Texture;
} // namespace engine
namespace resmgr {
class ResLoader;
}
class GameHome;
class Loading;

// The home scene's controller: a 30-frame loading screen whose steps load the data tables, start
// the strength manager and the ad manager, the sound manager, load the home images,
// templates and every chapter record, and fetch the player's chapter information; then the home
// screen is built. Escape reports the exit to the server and quits once it has been answered.
class GameMain : public engine::Behaviour {
public:
    BP_TYPE_NAME("GameMain")

    static constexpr int kFrames = 30;
    static constexpr const char* kLoadingTemplate = "himg/Loading";

    // The short name of a directory load's key: "assets/resfile/image/imgres/mainpage/mainbk.png"
    // and "imgres/mainpage/mainbk" both give "imgres/mainpage/mainbk".
    static std::string ShortKey(const std::string& listed);

    resmgr::ResLoader* _Loader = nullptr;
    std::map<std::string, std::shared_ptr<engine::Texture>> _mapImages;
    std::map<std::string, std::shared_ptr<engine::Template>> _mapTemplates;
    engine::Ref<GameHome> gameHome;

    void Start() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

    void loadDataCfgs(Loading* lo);
    void CreateStrengthMgr(Loading* lo);
    void initSound(Loading* lo);
    void doLoadImg(Loading* lo);
    void getChInfo(Loading* lo);
    void onLoaded(int nCode);
    void LoadChData(std::function<void()> onFinish);

private:
    void OnScreen(engine::Ref<Loading> lo);
};
