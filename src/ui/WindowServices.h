#pragma once
#include <functional>
#include <memory>

// What the play scene's windows need from the layers above them that are not the application:
// the advert manager (rewarded skip), the advert pacing between chapters and the achievements
// window. The program installs one provider; without it adverts answer -1 (logged), the pacing
// goes straight on and the achievements window does not open (logged).
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Loads / shows the advert configured under nId; onFinish gets 0 on success, else the code.
    virtual void LoadAd(int nId, std::function<void(int)> onFinish) = 0;
    virtual void ShowAd(int nId, std::function<void(int)> onFinish) = 0;
    // Shows the pacing advert when the selected chapter calls for one, then onFinish.
    virtual void IsShowAd(std::function<void()> onFinish) = 0;
    // Opens the achievements window.
    virtual void OpenAttainment() = 0;

    // The installed provider, or null.
    static WindowServices* Current();
    static void Install(std::shared_ptr<WindowServices> provider);

    // The calls the windows make, with the fallbacks above when nothing is installed.
    static void DoLoadAd(int nId, std::function<void(int)> onFinish);
    static void DoShowAd(int nId, std::function<void(int)> onFinish);
    static void DoIsShowAd(std::function<void()> onFinish);
    static void DoOpenAttainment();
};
