// window_fade_ratio: a drawn frame of the play scene with the success window fading in over a
// board of 50 pieces, over the same frame without the window. The board is generated here and
// loaded through the real Chapter and templates from content/ (local mode), the window manager
// and its five windows come from their real templates, and the frames are drawn headless
// (software rendering into the 1080 × 1920 offscreen picture). Both sides are timed in turns,
// 20 frames each, so load on the machine slows both alike; the figure is the median round.
#include "bench/PlayFrameScene.h"

namespace {
constexpr int kFrames = 20; // of the 30 frames a 0.5 s fade-in lasts
constexpr int kRounds = 9;
} // namespace

int main() {
    bench::PlayFrameScene s;
    bench::PrintFrameRatio(
        s, "window_fade_ratio", kFrames, kRounds, [&] { s.win->Open(0.5f, nullptr); },
        [&] { s.win->Close(0, nullptr); });
    return 0;
}
