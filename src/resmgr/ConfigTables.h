/*
 * Defines the rows of the configuration tables and the table classes that hold them. Each row
 * lists its fields to a visitor through Reflect, and each table is a thin class around a list of
 * rows, told apart by its type name. The advert type and collider tables also keep an index by
 * key: DoMap fills it from the rows, and Find reads nothing else, so DoMap has to run after the
 * rows are in place or have changed.
 */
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

    // Hands the visitor each member under a fixed name, as the other rows do. A member left out
    // here is not seen by the visitor and keeps its initial value.
    void Reflect(engine::FieldVisitor& v) {
        v("boxW", boxW);
        v("boxH", boxH);
        v("ballR", ballR);
        v("moveSizeX", moveSizeX);
    }
};

struct AdConfig {
    std::string szAppID, szName;
    bool bIsDebug = false;
    std::string szUserID;
    bool bCanUseLocation = false, bCanReadAppList = false, bCanUsePhoneState = false, bCanUseWifiState = false,
         bCanUseWriteExternal = false, bMainThID = false, bshowDcDlg = false, bRecordEvent = false;

    void Reflect(engine::FieldVisitor& v) {
        v("szAppID", szAppID);
        v("szName", szName);
        v("bIsDebug", bIsDebug);
        v("szUserID", szUserID);
        v("bCanUseLocation", bCanUseLocation);
        v("bCanReadAppList", bCanReadAppList);
        v("bCanUsePhoneState", bCanUsePhoneState);
        v("bCanUseWifiState", bCanUseWifiState);
        v("bCanUseWriteExternal", bCanUseWriteExternal);
        v("bMainThID", bMainThID);
        v("bshowDcDlg", bshowDcDlg);
        v("bRecordEvent", bRecordEvent);
    }
};

// The table is indexed by nAdKey, so that number should be unique among the rows. nSlotID is text,
// unlike the key.
struct AdTypeConfig {
    int nAdKey = 0;
    int nType = 0; // 1 rewarded video, 2 full-screen video, 3 banner
    std::string szTitle;
    bool autoload = false;
    std::string szName, nSlotID, szParam;

    void Reflect(engine::FieldVisitor& v) {
        v("nAdKey", nAdKey);
        v("nType", nType);
        v("szTitle", szTitle);
        v("autoload", autoload);
        v("szName", szName);
        v("nSlotID", nSlotID);
        v("szParam", szParam);
    }
};

struct AttainmentCfg {
    int id = 0;
    float value = 0;

    void Reflect(engine::FieldVisitor& v) {
        v("id", id);
        v("value", value);
    }
};

struct BadgeCfg {
    int id = 0;
    float value = 0;

    void Reflect(engine::FieldVisitor& v) {
        v("id", id);
        v("value", value);
    }
};

struct PageNameCfg {
    int id = 0;
    std::string value;

    void Reflect(engine::FieldVisitor& v) {
        v("id", id);
        v("value", value);
    }
};

// StrengthMgr::NeedsAd reads these rows in order. showCh is the last chapter a row covers: with
// rows ending at 10 and 30, the second applies to chapters 11 to 30 and counts its runs of
// totalNum from 11.
struct StrengthConfig {
    int showNum = 0, totalNum = 0, showCh = 0;
    std::string notes;

    void Reflect(engine::FieldVisitor& v) {
        v("showNum", showNum);
        v("totalNum", totalNum);
        v("showCh", showCh);
        v("notes", notes);
    }
};

struct TcolorsCfg {
    uint16_t id = 0, colorR = 0, colorG = 0, colorB = 0;

    void Reflect(engine::FieldVisitor& v) {
        v("id", id);
        v("colorR", colorR);
        v("colorG", colorG);
        v("colorB", colorB);
    }
};

// The key is 16 bits wide, so collider numbers run from 0 to 65535.
struct colliderCfg {
    uint16_t collider = 0;
    uint16_t nType = 0; // 1 box, 2 circle, 3 polygon
    std::string szParam, szNote;

    void Reflect(engine::FieldVisitor& v) {
        v("collider", collider);
        v("nType", nType);
        v("szParam", szParam);
        v("szNote", szNote);
    }
};

// A keyed table: DoMap builds the index (emptying it first); Find looks a key up in it.
template <class K, class T, K T::*Key>
class KeyedObjSet : public MapObjSet<K, T> {
public:
    // Emptying the index first lets DoMap run again without keeping keys whose rows are gone. When
    // two rows share a key, the later one overwrites the earlier, so Find returns the last.
    void DoMap() override {
        this->dataMap.clear();
        for (const T& row : this->dataSet) this->dataMap[row.*Key] = row;
    }
    // Gives a copy of the row, so changing the result does not alter the table. An unknown key, or
    // a call before DoMap has filled the index, gives nullopt.
    std::optional<T> Find(K key) const {
        auto it = this->dataMap.find(key);
        if (it == this->dataMap.end()) return std::nullopt;
        return it->second;
    }
};

// The type name is made from the class name itself, so renaming a table class also changes the
// name its asset must carry.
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
// The base goes through an alias because the preprocessor would take the commas between its
// template arguments as separators between macro arguments.
BP_TABLE(AdTypeConfigSet, AdTypeConfigBase)
using colliderCfgBase = KeyedObjSet<uint16_t, colliderCfg, &colliderCfg::collider>;
BP_TABLE(colliderCfgSet, colliderCfgBase)
#undef BP_TABLE

// Makes every table readable as a data asset.
void RegisterConfigTables();

} // namespace resmgr
