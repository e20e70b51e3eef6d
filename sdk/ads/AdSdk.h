#pragma once
#include <functional>
#include <memory>
#include <string>

#include "sdk/ads/AdSettings.h"
#include "sdk/ads/HouseAdCatalogue.h"
#include "sdk/ads/SdkConfig.h"

namespace adsdk {

class AdNative;
class ExpressAd;
class IExpressAdInteractionListener;
class IDislikeInteractionListener;

// Entry of the advertising layer. It serves house adverts from the content's catalogue and
// covers the screen with the engine's UI toolkit while one shows. Main thread unless said.
class AdSdk {
public:
    using InitCallback = std::function<void(bool success, const std::string& message)>;

    // Starts the layer. `callback` always comes on the layer's worker thread, never inside Init.
    // Fails (callback false + message) when the settings say so or the configuration has no app id.
    static void Init(const SdkConfig& config, InitCallback callback);
    static bool IsInitialized();
    // The ad loader; null (logged) before a successful Init.
    static std::shared_ptr<AdNative> CreateAdNative();
    // Our adverts need no device permissions: logged only.
    static void RequestPermissionIfNecessary();

    // Shows an express banner at the bottom of the screen; its show, render and dislike callbacks
    // come on the main thread. False (logged) when the advert was disposed.
    static bool ShowExpressBannerAd(const std::shared_ptr<ExpressAd>& ad,
                                    std::shared_ptr<IExpressAdInteractionListener> listener,
                                    std::shared_ptr<IDislikeInteractionListener> dislike);
    // Removes a banner from the screen and forgets it.
    static void DestroyExpressAd(const std::shared_ptr<ExpressAd>& ad);

    static AdSettings& Settings();
    static const HouseAdCatalogue& Catalogue();
    // Replaces the catalogue read at Init (tests, tools).
    static void SetCatalogue(HouseAdCatalogue catalogue);

    // Runs `task` on the main thread (next frame) or on the worker thread.
    static void Deliver(bool onMainThread, std::function<void()> task);
    // Waits until the worker has run everything posted (tests).
    static void DrainWorker();
    // The outcome of the next load: the scripted one, else the failure rate (the layer's own).
    static AdSettings::Outcome NextLoadOutcome();

    // Stops the worker and forgets everything: settings, catalogue, started state.
    static void Shutdown();
};

} // namespace adsdk
