// Object templates, parsed and instantiated into a live scene with every game component known;
// a few frames run so that Awake, Start and Update see what the fields were set to.
#include <memory>

#include "engine/core/Application.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "fuzz/FuzzSupport.h"
#include "src/main/GameComponents.h"

namespace {
engine::Runtime* runtime = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    RegisterGameComponents();
    // Kept for the whole process: destroying it at exit would race the engine's own statics.
    runtime = new engine::Runtime(engine::RuntimeOptions{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto tpl = engine::Template::Parse(fuzz::Text(data, size), "fuzz template");
    if (!tpl) return 0;
    auto obj = engine::Instantiate(*tpl);
    for (int i = 0; i < 3; ++i)
        runtime->app().Frame();
    if (obj) engine::DestroyImmediate(obj.Get());
    runtime->app().Frame();
    return 0;
}
