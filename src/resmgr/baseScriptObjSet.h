#pragma once
#include "engine/serialize/DataAsset.h"

namespace resmgr {

// Base of every configuration table.
class baseScriptObjSet : public engine::DataAsset {
public:
    virtual void DoMap() {}
};

} // namespace resmgr
