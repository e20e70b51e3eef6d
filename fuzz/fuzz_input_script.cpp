// Scripted input, as --input reads it.
#include "engine/input/InputScript.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The result is dropped: what counts is that parsing neither crashes nor hangs, so rejected
    // input also returns 0.
    auto script = engine::InputScript::Parse(fuzz::Text(data, size), "fuzz");
    (void)script;
    return 0;
}
