#pragma once
#include "src/ui/WindowServices.h"

// What the play scene's windows get from above: adverts through the ad manager (in development
// play its local provider, the strength manager, answers), the pacing advert between chapters and
// the achievements window.
class GameServices : public WindowServices {
public:
    void LoadAd(int nId, std::function<void(int)> onFinish) override;
    void ShowAd(int nId, std::function<void(int)> onFinish) override;
    void IsShowAd(std::function<void()> onFinish) override;
    void OpenAttainment() override;

    // Installs one for the windows.
    static void Install();
};
