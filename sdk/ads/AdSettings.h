#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace adsdk {

// How the layer behaves: timings of its house adverts and the outcomes tests provoke. The game
// never sets these; tests set them in code, runs of the game through BP_ADS_SETTINGS, e.g.
// "init=fail;loads=ok,loaderror,showerror;failrate=0.25;seed=7;load=0.5;video=5;skip=3".
struct AdSettings {
    enum class Outcome { Ok, LoadError, ShowError };

    bool initFails = false;
    std::string initFailMessage = "ad sdk start refused";
    std::deque<Outcome> loads; // outcomes of the next loads, in order; then failRate decides
    float failRate = 0;        // share of loads that fail, 0..1
    uint32_t seed = 1;
    float loadSeconds = 0.3f;   // frame time from request to loaded
    float videoSeconds = 5;     // length of a video advert
    float skipAfterSeconds = 3; // the skip button appears after this
    float slideSeconds = 0.3f;  // the banner's slide-in

    // Reads the text form above; unknown keys and bad values are logged and skipped.
    static AdSettings Parse(const std::string& text);
};

} // namespace adsdk
