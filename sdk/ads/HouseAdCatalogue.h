#pragma once
#include <string>
#include <utility>
#include <vector>

#include "sdk/ads/HouseAd.h"

namespace adsdk {

// The catalogue file: {"adverts":[{"id","title","frames":[…],"frameSeconds","color":[r,g,b]}],
// "rewards":{"<code id>":{"name":…,"amount":…}}}. Bad entries are logged and left out.
struct HouseAdCatalogue {
    std::vector<HouseAd> adverts;
    struct Reward {
        std::string name;
        int amount = 0;
    };
    std::vector<std::pair<std::string, Reward>> rewards;

    static HouseAdCatalogue Parse(const std::string& text, const std::string& folder, std::string& error);
    static HouseAdCatalogue LoadFile(const std::string& path, std::string& error);
    const Reward* FindReward(const std::string& codeId) const;
};

} // namespace adsdk
