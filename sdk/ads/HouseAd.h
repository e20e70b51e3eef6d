#pragma once
#include <string>
#include <vector>

namespace adsdk {

// One advert that ships with the content: a picture sequence with a title.
struct HouseAd {
    std::string id, title;
    std::vector<std::string> frames; // picture files, relative to the catalogue's folder
    float frameSeconds = 0.25f;
    float color[3] = {0.2f, 0.4f, 0.8f}; // backdrop behind the pictures
    std::string folder;                  // where frames are read from
};

} // namespace adsdk
