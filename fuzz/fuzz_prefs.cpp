// The preferences file as a crash or another program may have left it.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/prefs/Prefs.h"
#include "fuzz/FuzzSupport.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    folder = "/tmp/bp-fuzz-prefs-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Prefs::SetFolder(folder); // writes what the last input changed, then forgets it
    {
        std::ofstream out(engine::Prefs::FilePath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::Prefs::SetFolder(folder); // nothing is pending now: the next read takes this file
    engine::Prefs::GetInt("a");
    engine::Prefs::GetFloat("b");
    engine::Prefs::GetString("c");
    engine::Prefs::SetInt("a", 1);
    return 0;
}
