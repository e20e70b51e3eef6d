/*
 * Checks which files a running server hands out under /res/. SetUp builds a resource folder with a
 * secret file beside it and links leading both inside and outside, then starts the server on that
 * folder. Raw sends each target as written, and the tests compare what comes back.
 */
#include <fstream>

#include "ServerFixture.h"

namespace gamesvr::test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the server reads them.
    std::ofstream(path, std::ios::binary) << bytes;
}

class ResourceFilesTest : public ServerTest {
protected:
    void SetUp() override {
        root = dir.path() / "BundelRes";
        Write(root / "VersionFile.txt", "version:1.0.0\n");
        Write(root / "2_imgres_0.ab", bundle);
        Write(root / "sub" / "inner.txt", "inner");
        Write(dir.path() / "secret.txt", "secret");
        fs::create_symlink(dir.path() / "secret.txt", root / "link-out.txt");
        fs::create_symlink(root / "sub" / "inner.txt", root / "link-in.txt");
        options.resourceDir = root.string();
        // Comes last, because it starts the server, which needs the folder and the option already
        // in place.
        ServerTest::SetUp();
    }
    Reply Raw(const std::string& target) {
        httplib::Client http("127.0.0.1", server->Port());
        // Without this the client could encode the target again, and the escapes under test would
        // not arrive as written.
        http.set_url_encode(false);
        auto res = http.Get(target);
        return res ? Reply{res->status, res->body, res->headers} : Reply{};
    }
    fs::path root;
    // The length is given because a zero byte sits in the middle; 14 also takes in the literal's
    // closing zero.
    const std::string bundle = std::string("PK\x03\x04\0\xff binary", 14);
};

TEST_P(ResourceFilesTest, FilesOfTheFolderAreServedWithTheirLength) {
    struct Case {
        std::string target, body;
    };
    const Case cases[] = {
        {"/res/VersionFile.txt", "version:1.0.0\n"},
        {"/res//VersionFile.txt", "version:1.0.0\n"}, // resUrl + "/" + name
        {"/res/2_imgres_0.ab", bundle},
        {"/res/sub/inner.txt", "inner"},
        {"/res/link-in.txt", "inner"},
    };
    for (const Case& c : cases) {
        Reply r = Raw(c.target);
        EXPECT_EQ(r.status, 200) << c.target;
        EXPECT_EQ(r.body, c.body) << c.target;
        auto length = r.headers.find("Content-Length");
        ASSERT_NE(length, r.headers.end()) << c.target;
        EXPECT_EQ(length->second, std::to_string(c.body.size()));
    }
}

TEST_P(ResourceFilesTest, NothingOutsideTheFolderNorAListingIsServed) {
    // These try plain, encoded and doubly encoded dots, backslashes, a zero byte, a link out and
    // an absolute path. The last one names a real file in the folder, but a "." step is refused as
    // well.
    const std::string refused[] = {
        "/res/",
        "/res/sub",
        "/res/sub/",
        "/res/missing.ab",
        "/res/../secret.txt",
        "/res/sub/../../secret.txt",
        "/res/%2e%2e/secret.txt",
        "/res/%2E%2E%2Fsecret.txt",
        "/res/%252e%252e/secret.txt",
        "/res/..%5csecret.txt",
        "/res/sub%5c..%5c..%5csecret.txt",
        "/res/VersionFile.txt%00.ab",
        "/res/link-out.txt",
        "/res/" + (dir.path() / "secret.txt").string(),
        "/res/./VersionFile.txt",
    };
    for (const std::string& target : refused) {
        Reply r = Raw(target);
        EXPECT_EQ(r.status, 404) << target;
        // The 404 body may neither leak the file, echo its name nor list the folder.
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << target;
        EXPECT_EQ(r.body.find("VersionFile"), std::string::npos) << target;
    }
}

TEST_P(ResourceFilesTest, AMissingResourceFolderFailsTheStart) {
    // TearDown stops this server again, so Stop has to bear a second call.
    server->Stop();
    options.resourceDir = (dir.path() / "nothing-here").string();
    GameServer broken(options);
    std::string error;
    EXPECT_FALSE(broken.Start(error));
    EXPECT_NE(error.find("nothing-here"), std::string::npos) << error;
}

// SQLite alone is enough to run these, so they need no PostgreSQL cluster.
INSTANTIATE_TEST_SUITE_P(Sqlite, ResourceFilesTest, ::testing::Values(Backend::Sqlite), BackendName);

} // namespace
} // namespace gamesvr::test
