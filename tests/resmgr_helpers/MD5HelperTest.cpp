/*
 * Checks that MD5Helper gives the same digest for text, a file path and an open stream, and that
 * failures yield an empty string with a cause. The known digests anchor the text form; the file
 * and stream forms are then compared with it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "src/resmgr/MD5Helper.h"
#include "tests/support/ErrorLog.h"
#include "tests/resmgr_helpers/TempFiles.h"

namespace fs = std::filesystem;
using libCommon::MD5Helper;

// Every byte takes two digits, so the byte 04 in the digest of the empty text stays "04" and the
// length is 32.
TEST(MD5Helper, TextDigestsAreFixedWidthLowerHex) {
    struct Case {
        std::string text, md5;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"你好", "7eca689f0d3389d9dea66ae112e5cfd7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MD5Helper::GetMD5Value(c.text), c.md5) << c.text;
}

TEST(MD5Helper, FileAndStreamAgreeWithTextAcrossReadChunks) {
    // Longer than several read chunks and not a multiple of any of them.
    std::string bytes(3 * 1024 * 1024 + 7, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 9));
    fs::path file = TempFiles::Write("big.bin", bytes);
    std::string expected = MD5Helper::GetMD5Value(bytes);
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile(file.string()), expected);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile(in), expected);
    std::istringstream mem(bytes);
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile(mem), expected);
    fs::remove(file);
}

TEST(MD5Helper, UnreadableFileReportsTheCause) {
    ErrorLog log;
    std::string error;
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile("/nonexistent/dir/file.bin", &error), "");
    // The cause must stand at the very start of the text, which is what rfind with position 0
    // tests.
    EXPECT_EQ(error.rfind("GetMD5HashFromFile() fail,error:", 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_TRUE(log.Has("GetMD5HashFromFile() fail,error:"));

    // A folder opens but cannot be read as a file.
    error.clear();
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile(fs::temp_directory_path().string(), &error), "");
    EXPECT_EQ(error.rfind("GetMD5HashFromFile() fail,error:", 0), 0u) << error;

    // This stream never opened; the helper must report that instead of hashing nothing as if the
    // file were empty.
    std::ifstream missing("/nonexistent/dir/file.bin", std::ios::binary);
    error.clear();
    EXPECT_EQ(MD5Helper::GetMD5HashFromFile(missing, &error), "");
    EXPECT_EQ(error.rfind("GetMD5HashFromFile() fail,error:", 0), 0u) << error;
}

TEST(MD5Helper, ConcurrentFirstUseGivesOneAnswer) {
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    // The results are sized beforehand and each thread writes only its own element, so no lock is
    // needed; they are read after the joins.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&results, i] { results[i] = MD5Helper::GetMD5Value("abc"); });
    for (std::thread& t : threads)
        t.join();
    for (const std::string& r : results)
        EXPECT_EQ(r, "900150983cd24fb0d6963f7d28e17f72");
}
