/*
 * Checks how Paths picks the data, packaged, resources and executable folders. The data folder
 * comes from an override, then XDG_DATA_HOME, then HOME; the packaged and resources folders come
 * from an override or from a search that starts at the executable folder. Paths keeps its
 * overrides and search result in static state, so the fixture calls Reset before and after each
 * test, and EnvVar restores the environment when its scope ends.
 */
#include "engine/io/Paths.h"

#include "engine/io/FileIO.h"

#include "tests/support/ErrorLog.h"
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

using engine::FileIO;
using engine::Paths;
namespace fs = std::filesystem;

namespace {
// Sets or clears an environment variable for one test and puts the old value back.
class EnvVar {
public:
    // Keeps the name pointer without copying, so pass a literal or another string that outlives
    // the object. A null value clears the variable, while an empty string sets it to empty.
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied because the buffer getenv returns may change with the next
        // setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override { Paths::Reset(); }
    void TearDown() override { Paths::Reset(); }
};

std::string Canonical(const std::string& p) {
    return fs::weakly_canonical(p).string();
}
} // namespace

TEST_F(PathsTest, DataFolderFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/srv/xdg", "/home/u", "/srv/xdg/ballpuzzle"},
        {"/srv/xdg/", "/home/u", "/srv/xdg/ballpuzzle"},
        {nullptr, "/home/u", "/home/u/.local/share/ballpuzzle"},
        {"", "/home/u", "/home/u/.local/share/ballpuzzle"},
        // A relative XDG value is not valid and is ignored.
        {"relative/xdg", "/home/u", "/home/u/.local/share/ballpuzzle"},
    };
    // No Reset runs between cases, so DataFolder has to follow the environment on every call
    // rather than remember its first answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        EnvVar xdg("XDG_DATA_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(Paths::DataFolder(), c.expected);
    }
}

TEST_F(PathsTest, OverridesWinAndEmptyGoesBack) {
    EnvVar xdg("XDG_DATA_HOME", "/srv/xdg");
    TempDir dir;
    // The trailing slash must be gone from the path that DataFolder returns.
    ASSERT_TRUE(Paths::SetDataFolder(dir / "data/"));
    ASSERT_TRUE(Paths::SetPackagedFolder(dir / "content"));
    ASSERT_TRUE(Paths::SetResourcesFolder(dir / "res"));
    EXPECT_EQ(Paths::DataFolder(), dir / "data");
    EXPECT_EQ(Paths::PackagedFolder(), dir / "content");
    EXPECT_EQ(Paths::ResourcesFolder(), dir / "res");
    EXPECT_FALSE(FileIO::DirectoryExists(dir / "data")); // nothing is created behind the caller's back

    ASSERT_TRUE(Paths::SetDataFolder(""));
    EXPECT_EQ(Paths::DataFolder(), "/srv/xdg/ballpuzzle");
}

TEST_F(PathsTest, RelativeOverridesAreMadeAbsolute) {
    ASSERT_TRUE(Paths::SetDataFolder("some/../rel/data"));
    EXPECT_EQ(Paths::DataFolder(), (fs::current_path() / "rel/data").string());
}

TEST_F(PathsTest, BuildTreeIsFoundAboveTheTestExecutable) {
    // This test runs from a folder below the build tree's top.
    EXPECT_EQ(Canonical(Paths::PackagedFolder()), Canonical(BP_BUILD_DIR "/StreamingAssets"));
    // Both sides go through Canonical so symlinks or dots in the build path cannot make equal
    // folders differ as text.
    EXPECT_EQ(Canonical(Paths::ResourcesFolder()), Canonical(BP_BUILD_DIR "/Resources"));
    EXPECT_TRUE(FileIO::Exists(Paths::ExecutableFolder() + "/test_io"));
}

TEST_F(PathsTest, InstallTreeIsFoundBesideBin) {
    TempDir dir;
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "prefix/bin"));
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "prefix/share/ballpuzzle"));
    ASSERT_TRUE(Paths::SetExecutableFolder(dir / "prefix/bin"));
    EXPECT_EQ(Paths::ExecutableFolder(), dir / "prefix/bin");
    // Only share/ballpuzzle was created, and that is enough to mark an install tree;
    // StreamingAssets below it need not exist.
    EXPECT_EQ(Paths::PackagedFolder(), dir / "prefix/share/ballpuzzle/StreamingAssets");
    EXPECT_EQ(Paths::ResourcesFolder(), dir / "prefix/share/ballpuzzle/Resources");
}

TEST_F(PathsTest, NoTreeFallsBackToTheExecutableFolderWithAWarning) {
    TempDir dir;
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "loose"));
    ErrorLog log;
    ASSERT_TRUE(Paths::SetExecutableFolder(dir / "loose"));
    EXPECT_EQ(Paths::PackagedFolder(), dir / "loose/StreamingAssets");
    EXPECT_EQ(Paths::ResourcesFolder(), dir / "loose/Resources");
    EXPECT_EQ(log.warnings.size(), 1u); // found once, then remembered
}
