/*
 * Checks guest accounts over HTTP: a guest token is issued, opens a profile and a player, expires,
 * and is not found in readable form in the database files. Guest fetches the token as JSON,
 * Profile sends it as an Authorization header, and Client.Init hands it over to start a session.
 * The fixture turns anonymous players off and shortens the token lifetime, and the tests move the
 * shared clock forward instead of waiting.
 */
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "ServerFixture.h"

namespace gamesvr::test {
namespace {

// Uses a fresh connection without cookies, so only the header can identify the caller. An empty
// argument sends no header at all, and a request without an answer returns a default Reply.
Reply Profile(const GameServer& server, const std::string& authorization) {
    httplib::Client http("127.0.0.1", server.Port());
    httplib::Headers headers;
    if (!authorization.empty()) headers.emplace("Authorization", authorization);
    auto res = http.Get("/Account/Profile", headers);
    return res ? Reply{res->status, res->body, res->headers} : Reply{};
}

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AccountTest : public ServerTest {
protected:
    // The options are set before the base class's SetUp so that they are in place when it runs.
    void SetUp() override {
        options.allowAnonymous = false;
        options.tokenLifetimeSec = 1000;
        ServerTest::SetUp();
    }
    nlohmann::json Guest(const std::string& clientKey = "ballpuzzle") {
        Client c(*server);
        Reply r = c.Get("/Account/Guest?clientKey=" + Escape(clientKey));
        EXPECT_EQ(r.status, 200) << r.body;
        // Parsing without exceptions turns a malformed body into a discarded value, so the failure
        // shows up at the caller's first use of it.
        return nlohmann::json::parse(r.body, nullptr, false);
    }
};

TEST_P(AccountTest, AGuestAccountHasATokenThatOpensItsProfileAndItsPlayer) {
    auto token = Guest();
    std::string access = token["accessToken"];
    EXPECT_EQ(access.size(), 64u);
    EXPECT_EQ(access.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_FALSE(token["openID"].get<std::string>().empty());
    EXPECT_EQ(token["expiresAt"], clock->load() + 1000);

    Reply profile = Profile(*server, "Bearer " + access);
    ASSERT_EQ(profile.status, 200) << profile.body;
    auto pf = nlohmann::json::parse(profile.body);
    EXPECT_EQ(pf["openID"], token["openID"]);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(pf["nickName"].get<std::string>().rfind("游客", 0), 0u);
    EXPECT_EQ(pf["avatar"], "");

    Client c(*server);
    Reply init = c.Init(token.dump(), pf.dump());
    ASSERT_EQ(init.status, 200) << init.body;
    auto j = nlohmann::json::parse(init.body);
    EXPECT_EQ(j["szUserID"], token["openID"]);
    EXPECT_EQ(j["szInfo"], pf["nickName"]);
    EXPECT_EQ(c.cookies.count("bpdevice"), 0u);

    // the same token later is the same player; another guest is another one
    Client again(*server);
    ASSERT_EQ(again.Init(token.dump(), "").status, 200);
    EXPECT_EQ(again.userID(), c.userID());
    Client other(*server);
    ASSERT_EQ(other.Init(Guest().dump(), "").status, 200);
    EXPECT_NE(other.userID(), c.userID());
}

TEST_P(AccountTest, UnknownExpiredOrMissingTokensAreRefused) {
    auto token = Guest();
    std::string access = token["accessToken"];
    std::string unknown = std::string(64, '0');
    // In order: no header, a scheme without a token, a token never issued, a valid token under the
    // wrong scheme, and a valid token with one character too many.
    const std::string refused[] = {"", "Bearer ", "Bearer " + unknown, "Basic " + access,
                                   "Bearer " + access + "0"};
    for (const std::string& auth : refused)
        EXPECT_EQ(Profile(*server, auth).status, 401) << auth;
    Client c(*server);
    EXPECT_EQ(c.Init(nlohmann::json{{"accessToken", unknown}}.dump(), "").status, 401);
    EXPECT_EQ(c.Init("", "").status, 401); // no anonymous players on this server
    EXPECT_EQ(c.cookies.count("bpsession"), 0u);

    *clock += 1000;
    // The clock now equals expiresAt exactly, so a token is already refused at that second and not
    // only after it.
    EXPECT_EQ(Profile(*server, "Bearer " + access).status, 401);
    EXPECT_EQ(c.Init(token.dump(), "").status, 401);
}

TEST_P(AccountTest, GuestNeedsAClientKeyOfAtMost128Characters) {
    Client c(*server);
    EXPECT_EQ(c.Get("/Account/Guest").status, 400);
    EXPECT_EQ(c.Get("/Account/Guest?clientKey=").status, 400);
    EXPECT_EQ(c.Get("/Account/Guest?clientKey=" + std::string(129, 'k')).status, 400);
    EXPECT_EQ(c.Get("/Account/Guest?clientKey=" + std::string(128, 'k')).status, 200);
}

TEST_P(AccountTest, TokensAndSessionCookiesAreNotStoredInTheClear) {
    if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "reads the bytes of the SQLite file";
    auto token = Guest();
    Client c(*server);
    ASSERT_EQ(c.Init(token.dump(), "").status, 200);
    // Stopped before reading, so the server no longer writes to the files.
    server->Stop();
    std::string bytes;
    // Matching the prefix also takes in files SQLite keeps beside the database, such as its
    // write-ahead log, where recent rows may still be.
    for (auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("gamesvr.db", 0) == 0) bytes += FileBytes(entry.path());
    // Without any bytes the searches below would find nothing and pass for the wrong reason.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find(token["accessToken"].get<std::string>()), std::string::npos);
    EXPECT_EQ(bytes.find(c.cookies["bpsession"]), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Backends, AccountTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         BackendName);

} // namespace
} // namespace gamesvr::test
