/*
 * Checks how WebRequest carries cookies from one request to the next and what it writes to the jar
 * file. A local server hands out two cookies on /set and returns the Cookie header it got on
 * /echo, so a test reads the client's cookies from a response body. The jar is set through static
 * calls and outlives a single test, so teardown has to clear it.
 */
#include "engine/web/WebRequest.h"

#include "engine/io/FileIO.h"

#include "TestServer.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using engine::FileIO;
using engine::WebRequest;

namespace {
// A server that sets a session cookie and a lasting one, and echoes the cookies it is sent.
class CookieTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.http().Get("/set", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "visit=abc; Path=/; HttpOnly");
            // The header map holds repeated names, so this adds a second Set-Cookie line beside
            // the first.
            res.headers.emplace("Set-Cookie", "device=d1e2; Path=/; Max-Age=315360000; HttpOnly");
            res.set_content("set", "text/plain");
        });
        server.http().Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        // Shutdown goes first, because the jar cannot be changed while a request is running.
        WebRequest::Shutdown();
        WebRequest::SetCookieJar("");
    }

    std::string Fetch(const std::string& path) {
        auto r = WebRequest::Get(server.url(path));
        // Bounded, so a request that never ends fails the check below instead of hanging the test.
        for (int i = 0; i < 4000 && !r->isDone(); ++i)
            WebRequest::PollAll(50);
        EXPECT_TRUE(r->succeeded()) << r->error();
        return r->text();
    }

    TempDir dir;
    TestServer server;
};
} // namespace

TEST_F(CookieTest, CookiesOfOneRequestGoWithTheNext) {
    ASSERT_TRUE(WebRequest::SetCookieJar(""));
    EXPECT_EQ(Fetch("/echo"), "");
    Fetch("/set");
    std::string sent = Fetch("/echo");
    EXPECT_NE(sent.find("visit=abc"), std::string::npos) << sent;
    EXPECT_NE(sent.find("device=d1e2"), std::string::npos) << sent;
}

TEST_F(CookieTest, TheJarKeepsLastingCookiesPrivatelyAcrossARestart) {
    const std::string jar = dir / "cookies.txt";
    ASSERT_TRUE(WebRequest::SetCookieJar(jar));
    Fetch("/set");
    struct stat st {};
    ASSERT_EQ(::stat(jar.c_str(), &st), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto text = FileIO::ReadAllText(jar);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("device\td1e2"), std::string::npos) << *text;
    EXPECT_EQ(text->find("visit"), std::string::npos) << "session cookies stay in memory";

    // The next run: a fresh store from the same jar.
    WebRequest::Shutdown();
    ASSERT_TRUE(WebRequest::SetCookieJar(jar));
    // An exact match, so it also proves that the session cookie did not survive the restart.
    EXPECT_EQ(Fetch("/echo"), "device=d1e2");
}

TEST_F(CookieTest, AJarInAFolderNotMadeYetIsWrittenThere) {
    const std::string jar = dir / "data/cookies.txt";
    ASSERT_TRUE(WebRequest::SetCookieJar(jar));
    Fetch("/set");
    EXPECT_TRUE(FileIO::Exists(jar));
}

TEST_F(CookieTest, TheJarIsNotSwappedUnderRunningRequests) {
    auto r = WebRequest::Get(server.url("/echo"));
    // The request counts as running from Get on, though nothing has polled it yet.
    EXPECT_FALSE(WebRequest::SetCookieJar(dir / "other.txt"));
    r->Abort();
    EXPECT_TRUE(WebRequest::SetCookieJar(dir / "other.txt"));
}
