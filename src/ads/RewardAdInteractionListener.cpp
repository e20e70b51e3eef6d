/*
 * Passes a rewarded video's play events to the placement and collects the reward on the way.
 * OnRewardVerify only records; the record reaches the placement with OnAdClose. An error goes to
 * the placement's OnError instead, without the reward.
 */
#include "src/ads/RewardAdInteractionListener.h"

#include "src/libCommon/CommTrace.h"

using libCommon::CommTrace;

void RewardAdInteractionListener::OnAdShow() {
    CommTrace::Log(Fmt("1 rewardVideoAd show  on main thread: {0}"));
    Act([](RewardAd& ad) { ad.onShow(); });
}

void RewardAdInteractionListener::OnAdVideoBarClick() {
    CommTrace::Log(Fmt("rewardVideoAd click  on main thread: {0}"));
    bIsClick = true;
    Act([](RewardAd& ad) { ad.onClick(); });
}

void RewardAdInteractionListener::OnAdClose() {
    CommTrace::Log(Fmt("4 rewardVideoAd close  on main thread: {0}"));
    // The reward as recorded now: the close may be handed to the main thread.
    RewardAdInteractionListener copy(*this);
    // The function owns the copy, so the reference OnClose gets is valid even if this listener is
    // gone by then.
    Act([copy](RewardAd& ad) { ad.OnClose(copy); });
}

void RewardAdInteractionListener::OnVideoSkip() {
    CommTrace::Log(Fmt("rewardVideoAd skip  on main thread: {0}"));
    bIsSkip = true;
    Act([](RewardAd& ad) { ad.onSkip(); });
}

void RewardAdInteractionListener::OnVideoComplete() {
    CommTrace::Log(Fmt("rewardVideoAd complete  on main thread: {0}"));
}

void RewardAdInteractionListener::OnVideoError() {
    // Formatted before Act, so that the text tells of the thread the event came on.
    const std::string text = Fmt("rewardVideoAd error  on main thread: {0}");
    Act([text](RewardAd& ad) { ad.OnError(text); });
}

void RewardAdInteractionListener::OnRewardVerify(bool verified, int amount, const std::string& name) {
    CommTrace::Log("rewardVideoAd verify:" + std::string(verified ? "True" : "False") +
                   " amount:" + std::to_string(amount) + " name:" + name + Fmt(" on main thread: {0}"));
    // Counts only if it arrives before OnAdClose: amount 3 recorded here is in the copy made
    // there, while a later call changes this listener but not that copy.
    rewardVerify = verified;
    rewardAmount = amount;
    rewardName = name;
}
