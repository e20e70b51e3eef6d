// Bundle files: open from memory, list, and read every entry.
#include <vector>

#include "engine/bundle/Bundle.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The input is copied into a vector of the bundle's own, since data belongs to the fuzzer.
    auto bundle = engine::Bundle::OpenMemory(std::vector<std::uint8_t>(data, data + size), "fuzz");
    if (!bundle) return 0;
    // One buffer serves all entries, whatever Read leaves in it.
    std::vector<std::uint8_t> bytes;
    for (const auto& name : bundle->AssetNames())
        bundle->Read(name, bytes);
    return 0;
}
