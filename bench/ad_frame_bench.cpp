// ad_frame_ratio: a drawn frame of the play scene with a full-screen house advert showing (its
// pictures in turn, title and countdown, as the advertising layer covers the screen) over a board
// of 50 pieces, over the same frame without the advert. The advert is the first of the packaged
// catalogue, with its real pictures. Both sides are timed in turns, 20 frames each; the figure is
// the median round.
#include <cstdio>
#include <string>

#include "bench/PlayFrameScene.h"
#include "engine/core/GameObject.h"
#include "engine/io/Paths.h"
#include "sdk/ads/HouseAdCatalogue.h"
#include "sdk/ads/VideoAdView.h"

namespace {
constexpr int kFrames = 20;
constexpr int kRounds = 9;
constexpr float kVideoSeconds = 600; // never ends while timed
constexpr float kSkipAfter = 3;
} // namespace

int main() {
    bench::PlayFrameScene s;
    std::string error;
    const adsdk::HouseAdCatalogue cat =
        adsdk::HouseAdCatalogue::LoadFile(engine::Paths::ResourcesFolder() + "/ads/HouseAds.json", error);
    if (cat.adverts.empty()) {
        std::fprintf(stderr, "ad frame bench: no house advert (%s)\n", error.c_str());
        s.ok = false;
    }
    engine::Ref<adsdk::VideoAdView> view;
    bench::PrintFrameRatio(
        s, "ad_frame_ratio", kFrames, kRounds,
        [&] { view = adsdk::VideoAdView::Show(cat.adverts.front(), false, kVideoSeconds, kSkipAfter, nullptr); },
        [&] {
            if (view) engine::Destroy(view->gameObject());
        });
    return 0;
}
