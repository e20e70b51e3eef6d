#include "src/app/GameServices.h"

#include <memory>

#include "src/ads/ADManager.h"
#include "src/progress/StrengthMgr.h"
#include "src/ui/Attainment.h"

namespace {
// Development play starts in the play scene: the home scene never created the ad manager there,
// so it gets its local provider on first use.
ADManager* Ads() {
    ADManager* ads = ADManager::Instance();
    if (ads && ADManager::IsEditorMode() && !ads->HasLocalAd())
        ads->Create(StrengthMgr::Instance(), nullptr, nullptr);
    return ads;
}
} // namespace

void GameServices::LoadAd(int nId, std::function<void(int)> onFinish) {
    if (ADManager* ads = Ads()) return ads->LoadAd(nId, std::move(onFinish));
    if (onFinish) onFinish(-1);
}

void GameServices::ShowAd(int nId, std::function<void(int)> onFinish) {
    if (ADManager* ads = Ads()) return ads->ShowAd(nId, std::move(onFinish));
    if (onFinish) onFinish(-1);
}

void GameServices::IsShowAd(std::function<void()> onFinish) {
    if (StrengthMgr* sm = StrengthMgr::Instance()) return sm->IsShowAd(std::move(onFinish));
    if (onFinish) onFinish();
}

void GameServices::OpenAttainment() {
    Attainment::Load(nullptr);
}

void GameServices::Install() {
    WindowServices::Install(std::make_shared<GameServices>());
}
