#pragma once
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/serialize/DataAsset.h"

// Per-build switches and addresses.
struct UserCfgData {
    std::string szClientKey;
    std::string szSvrIPAddr;
    std::string szLocalIPAddr;
    bool showDebug = false;
    bool isLogin = false;
    bool isServer = false;
    bool isLocalRes = false;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserCfgData, szClientKey, szSvrIPAddr, szLocalIPAddr, showDebug,
                                                isLogin, isServer, isLocalRes)

// The user configuration among the built-in resources ("GameCfgData").
class UserCfgDataGetter : public engine::DataAsset {
public:
    BP_TYPE_NAME("UserCfgDataGetter")
    UserCfgData data;
    static std::shared_ptr<UserCfgDataGetter> Getter;

    // The configuration, loaded on first use; null (logged) while the asset cannot be read.
    static const UserCfgData* GetCfgData();

    void Reflect(engine::FieldVisitor& v) override { v("data", data); }
};
