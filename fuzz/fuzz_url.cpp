// URL text as the request layer builds and reads it.
#include "engine/web/Url.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    engine::Url::Unescape(engine::Url::Escape(text));
    engine::Url::Normalize(text);
    engine::Url::Scheme(text);
    engine::Url::ToFilePath(text);
    engine::Url::FromFilePath(text);
    return 0;
}
