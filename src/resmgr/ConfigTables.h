#pragma once
// The configuration tables and their rows. Each table's class name is its asset's name in the
// configuration bundle and its "$type".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <nlohmann/json.hpp>

#include "src/resmgr/ScriptableObjSet.h"

namespace resmgr {

struct GameCfg {
    float boxW = 0, boxH = 0, ballR = 0, moveSizeX = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(GameCfg, boxW, boxH, ballR, moveSizeX)

struct AdConfig {
    std::string szAppID, szName;
    bool bIsDebug = false;
    std::string szUserID;
    bool bCanUseLocation = false, bCanReadAppList = false, bCanUsePhoneState = false, bCanUseWifiState = false,
         bCanUseWriteExternal = false, bMainThID = false, bshowDcDlg = false, bRecordEvent = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AdConfig, szAppID, szName, bIsDebug, szUserID, bCanUseLocation,
                                                bCanReadAppList, bCanUsePhoneState, bCanUseWifiState,
                                                bCanUseWriteExternal, bMainThID, bshowDcDlg, bRecordEvent)

struct AdTypeConfig {
    int nAdKey = 0;
    int nType = 0; // 1 rewarded video, 2 full-screen video, 3 banner
    std::string szTitle;
    bool autoload = false;
    std::string szName, nSlotID, szParam;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AdTypeConfig, nAdKey, nType, szTitle, autoload, szName, nSlotID,
                                                szParam)

struct AttainmentCfg {
    int id = 0;
    float value = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AttainmentCfg, id, value)

struct BadgeCfg {
    int id = 0;
    float value = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(BadgeCfg, id, value)

struct PageNameCfg {
    int id = 0;
    std::string value;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PageNameCfg, id, value)

struct StrengthConfig {
    int showNum = 0, totalNum = 0, showCh = 0;
    std::string notes;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StrengthConfig, showNum, totalNum, showCh, notes)

struct TcolorsCfg {
    uint16_t id = 0, colorR = 0, colorG = 0, colorB = 0;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(TcolorsCfg, id, colorR, colorG, colorB)

struct colliderCfg {
    uint16_t collider = 0;
    uint16_t nType = 0; // 1 box, 2 circle, 3 polygon
    std::string szParam, szNote;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(colliderCfg, collider, nType, szParam, szNote)

// A keyed table: DoMap builds the index (emptying it first); Find looks a key up in it.
template <class K, class T, K T::*Key>
class KeyedObjSet : public MapObjSet<K, T> {
public:
    void DoMap() override {
        this->dataMap.clear();
        for (const T& row : this->dataSet) this->dataMap[row.*Key] = row;
    }
    std::optional<T> Find(K key) const {
        auto it = this->dataMap.find(key);
        if (it == this->dataMap.end()) return std::nullopt;
        return it->second;
    }
};

#define BP_TABLE(Name, Base)                                                                        \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        BP_TYPE_NAME(#Name)                                                                        \
    };

BP_TABLE(GameCfgSet, ScriptableObjSet<GameCfg>)
BP_TABLE(AdConfigSet, ScriptableObjSet<AdConfig>)
BP_TABLE(AttainmentCfgSet, ScriptableObjSet<AttainmentCfg>)
BP_TABLE(BadgeCfgSet, ScriptableObjSet<BadgeCfg>)
BP_TABLE(PageNameCfgSet, ScriptableObjSet<PageNameCfg>)
BP_TABLE(StrengthConfigSet, ScriptableObjSet<StrengthConfig>)
BP_TABLE(TcolorsCfgSet, ScriptableObjSet<TcolorsCfg>)
using AdTypeConfigBase = KeyedObjSet<int, AdTypeConfig, &AdTypeConfig::nAdKey>;
BP_TABLE(AdTypeConfigSet, AdTypeConfigBase)
using colliderCfgBase = KeyedObjSet<uint16_t, colliderCfg, &colliderCfg::collider>;
BP_TABLE(colliderCfgSet, colliderCfgBase)
#undef BP_TABLE

// Makes every table readable as a data asset.
void RegisterConfigTables();

} // namespace resmgr
