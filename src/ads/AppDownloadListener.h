/*
 * Connects the advertising layer's download events to a placement, held weakly through
 * AdListenerBase so that a listener does not keep it alive. BannerAd attaches a new one to its
 * advert each time it shows it.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/BaseAd.h"

// Download progress of adverts that install an app: logged; a failed download fails the placement.
class AppDownloadListener : public adsdk::IAppDownloadListener, AdListenerBase<BaseAd> {
public:
    // mainId must be the manager's MainID(), because the handlers compare the calling thread with
    // it before acting.
    AppDownloadListener(std::weak_ptr<BaseAd> ad, std::thread::id mainId)
        : AdListenerBase(std::move(ad), mainId) {}
    void OnIdle() override {}
    void OnDownloadActive(long, long, const std::string&, const std::string&) override;
    void OnDownloadPaused(long, long, const std::string&, const std::string&) override;
    void OnDownloadFailed(long, long, const std::string&, const std::string&) override;
    void OnDownloadFinished(long, const std::string&, const std::string&) override;
    void OnInstalled(const std::string&, const std::string&) override;
};
