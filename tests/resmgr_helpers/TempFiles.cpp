/*
 * Keeps test files in a temp folder named after the process id, so test processes running side by
 * side do not share it. A globally registered gtest environment deletes the folder after the last
 * test.
 */
#include "tests/resmgr_helpers/TempFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class Cleanup : public ::testing::Environment {
public:
    void TearDown() override {
        // With an error code passed, remove_all reports a failure there instead of throwing out of
        // the teardown.
        std::error_code ec;
        fs::remove_all(TempFiles::Dir(), ec);
    }
};

[[maybe_unused]] ::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

} // namespace

fs::path TempFiles::Dir() {
    return fs::temp_directory_path() / ("resmgr_helpers_" + std::to_string(::getpid()));
}

fs::path TempFiles::Write(const std::string& name, const std::string& bytes) {
    fs::create_directories(Dir());
    fs::path p = Dir() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}
