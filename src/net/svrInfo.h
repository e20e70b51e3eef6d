#pragma once
#include "src/net/baseSvrInfo.h"

// The game's session record: the base fields and what the home screen and the selection use.
struct svrInfo : baseSvrInfo {
    int32_t curChID = 0;
    std::string szInfo;
    int32_t nPageChCount = 0;

    bool Read(const nlohmann::json& reply, std::string& why) override;
};
