/*
 * Declares the callbacks through which adverts report loading, showing, dislike choices and app
 * downloads. AdNative takes the load listeners and AdSdk::ShowExpressBannerAd takes the express
 * interaction and dislike listeners. Every callback is pure virtual, so an implementation has to
 * define all of them, including those it ignores. Code that runs on the worker thread must not
 * touch engine objects that belong to the main thread.
 */
#pragma once
#include <memory>
#include <string>
#include <vector>

// The callback interfaces of the advertising layer. Which thread calls them follows the request:
// loads and video interactions come on the main thread when asked for, otherwise on the layer's
// worker thread.
namespace adsdk {

// Forward declarations are enough here because the adverts appear only inside shared_ptr; an
// implementation that uses an advert includes its header.
class ExpressAd;
class FullScreenVideoAd;
class RewardVideoAd;

// A banner load that reaches an outcome ends in either OnError or OnExpressAdLoad. AdNative passes
// a list with exactly one advert, which itself carries all the house adverts it rotates through.
class IExpressAdListener {
public:
    virtual ~IExpressAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnExpressAdLoad(const std::vector<std::shared_ptr<ExpressAd>>& ads) = 0;
};

// After a successful load AdNative calls OnFullScreenVideoAdLoad, then OnFullScreenVideoCached
// without and with the advert, all three in one task and on one thread.
class IFullScreenVideoAdListener {
public:
    virtual ~IFullScreenVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
    virtual void OnFullScreenVideoCached() = 0;
    // Same advert object as in OnFullScreenVideoAdLoad, so an implementation that acts on both
    // calls would handle it twice.
    virtual void OnFullScreenVideoCached(std::shared_ptr<FullScreenVideoAd> ad) = 0;
    virtual void OnExpressFullScreenVideoAdLoad(std::shared_ptr<ExpressAd> ad) = 0;
};

// Follows the same order as the full-screen listener: the load call, then both cached calls with
// the same advert.
class IRewardVideoAdListener {
public:
    virtual ~IRewardVideoAdListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnRewardVideoCached() = 0;
    virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<ExpressAd> ad) = 0;
};

class IFullScreenVideoAdInteractionListener {
public:
    virtual ~IFullScreenVideoAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnSkippedVideo() = 0;
    virtual void OnVideoError() = 0;
};

// Near twin of the full-screen interaction listener, but the skip callback is named OnVideoSkip
// here and OnSkippedVideo there, so one class serving both must define each.
class IRewardAdInteractionListener {
public:
    virtual ~IRewardAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoSkip() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool verified, int amount, const std::string& name) = 0;
};

// Passed to AdSdk::ShowExpressBannerAd, which hands it on to the banner view, so it belongs to one
// showing and not to the load.
class IExpressAdInteractionListener {
public:
    virtual ~IExpressAdInteractionListener() = default;
    virtual void OnAdClicked(int type) = 0;
    virtual void OnAdShow(int type) = 0;
    virtual void OnAdViewRenderError(int code, const std::string& message) = 0;
    virtual void OnAdViewRenderSucc(float width, float height) = 0;
    virtual void OnAdClose() = 0;
    virtual void OnAdRemoved() = 0;
};

class IDislikeInteractionListener {
public:
    virtual ~IDislikeInteractionListener() = default;
    virtual void OnCancel() = 0;
    virtual void OnShow() = 0;
    virtual void OnSelected(int position, const std::string& reason, bool enforce) = 0;
};

// The counts are `long`, which has 32 bits on some platforms; values above 2147483647 do not fit
// there.
class IAppDownloadListener {
public:
    virtual ~IAppDownloadListener() = default;
    virtual void OnIdle() = 0;
    virtual void OnDownloadActive(long total, long current, const std::string& file,
                                  const std::string& app) = 0;
    virtual void OnDownloadPaused(long total, long current, const std::string& file,
                                  const std::string& app) = 0;
    virtual void OnDownloadFailed(long total, long current, const std::string& file,
                                  const std::string& app) = 0;
    virtual void OnDownloadFinished(long total, const std::string& file, const std::string& app) = 0;
    virtual void OnInstalled(const std::string& file, const std::string& app) = 0;
};

} // namespace adsdk
