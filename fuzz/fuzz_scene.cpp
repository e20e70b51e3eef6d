// Scene files, loaded from disk the way the scene manager reads them.
#include <fstream>
#include <unistd.h>

#include "engine/core/Scene.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/SceneFile.h"
#include "fuzz/FuzzSupport.h"
#include "src/main/GameComponents.h"

namespace {
std::string path;
engine::Runtime* runtime = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    RegisterGameComponents();
    // Kept for the whole process: destroying it at exit would race the engine's own statics.
    runtime = new engine::Runtime(engine::RuntimeOptions{});
    path = "/tmp/bp-fuzz-scene-" + std::to_string(getpid()) + ".json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Scene scene("fuzz");
    engine::SceneFile::Load(path, scene, nullptr);
    return 0;
}
