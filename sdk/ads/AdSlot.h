#pragma once
#include <string>

namespace adsdk {

enum class AdOrientation { Vertical, Horizontal };

// One ad request.
struct AdSlot {
    std::string codeId;
    bool supportDeepLink = false;
    int imageWidth = 0, imageHeight = 0;       // accepted picture size, pixels
    float expressWidth = 0, expressHeight = 0; // accepted express view size, pixels
    int adCount = 1;
    std::string userId;
    std::string mediaExtra;
    AdOrientation orientation = AdOrientation::Vertical;
    int downloadType = 0; // 1 = confirm before an app download
};

} // namespace adsdk
