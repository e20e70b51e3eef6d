/*
 * Checks engine::FileIO against real files: whole reads and writes, appends, deletes, folder
 * creation and sorted listings. Every test works inside its own TempDir, builds the starting state
 * with ASSERT_TRUE calls and then reads the result back through FileIO or straight from the
 * filesystem. Failing calls are judged twice, by the return value (false, nullopt or an empty
 * list) and by the errors an ErrorLog collected while it was in scope. The expected rule is one
 * logged error per failed call, so the log must be created just before the calls being counted.
 */
#include "engine/io/FileIO.h"

#include "tests/support/ErrorLog.h"
#include "tests/support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using engine::FileIO;
namespace fs = std::filesystem;

namespace {
// Everything in the folder, hidden files included, by name.
std::vector<std::string> Names(const std::string& folder) {
    // directory_iterator gives entries in no fixed order, so the names are sorted before they are
    // compared with a literal list.
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(FileIO, WritesAndReadsBytesAndTextWhole) {
    TempDir dir;
    // Zero bytes, 0xff and line-end bytes would expose a reader that stops at a terminator or
    // converts line ends.
    std::vector<uint8_t> bytes = {0, 1, 2, 0xff, 0, 'x', '\n', '\r'};
    ASSERT_TRUE(FileIO::WriteAllBytes(dir / "a.bin", bytes));
    EXPECT_EQ(FileIO::ReadAllBytes(dir / "a.bin"), bytes);
    EXPECT_EQ(FileIO::Size(dir / "a.bin"), bytes.size());

    std::string text = "第一行\nline two\r\n";
    ASSERT_TRUE(FileIO::WriteAllText(dir / "t.txt", text));
    EXPECT_EQ(FileIO::ReadAllText(dir / "t.txt"), text);

    // Shorter content replaces, not overlays, the old one.
    ASSERT_TRUE(FileIO::WriteAllText(dir / "t.txt", "ab"));
    EXPECT_EQ(FileIO::ReadAllText(dir / "t.txt"), "ab");
    // An empty file must read back as a present but empty vector; a missing file gives nullopt
    // instead.
    ASSERT_TRUE(FileIO::WriteAllBytes(dir / "empty", {}));
    EXPECT_EQ(FileIO::ReadAllBytes(dir / "empty"), std::vector<uint8_t>{});

    // No temporary file is left beside the results.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.bin", "empty", "t.txt"}));
}

TEST(FileIO, WriteReplacesTheFileInsteadOfRewritingIt) {
    // A hard link keeps seeing the old inode: an in-place rewrite would change what it reads,
    // a temp-and-rename replacement does not. So a reader can never meet a half-written file.
    TempDir dir;
    ASSERT_TRUE(FileIO::WriteAllText(dir / "v.txt", "old content"));
    // Both names sit in the same folder because a hard link cannot cross filesystems.
    ASSERT_EQ(::link((dir / "v.txt").c_str(), (dir / "v.link").c_str()), 0);
    ASSERT_TRUE(FileIO::WriteAllText(dir / "v.txt", "new"));
    EXPECT_EQ(FileIO::ReadAllText(dir / "v.txt"), "new");
    EXPECT_EQ(FileIO::ReadAllText(dir / "v.link"), "old content");
}

TEST(FileIO, FailedWritesLeaveNothingBehindAndSayWhy) {
    TempDir dir;
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "sub"));
    ASSERT_TRUE(FileIO::WriteAllText(dir / "file", "keep"));
    struct Case {
        std::string path;
        const char* why;
    } cases[] = {
        {dir / "missing/x.txt", "folder does not exist"},
        {dir / "sub", "path is a folder"},
        {dir / "file/x.txt", "parent is a file"},
        {"", "empty path"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new log per case starts the count at zero: two failing writes must give exactly two
        // errors.
        ErrorLog log;
        EXPECT_FALSE(FileIO::WriteAllText(c.path, "data"));
        EXPECT_FALSE(FileIO::WriteAllBytes(c.path, std::vector<uint8_t>{1, 2}));
        EXPECT_EQ(log.errors.size(), 2u);
    }
    // The listing would show a leftover temporary file, and the last check shows that using a file
    // as a parent folder left its text alone.
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"file", "sub"}));
    EXPECT_TRUE(Names(dir / "sub").empty());
    EXPECT_EQ(FileIO::ReadAllText(dir / "file"), "keep");
}

TEST(FileIO, AppendCreatesThenExtends) {
    TempDir dir;
    ASSERT_TRUE(FileIO::AppendAllText(dir / "ver.txt", "version:1\n"));
    ASSERT_TRUE(FileIO::AppendAllText(dir / "ver.txt", "2|imgres|x|y|10|0\n"));
    // Appending nothing still succeeds and leaves the contents as they were.
    ASSERT_TRUE(FileIO::AppendAllText(dir / "ver.txt", ""));
    EXPECT_EQ(FileIO::ReadAllText(dir / "ver.txt"), "version:1\n2|imgres|x|y|10|0\n");

    ErrorLog log;
    EXPECT_FALSE(FileIO::AppendAllText(dir / "nofolder/ver.txt", "x"));
    EXPECT_FALSE(FileIO::AppendAllText(dir.path(), "x"));
    EXPECT_EQ(log.errors.size(), 2u);
}

TEST(FileIO, ReadsOfWhatIsNotAFileFailWithOneError) {
    TempDir dir;
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "sub"));
    for (const std::string& path : {dir / "nothing.txt", dir / "sub", std::string()}) {
        SCOPED_TRACE(path);
        ErrorLog log;
        EXPECT_EQ(FileIO::ReadAllBytes(path), std::nullopt);
        EXPECT_EQ(FileIO::ReadAllText(path), std::nullopt);
        EXPECT_EQ(FileIO::Size(path), std::nullopt);
        // This is an ASSERT because the next line indexes errors[0], which must exist.
        ASSERT_EQ(log.errors.size(), 3u);
        EXPECT_NE(log.errors[0].find(path), std::string::npos) << log.errors[0];
    }
}

TEST(FileIO, ExistenceDeletionAndFolders) {
    TempDir dir;
    const std::string deep = dir / "a/b/c";
    // One call has to create a, a/b and a/b/c together.
    ASSERT_TRUE(FileIO::CreateDirectory(deep));
    EXPECT_TRUE(FileIO::CreateDirectory(deep)); // already there
    ASSERT_TRUE(FileIO::WriteAllText(deep + "/f.txt", "x"));

    EXPECT_TRUE(FileIO::Exists(deep + "/f.txt"));
    EXPECT_FALSE(FileIO::Exists(deep)); // a folder is not a file
    EXPECT_TRUE(FileIO::DirectoryExists(deep));
    EXPECT_FALSE(FileIO::DirectoryExists(deep + "/f.txt"));
    EXPECT_FALSE(FileIO::Exists(""));
    EXPECT_FALSE(FileIO::DirectoryExists(""));

    {
        ErrorLog log;
        EXPECT_FALSE(FileIO::Delete(deep)); // Delete is for files
        EXPECT_FALSE(FileIO::DeleteDirectory(deep + "/f.txt"));
        EXPECT_FALSE(FileIO::CreateDirectory(deep + "/f.txt/under"));
        EXPECT_EQ(log.errors.size(), 3u);
        EXPECT_TRUE(FileIO::Exists(deep + "/f.txt"));
    }

    EXPECT_TRUE(FileIO::Delete(deep + "/f.txt"));
    EXPECT_FALSE(FileIO::Exists(deep + "/f.txt"));
    EXPECT_TRUE(FileIO::Delete(deep + "/f.txt")); // nothing left to delete counts as done

    ASSERT_TRUE(FileIO::WriteAllText(deep + "/g.txt", "x"));
    // The folder still holds b/c/g.txt, so the delete must be recursive.
    EXPECT_TRUE(FileIO::DeleteDirectory(dir / "a"));
    EXPECT_FALSE(FileIO::DirectoryExists(dir / "a"));
    // Deleting a folder that is already gone counts as success, as Delete does for files.
    EXPECT_TRUE(FileIO::DeleteDirectory(dir / "a"));
}

TEST(FileIO, DeleteRemovesALinkNotItsTarget) {
    TempDir dir;
    ASSERT_TRUE(FileIO::WriteAllText(dir / "keep.txt", "x"));
    fs::create_symlink(dir / "keep.txt", dir / "link");
    EXPECT_TRUE(FileIO::Exists(dir / "link"));
    EXPECT_TRUE(FileIO::Delete(dir / "link"));
    // symlink_status looks at the link itself; a plain exists follows it and would also be false
    // for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
    EXPECT_EQ(FileIO::ReadAllText(dir / "keep.txt"), "x");
}

TEST(FileIO, ListsFilesAndFoldersSorted) {
    TempDir dir;
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "imgres/mainPage"));
    ASSERT_TRUE(FileIO::CreateDirectory(dir / "empty"));
    for (const char* f : {"b.png", "a.png", "a.png.meta", "imgres/x.png", "imgres/mainPage/bk.png"}) {
        ASSERT_TRUE(FileIO::WriteAllText(dir / f, f));
    }
    EXPECT_EQ(FileIO::ListFiles(dir.path()),
              (std::vector<std::string>{dir / "a.png", dir / "a.png.meta", dir / "b.png"}));
    // Order goes by full path, so imgres/mainPage/bk.png comes before imgres/x.png because m sorts
    // before x.
    EXPECT_EQ(FileIO::ListFiles(dir.path(), true),
              (std::vector<std::string>{dir / "a.png", dir / "a.png.meta", dir / "b.png",
                                        dir / "imgres/mainPage/bk.png", dir / "imgres/x.png"}));
    EXPECT_EQ(FileIO::ListDirectories(dir.path()), (std::vector<std::string>{dir / "empty", dir / "imgres"}));
    EXPECT_TRUE(FileIO::ListFiles(dir / "empty").empty());

    ErrorLog log;
    // An empty folder and a missing one both list as empty, so only the logged error tells them
    // apart.
    EXPECT_TRUE(FileIO::ListFiles(dir / "missing").empty());
    EXPECT_TRUE(FileIO::ListFiles(dir / "a.png", true).empty());
    EXPECT_TRUE(FileIO::ListDirectories(dir / "missing").empty());
    EXPECT_EQ(log.errors.size(), 3u);
}
