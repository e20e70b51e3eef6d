// Data assets of every registered type: configuration tables, built-in assets, materials.
#include "engine/serialize/DataAsset.h"
#include "fuzz/FuzzSupport.h"
#include "src/main/GameComponents.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    RegisterGameComponents();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto asset = engine::DataAsset::Parse(fuzz::Text(data, size), "fuzz asset");
    (void)asset;
    return 0;
}
