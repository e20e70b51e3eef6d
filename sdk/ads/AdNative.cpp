/*
 * Turns a load request into a house advert after a simulated load time. Each load first goes
 * through Refused, then Schedule puts a timer on the AdDispatcher; when it fires, the outcome is
 * drawn, the next house advert is picked and the advert object is built. Success and failure both
 * go through AdSdk::Deliver, which chooses the main or the worker thread. The closures hold the
 * listener by shared_ptr, so it lives until its result has been delivered.
 */
#include "sdk/ads/AdNative.h"

#include <functional>
#include <map>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "sdk/ads/AdDispatcher.h"
#include "sdk/ads/AdListeners.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/ExpressAd.h"
#include "sdk/ads/FullScreenVideoAd.h"
#include "sdk/ads/RewardVideoAd.h"

namespace adsdk {
namespace {

// kNoAdvert stands for an empty catalogue; kLoadRefused covers a load before Init, an empty code
// id and a LoadError outcome.
constexpr int kNoAdvert = 20001, kLoadRefused = 40000;

// One counter for all three kinds of load. It is touched only from dispatcher timers, so it needs
// no lock.
size_t g_next = 0; // house adverts take turns

// Runs `finish` after the load time with the outcome; reports `fail` through the error callback.
void Schedule(std::function<void(AdSettings::Outcome, const HouseAd*)> finish,
              std::function<void(int, const std::string&)> fail) {
    // The load time is counted in frames of a running application, so without one there is nothing
    // to wait on and the load ends with this log line.
    AdDispatcher* d = AdDispatcher::Ensure();
    if (!d) {
        engine::Log::Error("ad sdk: load without a running application");
        return;
    }
    d->After(AdSdk::Settings().loadSeconds, [finish, fail] {
        // Drawn when the timer fires, not when the load is requested, so scripted outcomes go to
        // loads in the order they finish. A script entry is used up even if the catalogue turns
        // out to be empty.
        const AdSettings::Outcome o = AdSdk::NextLoadOutcome();
        const auto& ads = AdSdk::Catalogue().adverts;
        if (o == AdSettings::Outcome::LoadError) return fail(kLoadRefused, "no fill");
        if (ads.empty()) return fail(kNoAdvert, "no house advert available");
        // With three adverts, successive loads get 0, 1, 2, 0. The pointer leads into the live
        // catalogue and is good only until that catalogue is replaced.
        finish(o, &ads[g_next++ % ads.size()]);
    });
}

std::map<std::string, std::string> MediaExtra() {
    // Milliseconds become seconds and one hour is added: 1700000000000 gives "1700003600".
    return {{"expireTimestamp", std::to_string(engine::Clock::UtcMillis() / 1000 + 3600)},
            {"materialMetaIsFromPreload", "false"}};
}

bool Refused(const AdSlot& slot, const std::function<void(int, const std::string&)>& fail) {
    // The comma reports the refusal and then returns true, which tells the caller to stop. With
    // main-thread delivery the error is queued, so OnError does not come from inside the load
    // call.
    if (!AdSdk::IsInitialized()) return fail(kLoadRefused, "ad sdk not started"), true;
    if (slot.codeId.empty()) return fail(kLoadRefused, "empty code id"), true;
    return false;
}

} // namespace

void AdNative::LoadExpressBannerAd(const AdSlot& slot, std::shared_ptr<IExpressAdListener> listener,
                                   bool callbackOnMainThread) {
    if (!listener) return;
    auto fail = [listener, callbackOnMainThread](int code, const std::string& msg) {
        AdSdk::Deliver(callbackOnMainThread, [listener, code, msg] { listener->OnError(code, msg); });
    };
    if (Refused(slot, fail)) return;
    Schedule(
        [slot, listener, callbackOnMainThread](AdSettings::Outcome, const HouseAd* first) {
            // The banner changes among all house adverts, starting with this load's.
            std::vector<HouseAd> list;
            const auto& all = AdSdk::Catalogue().adverts;
            // `first` points into this same vector, so the difference is its index. With four
            // adverts and index 2 the list becomes 2, 3, 0, 1.
            const size_t at = static_cast<size_t>(first - all.data());
            for (size_t i = 0; i < all.size(); ++i)
                list.push_back(all[(at + i) % all.size()]);
            auto ad = std::make_shared<ExpressAd>(slot, std::move(list));
            AdSdk::Deliver(callbackOnMainThread, [listener, ad] { listener->OnExpressAdLoad({ad}); });
        },
        fail);
}

void AdNative::LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener,
                                     bool callbackOnMainThread) {
    if (!listener) return;
    auto fail = [listener, callbackOnMainThread](int code, const std::string& msg) {
        AdSdk::Deliver(callbackOnMainThread, [listener, code, msg] { listener->OnError(code, msg); });
    };
    if (Refused(slot, fail)) return;
    Schedule(
        [slot, listener, callbackOnMainThread](AdSettings::Outcome o, const HouseAd* house) {
            // A ShowError outcome does not fail the load: the advert is delivered as usual and
            // carries the flag for when it is shown.
            auto ad = std::make_shared<FullScreenVideoAd>(slot, *house, o == AdSettings::Outcome::ShowError,
                                                          MediaExtra());
            // One task for all three calls keeps them in order, with no other delivery in between.
            AdSdk::Deliver(callbackOnMainThread, [listener, ad] {
                listener->OnFullScreenVideoAdLoad(ad);
                listener->OnFullScreenVideoCached();
                listener->OnFullScreenVideoCached(ad);
            });
        },
        fail);
}

void AdNative::LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener,
                                 bool callbackOnMainThread) {
    if (!listener) return;
    auto fail = [listener, callbackOnMainThread](int code, const std::string& msg) {
        AdSdk::Deliver(callbackOnMainThread, [listener, code, msg] { listener->OnError(code, msg); });
    };
    if (Refused(slot, fail)) return;
    Schedule(
        [slot, listener, callbackOnMainThread](AdSettings::Outcome o, const HouseAd* house) {
            // Rewards are looked up by code id; an id without an entry still loads, with an empty
            // name and amount 0.
            const HouseAdCatalogue::Reward* r = AdSdk::Catalogue().FindReward(slot.codeId);
            auto ad = std::make_shared<RewardVideoAd>(slot, *house, o == AdSettings::Outcome::ShowError,
                                                      MediaExtra(), r ? r->name : "", r ? r->amount : 0);
            AdSdk::Deliver(callbackOnMainThread, [listener, ad] {
                listener->OnRewardVideoAdLoad(ad);
                listener->OnRewardVideoCached();
                listener->OnRewardVideoCached(ad);
            });
        },
        fail);
}

} // namespace adsdk
