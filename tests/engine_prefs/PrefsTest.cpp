#include "engine/prefs/Prefs.h"

#include "engine/io/FileIO.h"

#include "tests/support/ErrorLog.h"
#include "tests/support/TempDir.h"

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::FileIO;
using engine::Prefs;
using json = nlohmann::json;

namespace {
// Every test gets its own data folder; re-pointing also forgets what the previous test held.
class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override { Prefs::SetFolder(dir.path()); }
    void TearDown() override { Prefs::SetFolder(dir.path()); }

    // Drops the in-memory copy, so the next call reads the file again.
    void Reload() { Prefs::SetFolder(dir.path()); }
    std::string file() const { return dir / "prefs.json"; }
    json OnDisk() const { return json::parse(*FileIO::ReadAllText(file())); }

    TempDir dir;
};
} // namespace

TEST_F(PrefsTest, ValuesSurviveSaveAndReload) {
    Prefs::SetInt("bgm_mute", 1);
    Prefs::SetInt("neg", -2147483647 - 1);
    Prefs::SetFloat("bgm_volume", 0.35f);
    Prefs::SetString("name", "玩家 \"one\"\n");
    ASSERT_TRUE(Prefs::Save());
    EXPECT_EQ(Prefs::FilePath(), file());

    Reload();
    EXPECT_EQ(Prefs::GetInt("bgm_mute"), 1);
    EXPECT_EQ(Prefs::GetInt("neg"), -2147483647 - 1);
    EXPECT_EQ(Prefs::GetFloat("bgm_volume"), 0.35f); // exactly: a float survives as a double
    EXPECT_EQ(Prefs::GetString("name"), "玩家 \"one\"\n");
    EXPECT_TRUE(Prefs::HasKey("name"));
    EXPECT_FALSE(Prefs::HasKey("other"));
    EXPECT_EQ(Prefs::GetInt("other", 7), 7);

    json doc = OnDisk();
    EXPECT_EQ(doc["int"]["bgm_mute"], 1);
    EXPECT_EQ(doc["string"]["name"], "玩家 \"one\"\n");
}

TEST_F(PrefsTest, AKeyHasOneTypeAtATime) {
    Prefs::SetInt("k", 3);
    EXPECT_EQ(Prefs::GetFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::GetString("k", "d"), "d");
    Prefs::SetString("k", "now text");
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
    EXPECT_EQ(Prefs::GetString("k"), "now text");
    ASSERT_TRUE(Prefs::Save());
    Reload();
    EXPECT_EQ(Prefs::GetString("k"), "now text");
    EXPECT_EQ(Prefs::GetInt("k", -1), -1);
}

TEST_F(PrefsTest, DeletedKeysStayDeletedAfterSave) {
    Prefs::SetInt("help_1", 1);
    Prefs::SetInt("help_2", 1);
    Prefs::SetFloat("vol", 1.0f);
    ASSERT_TRUE(Prefs::Save());
    Prefs::DeleteKey("help_1");
    Prefs::DeleteKey("never-there");
    ASSERT_TRUE(Prefs::Save());
    Reload();
    EXPECT_FALSE(Prefs::HasKey("help_1"));
    EXPECT_TRUE(Prefs::HasKey("help_2"));

    Prefs::DeleteAll();
    ASSERT_TRUE(Prefs::Save());
    Reload();
    EXPECT_FALSE(Prefs::HasKey("help_2"));
    EXPECT_FALSE(Prefs::HasKey("vol"));
}

TEST_F(PrefsTest, ReadsLazilyWhatIsOnDiskAtFirstUse) {
    // Written after SetFolder, before any read: the first read must see it.
    ASSERT_TRUE(FileIO::WriteAllText(
        file(), R"({"format":"ballpuzzle-prefs","version":1,"int":{"a":5},"float":{"f":2},"string":{}})"));
    EXPECT_EQ(Prefs::GetInt("a"), 5);
    EXPECT_EQ(Prefs::GetFloat("f"), 2.0f); // an integer is a valid float
}

TEST_F(PrefsTest, NoChangesNoFile) {
    EXPECT_EQ(Prefs::GetInt("x", 4), 4);
    EXPECT_TRUE(Prefs::Save());
    EXPECT_FALSE(FileIO::Exists(file()));
}

TEST_F(PrefsTest, SaveCreatesTheDataFolder) {
    TempDir other;
    std::string folder = other / "deep/data";
    Prefs::SetFolder(folder);
    Prefs::SetInt("x", 1);
    ASSERT_TRUE(Prefs::Save());
    EXPECT_TRUE(FileIO::Exists(folder + "/prefs.json"));
    // Only the file itself is there: the temporary file was renamed.
    EXPECT_EQ(FileIO::ListFiles(folder).size(), 1u);
}

TEST_F(PrefsTest, RepointingSavesPendingChangesToTheOldFile) {
    TempDir other;
    Prefs::SetInt("x", 9);
    Prefs::SetFolder(other.path());
    EXPECT_FALSE(Prefs::HasKey("x"));
    Prefs::SetFolder(dir.path());
    EXPECT_EQ(Prefs::GetInt("x"), 9);
}

TEST_F(PrefsTest, DamagedOrForeignFilesGiveDefaultsOneErrorAndAreReplacedOnSave) {
    const std::string cases[] = {
        std::string("\x00\xff\x13garbage{{", 11),
        "",
        "[1, 2, 3]",
        R"({"bgm_mute": 1})", // someone else's JSON
        R"({"format":"other","version":1,"int":{"bgm_mute":1}})",
        R"({"format":"ballpuzzle-prefs","version":2,"int":{"bgm_mute":1}})",   // a newer format
        R"({"format":"ballpuzzle-prefs","version":1,"int":{"bgm_mute":"1"}})", // wrong value types
        R"({"format":"ballpuzzle-prefs","version":1,"int":{"bgm_mute":1.5}})",
        R"({"format":"ballpuzzle-prefs","version":1,"int":{"bgm_mute":4294967296}})",
        R"({"format":"ballpuzzle-prefs","version":1,"float":{"v":"loud"}})",
        R"({"format":"ballpuzzle-prefs","version":1,"float":{"v":1e300}})",
        R"({"format":"ballpuzzle-prefs","version":1,"string":{"s":3}})",
        R"({"format":"ballpuzzle-prefs","version":1,"int":[1]})",
        R"({"format":"ballpuzzle-prefs","version":1,"int":{"k":1},"string":{"k":"1"}})",
        R"({"format":"ballpuzzle-prefs","version":1,"int":{"bgm_mute":1})", // cut short
    };
    for (const auto& content : cases) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(FileIO::WriteAllText(file(), content));
        Reload();
        ErrorLog log;
        EXPECT_EQ(Prefs::GetInt("bgm_mute", 42), 42);
        EXPECT_FALSE(Prefs::HasKey("bgm_mute"));
        EXPECT_EQ(Prefs::GetFloat("v", 0.5f), 0.5f);
        EXPECT_EQ(Prefs::GetString("s", "d"), "d");
        EXPECT_EQ(log.errors.size(), 1u);

        // Even with nothing changed, the damaged file is replaced by a valid one.
        ASSERT_TRUE(Prefs::Save());
        json doc = OnDisk();
        EXPECT_EQ(doc["format"], "ballpuzzle-prefs");
        EXPECT_TRUE(doc["int"].empty());

        Prefs::SetInt("after", 1);
        ASSERT_TRUE(Prefs::Save());
        Reload();
        EXPECT_EQ(Prefs::GetInt("after"), 1);
        EXPECT_EQ(log.errors.size(), 1u);
    }
}

TEST_F(PrefsTest, FloatsThatCannotBeStoredAreRefused) {
    Prefs::SetFloat("v", 0.25f);
    ErrorLog log;
    Prefs::SetFloat("v", std::nanf(""));
    Prefs::SetFloat("v", INFINITY);
    EXPECT_EQ(log.errors.size(), 2u);
    EXPECT_EQ(Prefs::GetFloat("v"), 0.25f);
    ASSERT_TRUE(Prefs::Save());
    Reload();
    EXPECT_EQ(Prefs::GetFloat("v"), 0.25f);
    EXPECT_EQ(log.errors.size(), 2u); // the saved file reads back cleanly
}

TEST_F(PrefsTest, TextThatIsNotUtf8IsSavedReadably) {
    Prefs::SetString("s", std::string("ok\xff\xfe", 4));
    Prefs::SetInt("n", 3);
    ASSERT_TRUE(Prefs::Save());
    Reload();
    ErrorLog log;
    EXPECT_EQ(Prefs::GetString("s"), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(Prefs::GetInt("n"), 3);
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(PrefsTest, AFailedSaveKeepsTheValuesAndReportsIt) {
    TempDir other;
    ASSERT_TRUE(FileIO::WriteAllText(other / "blocker", "a file where the folder should be"));
    Prefs::SetFolder(other / "blocker");
    Prefs::SetInt("x", 5);
    ErrorLog log;
    EXPECT_FALSE(Prefs::Save());
    EXPECT_FALSE(log.errors.empty());
    EXPECT_EQ(Prefs::GetInt("x"), 5);
    // Once the way is clear, the same values are saved.
    ASSERT_TRUE(FileIO::Delete(other / "blocker"));
    EXPECT_TRUE(Prefs::Save());
    EXPECT_TRUE(FileIO::Exists(other / "blocker/prefs.json"));
}

namespace {
// Files this process writes may grow to `bytes` at most: a write past it fails with EFBIG, the
// way a full disk fails one, for root too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = old_;
        tight.rlim_cur = bytes;
        ok = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok = false;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};
} // namespace

// The write of the file itself fails, after the folder exists: reported, the old file stays
// whole, the values stay pending, and the next change writes them.
TEST_F(PrefsTest, AWriteThatFailsIsReportedAndTriedAgainAtTheNextChange) {
    Prefs::SetString("name", "old");
    ASSERT_TRUE(Prefs::Save());
    Prefs::SetString("name", std::string(4096, 'n'));
    {
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.ok);
        ErrorLog log;
        EXPECT_FALSE(Prefs::SaveChanges());
        EXPECT_FALSE(log.errors.empty());
        // No change since the failed attempt: not tried again every frame, still not saved.
        ErrorLog quiet;
        EXPECT_FALSE(Prefs::SaveChanges());
        EXPECT_TRUE(quiet.errors.empty());
    }
    EXPECT_EQ(OnDisk()["string"]["name"], "old");
    EXPECT_EQ(Prefs::GetString("name"), std::string(4096, 'n'));

    Prefs::SetInt("x", 1);
    EXPECT_TRUE(Prefs::SaveChanges());
    Reload();
    EXPECT_EQ(Prefs::GetString("name"), std::string(4096, 'n'));
    EXPECT_EQ(Prefs::GetInt("x"), 1);
}
