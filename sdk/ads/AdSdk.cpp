/*
 * Holds the advertising layer's shared state and the entry points that work on it. Init reads the
 * settings and the catalogue, then lets the worker thread publish the result; after that
 * CreateAdNative hands out loaders. Loads come back here for their outcome and for Deliver, which
 * either posts to the worker or queues for RunMainThreadTasks, run by the dispatcher each frame.
 * Shutdown puts everything back so that Init can start afresh.
 */
#include "sdk/ads/AdSdk.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Paths.h"
#include "sdk/ads/AdDispatcher.h"
#include "sdk/ads/AdListeners.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/AdWorker.h"
#include "sdk/ads/BannerView.h"
#include "sdk/ads/ExpressAd.h"

namespace adsdk {
namespace {

// The mutex guards mainTasks only. `initialized` is atomic because the worker writes it while
// other threads read it; the settings, catalogue and rng have no lock and belong to the main
// thread. `worker` is declared last so that it is destroyed first, while the members its tasks use
// still exist.
struct State {
    std::mutex mutex;
    std::vector<std::function<void()>> mainTasks;
    std::atomic<bool> initialized{false};
    AdSettings settings;
    bool settingsRead = false;
    HouseAdCatalogue catalogue;
    bool catalogueSet = false;
    std::mt19937 rng{1};
    AdWorker worker;
};

State& S() {
    static State state;
    return state;
}

void ReadEnvironmentSettings() {
    State& s = S();
    if (s.settingsRead) return;
    s.settingsRead = true;
    if (const char* env = std::getenv("BP_ADS_SETTINGS")) s.settings = AdSettings::Parse(env);
    // Seeds even when the variable is not set, so the same seed gives the same run of random
    // failures.
    s.rng.seed(s.settings.seed);
}

} // namespace

void RunMainThreadTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        // Tasks are taken out under the lock and run without it. A task may call Deliver, which
        // locks the same mutex and would otherwise deadlock; what it adds waits for the next call.
        tasks.swap(S().mainTasks);
    }
    for (auto& t : tasks)
        t();
}

void AdSdk::Init(const SdkConfig& config, InitCallback callback) {
    State& s = S();
    ReadEnvironmentSettings();
    // Both conditions are reported through the callback; a scripted failure takes precedence over
    // a missing app id in the message.
    bool ok = !s.settings.initFails && !config.appId.empty();
    std::string message = s.settings.initFails   ? s.settings.initFailMessage
                          : config.appId.empty() ? "no app id in the configuration"
                                                 : "ok";
    if (ok && !s.catalogueSet) {
        std::string path = config.houseAdFile.empty()
                               ? engine::Paths::ResourcesFolder() + "/ads/HouseAds.json"
                               : config.houseAdFile;
        std::string error;
        s.catalogue = HouseAdCatalogue::LoadFile(path, error);
        // Without adverts the layer still starts; its loads then fail with the reason.
        if (!error.empty()) engine::Log::Error("house adverts: " + error);
        // Set even after a failed read, so a second Init does not try the file again until
        // Shutdown clears the flag.
        s.catalogueSet = true;
    }
    if (config.debug)
        engine::Log::Info("ad sdk init " + config.appName + " (" + config.appId + ")" +
                          (config.canUseLocation ? " location" : "") +
                          (config.canUseWifiState ? " wifi" : ""));
    // IsInitialized can still be false right after Init returns; callers wait for the callback,
    // which runs on the worker thread. The flag is set before the callback, so CreateAdNative
    // already works inside it.
    s.worker.Post([ok, message, callback] {
        S().initialized = ok;
        if (callback) callback(ok, message);
    });
}

bool AdSdk::IsInitialized() {
    return S().initialized;
}

std::shared_ptr<AdNative> AdSdk::CreateAdNative() {
    if (!IsInitialized()) {
        engine::Log::Error("ad sdk: CreateAdNative before a successful Init");
        return nullptr;
    }
    return std::make_shared<AdNative>();
}

void AdSdk::RequestPermissionIfNecessary() {
    engine::Log::Debug("ad sdk: no permission needed");
}

bool AdSdk::ShowExpressBannerAd(const std::shared_ptr<ExpressAd>& ad,
                                std::shared_ptr<IExpressAdInteractionListener> listener,
                                std::shared_ptr<IDislikeInteractionListener> dislike) {
    if (!ad || ad->_disposed) {
        engine::Log::Error("ad sdk: ShowExpressBannerAd with a disposed advert");
        return false;
    }
    // An advert has one view at a time: showing it again removes the earlier banner first.
    if (ad->_view) engine::Destroy(ad->_view->gameObject());
    ad->_view =
        BannerView::Show(ad->Adverts(), ad->SlideIntervalTime(), std::move(listener), std::move(dislike));
    return static_cast<bool>(ad->_view);
}

void AdSdk::DestroyExpressAd(const std::shared_ptr<ExpressAd>& ad) {
    if (!ad) return;
    // Stays set for good, so ShowExpressBannerAd refuses this advert even while others still hold
    // it.
    ad->_disposed = true;
    if (ad->_view) engine::Destroy(ad->_view->gameObject());
    ad->_view = nullptr;
}

AdSettings& AdSdk::Settings() {
    // The environment is read before the reference is handed out, so a later first read cannot
    // overwrite what a caller changes through it.
    ReadEnvironmentSettings();
    return S().settings;
}

const HouseAdCatalogue& AdSdk::Catalogue() {
    return S().catalogue;
}

void AdSdk::SetCatalogue(HouseAdCatalogue catalogue) {
    S().catalogue = std::move(catalogue);
    // Marks the catalogue as present, so a following Init keeps it and does not load the file.
    S().catalogueSet = true;
}

AdSettings::Outcome AdSdk::NextLoadOutcome() {
    State& s = S();
    ReadEnvironmentSettings();
    // Scripted outcomes come first and are used once each; only when they run out does the failure
    // rate decide. At a rate of 0.25 a draw of 0.1 fails the load and 0.6 lets it through.
    if (!s.settings.loads.empty()) {
        AdSettings::Outcome o = s.settings.loads.front();
        s.settings.loads.pop_front();
        return o;
    }
    if (s.settings.failRate > 0) {
        std::uniform_real_distribution<float> d(0, 1);
        if (d(s.rng) < s.settings.failRate) return AdSettings::Outcome::LoadError;
    }
    return AdSettings::Outcome::Ok;
}

void AdSdk::Deliver(bool onMainThread, std::function<void()> task) {
    if (!onMainThread) {
        S().worker.Post(std::move(task));
        return;
    }
    std::lock_guard<std::mutex> lock(S().mutex);
    S().mainTasks.push_back(std::move(task));
}

void AdSdk::DrainWorker() {
    S().worker.Drain();
}

void AdSdk::Shutdown() {
    State& s = S();
    // The worker stops before the resets because its Init task writes `initialized` and could
    // otherwise set it again afterwards.
    s.worker.Stop();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Callbacks still waiting for the main thread are dropped without being called.
        s.mainTasks.clear();
    }
    s.initialized = false;
    s.settings = AdSettings();
    // Clearing this flag and catalogueSet makes the next Init read the environment and the advert
    // file again.
    s.settingsRead = false;
    s.catalogue = HouseAdCatalogue();
    s.catalogueSet = false;
}

} // namespace adsdk
