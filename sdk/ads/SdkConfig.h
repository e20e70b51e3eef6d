#pragma once
#include <string>

namespace adsdk {

// What the game hands to AdSdk::Init. The privacy flags are kept and reported; our house
// adverts never use location, app list or device ids.
struct SdkConfig {
    bool debug = false;
    std::string appId, appName;
    bool canUseLocation = false, canReadAppList = false, canUsePhoneState = false, canUseWifiState = false,
         canUseWriteExternal = false;
    std::string macAddress, imei, oaid;
    double latitude = 0, longitude = 0;
    // Catalogue of house adverts; "" = Resources/ads/HouseAds.json of the running build.
    std::string houseAdFile;
};

} // namespace adsdk
