/*
 * Gives each test a new headless runtime and an advertising layer reset to two known adverts and
 * one reward. SetUp calls Start, which a test may call again for another render mode or catalogue.
 * Tests that load adverts then call InitLayer, and move time on by hand with Frames and Seconds.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/HouseAdCatalogue.h"

// A headless engine with the advertising layer started on two house adverts without pictures.
struct AdSdkFixture : ::testing::Test {
    std::unique_ptr<engine::Runtime> runtime;
    std::thread::id mainThread = std::this_thread::get_id();

    void SetUp() override { Start(engine::RenderSystem::Mode::None); }
    void TearDown() override {
        runtime.reset();
        adsdk::AdSdk::Shutdown();
    }

    void Start(engine::RenderSystem::Mode mode, adsdk::HouseAdCatalogue cat = TwoAdverts()) {
        // The old runtime has to go first: assigning over it would build the new one while the old
        // one still lived.
        runtime.reset();
        adsdk::AdSdk::Shutdown();
        engine::RuntimeOptions opt;
        opt.mode = mode;
        runtime = std::make_unique<engine::Runtime>(opt);
        adsdk::AdSdk::SetCatalogue(std::move(cat));
    }

    static adsdk::HouseAdCatalogue TwoAdverts() {
        std::string error;
        auto cat = adsdk::HouseAdCatalogue::Parse(
            R"({"adverts":[{"id":"a","title":"A"},{"id":"b","title":"B","color":[0.5,0.1,0.1]}],
                "rewards":{"rw1":{"name":"跳关","amount":1}}})",
            ".", error);
        EXPECT_EQ(error, "");
        return cat;
    }

    // Starts the layer and waits for its answer.
    bool InitLayer() {
        // Both flags are written from another thread through references, so DrainWorker has to
        // finish before they are read or go out of scope.
        bool done = false, ok = false;
        adsdk::SdkConfig cfg;
        cfg.appId = "app";
        adsdk::AdSdk::Init(cfg, [&](bool success, const std::string&) {
            ok = success;
            done = true;
        });
        adsdk::AdSdk::DrainWorker();
        return done && ok;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->app().Frame();
    }
    // Sixty frames make a second, rounded to the nearest frame: 0.35 s gives 21.
    void Seconds(float s) { Frames(static_cast<int>(s * 60 + 0.5f)); }
};
