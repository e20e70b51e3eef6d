/*
 * Acts as the listener for loads, videos, rewards, banners and the dislike menu at once, and turns
 * each callback into a short string, so that a test can compare a whole run with one list.
 * Callbacks may come from the worker or the main thread, so Add and Calls share a mutex. Loaded
 * adverts are kept for the test to show later. The tests compare these strings word for word, so a
 * change here has to be made there too.
 */
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ads/AdListeners.h"
#include "sdk/ads/ExpressAd.h"
#include "sdk/ads/FullScreenVideoAd.h"
#include "sdk/ads/RewardVideoAd.h"

// Every callback of the layer, written down in order with whether it came on the main thread.
struct Recorder : adsdk::IExpressAdListener,
                  adsdk::IFullScreenVideoAdListener,
                  adsdk::IRewardVideoAdListener,
                  adsdk::IFullScreenVideoAdInteractionListener,
                  adsdk::IRewardAdInteractionListener,
                  adsdk::IExpressAdInteractionListener,
                  adsdk::IDislikeInteractionListener {
    // Taken when the recorder is built, so it has to be created on the main thread for onMain to
    // be right.
    std::thread::id mainThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::string> calls;
    // Runs in step with calls: entry i tells of call i, as Add appends to both under one lock.
    std::vector<bool> onMain;
    std::shared_ptr<adsdk::ExpressAd> express;
    std::shared_ptr<adsdk::FullScreenVideoAd> full;
    std::shared_ptr<adsdk::RewardVideoAd> reward;

    void Add(const std::string& c) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(c);
        onMain.push_back(std::this_thread::get_id() == mainThread);
    }
    // Returns a copy, so the lock is not held while a test compares.
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

    void OnError(int code, const std::string& m) override { Add("error " + std::to_string(code) + " " + m); }
    void OnExpressAdLoad(const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) override {
        // Only the first advert is kept; the entry still gives the number that came.
        if (!ads.empty()) express = ads[0];
        Add("express load " + std::to_string(ads.size()));
    }
    void OnFullScreenVideoAdLoad(std::shared_ptr<adsdk::FullScreenVideoAd> ad) override {
        full = ad;
        Add("load");
    }
    void OnFullScreenVideoCached() override { Add("cached"); }
    // Worded differently from the form without an advert, so a test can see that both arrive.
    void OnFullScreenVideoCached(std::shared_ptr<adsdk::FullScreenVideoAd>) override { Add("cached ad"); }
    void OnExpressFullScreenVideoAdLoad(std::shared_ptr<adsdk::ExpressAd>) override { Add("express full"); }
    void OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> ad) override {
        reward = ad;
        // The same word as for a full-screen video, so one expected list fits both kinds.
        Add("load");
    }
    void OnRewardVideoCached() override { Add("cached"); }
    void OnRewardVideoCached(std::shared_ptr<adsdk::RewardVideoAd>) override { Add("cached ad"); }
    void OnExpressRewardVideoAdLoad(std::shared_ptr<adsdk::ExpressAd>) override { Add("express reward"); }

    // This one override serves the full-screen and the reward interface alike; the form with a
    // type below belongs to banners and writes a different word.
    void OnAdShow() override { Add("show"); }
    void OnAdVideoBarClick() override { Add("click"); }
    void OnAdClose() override { Add("close"); }
    void OnVideoComplete() override { Add("complete"); }
    void OnSkippedVideo() override { Add("skip"); }
    // Both names for a skip give the same entry, so expected lists need not tell the two video
    // kinds apart.
    void OnVideoSkip() override { Add("skip"); }
    void OnVideoError() override { Add("video error"); }
    void OnRewardVerify(bool v, int amount, const std::string& name) override {
        // The flag is written as 1 or 0, and an empty name leaves a space at the end.
        Add("verify " + std::to_string(v) + " " + std::to_string(amount) + " " + name);
    }

    void OnAdClicked(int type) override { Add("clicked " + std::to_string(type)); }
    void OnAdShow(int type) override { Add("shown " + std::to_string(type)); }
    void OnAdViewRenderError(int code, const std::string&) override {
        Add("render error " + std::to_string(code));
    }
    void OnAdViewRenderSucc(float, float) override { Add("render ok"); }
    void OnAdRemoved() override { Add("removed"); }

    void OnCancel() override { Add("dislike cancel"); }
    void OnShow() override { Add("dislike show"); }
    void OnSelected(int pos, const std::string& reason, bool) override {
        Add("dislike " + std::to_string(pos) + " " + reason);
    }
};
