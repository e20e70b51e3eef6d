#pragma once
#include "src/ui/WindowServices.h"

// What the play scene's windows get from above: the pacing advert and the local advert provider
// of the strength manager (until an advertising SDK exists every load is ready at once, as the ad
// manager reports it on the desktop), and the achievements window.
class GameServices : public WindowServices {
public:
    void LoadAd(int nId, std::function<void(int)> onFinish) override;
    void ShowAd(int nId, std::function<void(int)> onFinish) override;
    void IsShowAd(std::function<void()> onFinish) override;
    void OpenAttainment() override;

    // Installs one for the windows.
    static void Install();
};
