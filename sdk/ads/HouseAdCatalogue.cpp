/*
 * Reads the advert catalogue from JSON into plain structs, checking types, ranges and lengths on
 * the way. LoadFile reads the file and works out its folder, Parse walks the two sections, and
 * ReadAdvert checks one advert at a time, so a bad entry costs only itself. Problems with the
 * whole catalogue come back through `error`, which is left untouched on success.
 */
#include "sdk/ads/HouseAdCatalogue.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace adsdk {
namespace {

constexpr size_t kMaxAdverts = 64, kMaxFrames = 64, kMaxText = 256;

// Keeps frame paths below the catalogue's folder by refusing absolute names, backslashes and any
// "..", even inside a name such as "a..b.png".
bool SafeFrameName(const std::string& name) {
    if (name.empty() || name.size() > kMaxText || name[0] == '/' || name.find("..") != std::string::npos)
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\\') return false;
    return true;
}

std::string Text(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return "";
    std::string s = it->get<std::string>();
    return s.size() > kMaxText ? s.substr(0, kMaxText) : s;
}

// On false, `why` holds the reason and `ad` may be half filled, so the caller must drop it. The
// returns use the comma operator to set `why` and yield false in one statement.
bool ReadAdvert(const nlohmann::json& j, const std::string& folder, HouseAd& ad, std::string& why) {
    if (!j.is_object()) return why = "not an object", false;
    ad.id = Text(j, "id");
    ad.title = Text(j, "title");
    if (ad.id.empty()) return why = "no id", false;
    ad.folder = folder;
    // Frames are optional: an advert without them, or with a value that is not an array, is still
    // accepted. Names past the 64th are ignored unchecked.
    if (auto f = j.find("frames"); f != j.end() && f->is_array()) {
        for (const auto& name : *f) {
            if (ad.frames.size() >= kMaxFrames) break;
            if (!name.is_string() || !SafeFrameName(name.get<std::string>()))
                return why = "frame name outside the catalogue's folder", false;
            ad.frames.push_back(name.get<std::string>());
        }
    }
    if (auto s = j.find("frameSeconds"); s != j.end()) {
        if (!s->is_number() || !std::isfinite(s->get<double>()) || s->get<double>() < 0.05 ||
            s->get<double>() > 10)
            return why = "frameSeconds outside 0.05..10", false;
        ad.frameSeconds = s->get<float>();
    }
    // A color that is not an array of three keeps the default, while a bad component inside one
    // rejects the advert.
    if (auto c = j.find("color"); c != j.end() && c->is_array() && c->size() == 3) {
        for (int i = 0; i < 3; ++i) {
            const auto& v = (*c)[static_cast<size_t>(i)];
            if (!v.is_number() || !(v.get<double>() >= 0 && v.get<double>() <= 1))
                return why = "bad color", false;
            ad.color[i] = v.get<float>();
        }
    }
    return true;
}

} // namespace

HouseAdCatalogue HouseAdCatalogue::Parse(const std::string& text, const std::string& folder,
                                         std::string& error) {
    HouseAdCatalogue cat;
    // The last argument turns parse exceptions off; broken text gives a discarded value instead.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "not a JSON object";
        return cat;
    }
    if (auto list = doc.find("adverts"); list != doc.end() && list->is_array()) {
        for (const auto& j : *list) {
            if (cat.adverts.size() >= kMaxAdverts) break;
            HouseAd ad;
            std::string why;
            if (ReadAdvert(j, folder, ad, why))
                cat.adverts.push_back(std::move(ad));
            else
                engine::Log::Error("house advert left out: " + why);
        }
    }
    if (auto rewards = doc.find("rewards"); rewards != doc.end() && rewards->is_object()) {
        for (const auto& [code, r] : rewards->items()) {
            if (!r.is_object() || cat.rewards.size() >= kMaxAdverts) continue;
            Reward rw;
            rw.name = Text(r, "name");
            auto a = r.find("amount");
            // Anything but a whole number in 0..1000000 leaves the amount at 0, yet the reward is
            // kept: 50 is stored, while 1.5 or -3 gives 0.
            if (a != r.end() && a->is_number_integer() && a->get<int64_t>() >= 0 &&
                a->get<int64_t>() <= 1000000)
                rw.amount = static_cast<int>(a->get<int64_t>());
            cat.rewards.emplace_back(code, rw);
        }
    }
    // The rewards read so far are still returned along with this error.
    if (cat.adverts.empty()) error = "no usable advert";
    return cat;
}

HouseAdCatalogue HouseAdCatalogue::LoadFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // The limit is 1048576 bytes, and a file of exactly that size passes.
    if (ss.str().size() > (1u << 20)) {
        error = path + " is larger than 1 MiB";
        return {};
    }
    const size_t slash = path.find_last_of('/');
    // "ads/list.json" gives the folder "ads", and a bare "list.json" gives ".".
    return Parse(ss.str(), slash == std::string::npos ? "." : path.substr(0, slash), error);
}

const HouseAdCatalogue::Reward* HouseAdCatalogue::FindReward(const std::string& codeId) const {
    // The pointer leads into `rewards`, so it is valid only while that vector is unchanged.
    for (const auto& [code, r] : rewards)
        if (code == codeId) return &r;
    return nullptr;
}

} // namespace adsdk
