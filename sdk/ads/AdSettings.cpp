/*
 * Turns a text of key=value items, separated by semicolons, into settings that start from the
 * defaults, so a key that is not named keeps its default. Items are applied from left to right,
 * and a later valid one replaces an earlier one with the same key. A bad item does not stop the
 * rest from being read.
 */
#include "sdk/ads/AdSettings.h"

#include <cmath>
#include <sstream>

#include "engine/core/Log.h"

namespace adsdk {
namespace {

// Accepts text only when stof uses all of it: "5" passes, "5s" fails because one character is left
// over. `out` is written only on success, and stof's exceptions for non-numbers and overflow end
// as false.
bool ReadFloat(const std::string& text, float lo, float hi, float& out) {
    try {
        size_t used = 0;
        float v = std::stof(text, &used);
        if (used != text.size() || !std::isfinite(v) || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

AdSettings AdSettings::Parse(const std::string& text) {
    AdSettings s;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ';')) {
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        const std::string key = item.substr(0, eq),
                          value = eq == std::string::npos ? "" : item.substr(eq + 1);
        bool ok = eq != std::string::npos;
        float f = 0;
        if (!ok) {
        } else if (key == "init") {
            ok = value == "ok" || value == "fail";
            s.initFails = value == "fail";
        } else if (key == "loads") {
            std::stringstream outs(value);
            std::string o;
            std::deque<Outcome> list;
            // The list is built aside, so one unknown word leaves the earlier `loads` untouched.
            while (ok && std::getline(outs, o, ',')) {
                if (o == "ok")
                    list.push_back(Outcome::Ok);
                else if (o == "loaderror")
                    list.push_back(Outcome::LoadError);
                else if (o == "showerror")
                    list.push_back(Outcome::ShowError);
                else
                    ok = false;
            }
            if (ok) s.loads = std::move(list);
        } else if (key == "failrate" && ReadFloat(value, 0, 1, f)) {
            s.failRate = f;
        } else if (key == "seed" && ReadFloat(value, 0, 1e9f, f)) {
            // The 1e9 limit fits uint32_t; a fraction is dropped, so 7.9 gives 7.
            s.seed = static_cast<uint32_t>(f);
        } else if (key == "load" && ReadFloat(value, 0, 60, f)) {
            s.loadSeconds = f;
        } else if (key == "video" && ReadFloat(value, 0.1f, 600, f)) {
            s.videoSeconds = f;
        } else if (key == "skip" && ReadFloat(value, 0, 600, f)) {
            s.skipAfterSeconds = f;
        } else {
            // A known key whose number is out of range lands here too, because its branch
            // condition was false.
            ok = false;
        }
        if (!ok) engine::Log::Error("ad settings: '" + item + "' is not understood; skipped");
    }
    return s;
}

} // namespace adsdk
