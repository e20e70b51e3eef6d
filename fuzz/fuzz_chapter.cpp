// Chapter records as the loader reads them, and the parameter string of every object record.
#include "engine/serialize/DataAsset.h"
#include "fuzz/FuzzSupport.h"
#include "src/level_records/ChapterCfg.h"
#include "src/level_records/ParamMap.h"
#include "src/main/GameComponents.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    ParamMap::Parse(text);
    auto cfg = engine::DataAsset::ParseAs<ChapterCfg>(text, "fuzz chapter");
    if (!cfg) return 0;
    for (const auto& record : cfg->dataSet) {
        ParamMap params = ParamMap::Parse(record.szParams);
        (void)params;
    }
    return 0;
}
