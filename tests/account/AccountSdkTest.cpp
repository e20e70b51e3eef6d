/*
 * Checks the account SDK from login to kept token file, through its callbacks, the screen, the
 * service's records and the disk. Most tests follow one path: Init, start a request with Into, run
 * a frame so the login screen appears, tap, and run frames until the result is done. Calling Init
 * again stands for the next start of the program, since the token file survives it within a test.
 * Failures are checked twice over, by error code and by the absence of a token or file.
 */
#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "engine/io/FileIO.h"
#include "sdk/account/AccountSdk.h"
#include "tests/account/AccountFixture.h"

namespace {
using account::AccessToken;
using account::AccountSdk;
using account::Error;
using account::Profile;

// done is kept apart from token because a failed request also finishes, with an empty token and an
// error.
struct TokenResult {
    bool done = false;
    std::optional<AccessToken> token;
    Error error;
};

// The callback writes through a reference, so the TokenResult has to live until done is set.
AccountSdk::TokenDone Into(TokenResult& r) {
    return [&r](std::optional<AccessToken> t, Error e) {
        r.done = true;
        r.token = std::move(t);
        r.error = std::move(e);
    };
}

struct AccountSdkTest : AccountFixture {
    // The file is named after the client key, so this path fits only the default key of Init.
    std::string tokenFile() { return dir / "data/account/ballpuzzle.token"; }
    void Init(const std::string& key = "ballpuzzle") { AccountSdk::Get().Initialize(key, serviceUrl()); }
};

TEST_F(AccountSdkTest, GuestLoginIsKeptPrivatelyAndServesTheNextRun) {
    Init();
    TokenResult login;
    AccountSdk::Get().Login(Into(login));
    Frames(1);
    ASSERT_TRUE(LoginScreenShown());
    TapGuest();
    ASSERT_TRUE(RunUntil([&] { return login.done; }));
    ASSERT_TRUE(login.token) << login.error.message;
    EXPECT_EQ(login.token->accessToken, kToken);
    EXPECT_EQ(login.token->openID, "p-1");
    // Compares text, not parsed values, so the order of the fields and the spacing must match the
    // reply as well.
    EXPECT_EQ(login.token->ToJson(), guestReply) << "the token JSON is the service's reply object";
    EXPECT_EQ(clientKeys, std::vector<std::string>{"ballpuzzle"});
    // The screen is given one more frame to go away after the callback has run.
    Frames(1);
    EXPECT_FALSE(LoginScreenShown());

    struct stat st {};
    ASSERT_EQ(::stat(tokenFile().c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Next run: the kept login, no screen, and the profile asked for with the token.
    Init();
    TokenResult kept;
    AccountSdk::Get().GetAccessToken(Into(kept));
    ASSERT_TRUE(RunUntil([&] { return kept.done; }));
    ASSERT_TRUE(kept.token);
    EXPECT_EQ(kept.token->accessToken, kToken);
    EXPECT_FALSE(LoginScreenShown());

    std::optional<Profile> profile;
    bool profileDone = false;
    AccountSdk::Get().FetchProfile([&](std::optional<Profile> p, Error) {
        profileDone = true;
        profile = std::move(p);
    });
    ASSERT_TRUE(RunUntil([&] { return profileDone; }));
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->nickName, "游客1");
    EXPECT_EQ(profile->ToJson(), profileReply);
    // Comparing the whole list also proves that the profile was asked for exactly once.
    EXPECT_EQ(authorizations, std::vector<std::string>{std::string("Bearer ") + kToken});
    EXPECT_FALSE(LogMentions(kToken)) << "the token never reaches a log";
}

// Cancelling is answered on the client alone: the callback still runs, with an error, and the
// service sees no guest call.
TEST_F(AccountSdkTest, CancelEndsWith80002AndKeepsNothing) {
    Init();
    TokenResult login;
    AccountSdk::Get().Login(Into(login));
    Frames(1);
    TapCancel();
    ASSERT_TRUE(RunUntil([&] { return login.done; }));
    EXPECT_FALSE(login.token);
    EXPECT_EQ(login.error.code, 80002);
    EXPECT_EQ(guestCalls.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(tokenFile()));
    Frames(1);
    EXPECT_FALSE(LoginScreenShown());
}

TEST_F(AccountSdkTest, UnusableGuestRepliesFailAndKeepNothing) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int code;
    };
    // The first four answer 200 with a body that cannot be used and expect a bad reply; the last
    // two fail by status, where 400 and 500 give the same service error.
    const std::vector<Case> cases = {
        {"not JSON", 200, "<html>", account::kErrBadReply},
        {"no token", 200, R"({"openID":"p","expiresAt":1})", account::kErrBadReply},
        {"short token", 200, R"({"accessToken":"abc","openID":"p","expiresAt":4102444800})",
         account::kErrBadReply},
        {"expiry as text", 200,
         std::string(R"({"accessToken":")") + kToken + R"(","openID":"p","expiresAt":"x"})",
         account::kErrBadReply},
        {"server error", 500, "", account::kErrService},
        {"refused key", 400, "", account::kErrService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The lock ends with this block. The guest handler takes the same mutex, so holding it
            // while waiting for the login would keep the reply from ever being sent.
            std::lock_guard<std::mutex> lock(mutex);
            guestStatus = c.status;
            guestReply = c.body;
        }
        Init();
        TokenResult login;
        AccountSdk::Get().Login(Into(login));
        Frames(1);
        TapGuest();
        ASSERT_TRUE(RunUntil([&] { return login.done; }));
        EXPECT_FALSE(login.token);
        EXPECT_EQ(login.error.code, c.code);
        EXPECT_FALSE(std::filesystem::exists(tokenFile()));
        Frames(1);
        EXPECT_FALSE(LoginScreenShown());
    }
}

TEST_F(AccountSdkTest, ServiceDownIsAServiceError) {
    // Points the SDK at a port where no service is expected to listen, past the fixture's own
    // server, so the request fails without any HTTP status.
    AccountSdk::Get().Initialize("ballpuzzle", "http://127.0.0.1:1/");
    TokenResult login;
    AccountSdk::Get().Login(Into(login));
    Frames(1);
    TapGuest();
    ASSERT_TRUE(RunUntil([&] { return login.done; }));
    EXPECT_EQ(login.error.code, account::kErrService);
}

TEST_F(AccountSdkTest, AKeptLoginTheServiceNoLongerKnowsIsDropped) {
    // Well formed and not expired, so it passes as a kept login, but it differs from kToken and
    // the profile handler will answer 401.
    AccessToken stale{std::string(64, 'e'), "gone", 4102444800};
    engine::FileIO::CreateDirectory(dir / "data/account");
    ASSERT_TRUE(engine::FileIO::WriteAllText(tokenFile(), stale.ToJson()));
    Init();
    TokenResult kept;
    AccountSdk::Get().GetAccessToken(Into(kept));
    ASSERT_TRUE(RunUntil([&] { return kept.done; }));
    // The kept token is still handed out here; only the refused profile request below shows that
    // it is no longer valid.
    ASSERT_TRUE(kept.token);
    bool done = false;
    std::optional<Profile> profile;
    AccountSdk::Get().FetchProfile([&](std::optional<Profile> p, Error) {
        done = true;
        profile = std::move(p);
    });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_FALSE(profile);
    EXPECT_FALSE(std::filesystem::exists(tokenFile())) << "the next start logs in afresh";
}

TEST_F(AccountSdkTest, DamagedOrExpiredKeptLoginsCountAsNone) {
    // Broken JSON, a well-formed token whose expiry has passed, and 20000 characters that are no
    // JSON at all. All three must give the same error as having no file.
    const std::vector<std::string> files = {
        "{not json",
        AccessToken{kToken, "p", 1}.ToJson(), // expired long ago
        std::string(20000, 'x'),
    };
    for (const std::string& text : files) {
        engine::FileIO::CreateDirectory(dir / "data/account");
        ASSERT_TRUE(engine::FileIO::WriteAllText(tokenFile(), text));
        Init();
        TokenResult kept;
        AccountSdk::Get().GetAccessToken(Into(kept));
        ASSERT_TRUE(RunUntil([&] { return kept.done; }));
        EXPECT_FALSE(kept.token);
        EXPECT_EQ(kept.error.code, account::kErrNoKeptLogin);
    }
}

TEST_F(AccountSdkTest, UnusableClientKeysNeverReachTheServiceOrTheDisk) {
    // An empty key, two that contain a slash, and one of 129 characters. The key becomes part of a
    // file name, so a slash would change the folder.
    const std::vector<std::string> keys = {"", "../escape", std::string(129, 'k'), "a/b"};
    for (const std::string& key : keys) {
        Init(key);
        TokenResult login;
        AccountSdk::Get().Login(Into(login));
        // No tap is needed: the login must fail by itself, before a screen is shown.
        ASSERT_TRUE(RunUntil([&] { return login.done; }));
        EXPECT_EQ(login.error.code, account::kErrNotInitialized);
        EXPECT_FALSE(LoginScreenShown());
    }
    EXPECT_EQ(guestCalls.load(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.token"));
}
} // namespace
