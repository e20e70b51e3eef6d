#pragma once
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// The session record of the game server's Init reply; the field names are the reply's keys.
struct baseSvrInfo {
    int32_t qwUserID = 0; // 32 bits on the wire despite the prefix
    std::string resUrl;
    std::string szUserID;
    int32_t recordLog = 0;   // 1: forward log-level trace messages
    int32_t recordInfo = 0;  // 1: forward info-level trace messages
    int32_t recordError = 0; // 1: forward error-level trace messages
    int32_t showTrace = 0;
    int32_t hbInterval = 0; // heartbeat period, seconds
    int64_t lastExitTime = 0;

    virtual ~baseSvrInfo() = default;

    // Takes the fields present in `reply` (an object); missing keys keep their values, other keys
    // are ignored. A field of the wrong type or out of its range fails the whole read: false with
    // the reason in `why`.
    virtual bool Read(const nlohmann::json& reply, std::string& why);
};
