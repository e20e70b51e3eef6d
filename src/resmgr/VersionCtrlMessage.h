#pragma once
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/serialize/DataAsset.h"

struct VersionData {
    std::string version;
    std::string buildNumber;
    std::string buildTime;
};
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(VersionData, version, buildNumber, buildTime)

// The version record among the built-in resources ("verAsset").
class VersionCtrlMessage : public engine::DataAsset {
public:
    BP_TYPE_NAME("VersionCtrlMessage")
    VersionData version;
    static std::shared_ptr<VersionCtrlMessage> message;

    // The record, loaded on first use; null (logged) while the asset cannot be read, and tried
    // again at the next call.
    static const VersionData* GetVersionMessage();

    void Reflect(engine::FieldVisitor& v) override { v("version", version); }
};
