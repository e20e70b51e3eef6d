/*
 * Runs GameLogin through whole logins against the fixture's account server. The settings go in
 * through the static UserCfgDataGetter::Getter, StartLogin is called, and frames run until its
 * callback has reported a code. The codes, TokenJson and ProfileJson are then compared with what
 * the server replied. SetUp installs the settings after the base fixture is up, because they need
 * the server's address, and TearDown clears them again.
 */
#include <vector>

#include "src/net/GameLogin.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "tests/account/AccountFixture.h"

namespace {
struct GameLoginTest : AccountFixture {
    void SetUp() override {
        AccountFixture::SetUp();
        auto cfg = std::make_shared<UserCfgDataGetter>();
        cfg->data.szClientKey = "ballpuzzle";
        cfg->data.isLogin = true;
        cfg->data.szLocalIPAddr = server.url("");
        UserCfgDataGetter::Getter = cfg;
        GameLogin::SetAccountServiceUrl("");
    }
    void TearDown() override {
        UserCfgDataGetter::Getter = nullptr;
        AccountFixture::TearDown();
    }

    // Starts a login; the codes it reports are appended to `codes`.
    void Start(std::vector<int>& codes) {
        // The callback holds a reference to the vector, so the vector must outlive any answer
        // still to come.
        GameLogin::Instance()->StartLogin([&codes](int code) { codes.push_back(code); });
    }
};

TEST_F(GameLoginTest, LoginSwitchedOffAnswersZeroAtOnceWithNothingToSend) {
    UserCfgDataGetter::Getter->data.isLogin = false;
    std::vector<int> codes;
    Start(codes);
    EXPECT_EQ(codes, std::vector<int>{0}) << "no frame needed";
    EXPECT_EQ(GameLogin::Instance()->TokenJson(), "");
    EXPECT_EQ(GameLogin::Instance()->ProfileJson(), "");
    // Extra frames give a late screen or request time to turn up before both are checked as
    // absent.
    Frames(5);
    EXPECT_FALSE(LoginScreenShown());
    EXPECT_EQ(guestCalls.load() + profileCalls.load(), 0);
}

TEST_F(GameLoginTest, CancelThenRetryStartsOneNewLoginFromTheKeptLoginCheck) {
    std::vector<int> codes;
    Start(codes);
    ASSERT_TRUE(RunUntil([] { return LoginScreenShown(); }));
    TapCancel();
    ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{80002});

    Start(codes);
    ASSERT_TRUE(RunUntil([] { return LoginScreenShown(); }));
    int screens = 0;
    // A screen left over from the cancelled login would make this count 2.
    for (auto* scene : runtime->app().loadedScenes())
        for (auto& root : scene->roots())
            if (root->name() == account::LoginScreen::kObjectName) ++screens;
    EXPECT_EQ(screens, 1);
    TapGuest();
    ASSERT_TRUE(RunUntil([&] { return codes.size() == 2; }));
    // The vector is not cleared between the two starts, so the cancel's 80002 stays in front and
    // the retry appends its 0.
    EXPECT_EQ(codes, (std::vector<int>{80002, 0}));
    EXPECT_EQ(guestCalls.load(), 1);
    EXPECT_EQ(GameLogin::Instance()->TokenJson(), guestReply);
    EXPECT_EQ(GameLogin::Instance()->ProfileJson(), profileReply);
    EXPECT_TRUE(LogMentions("当前未登录"));
}

TEST_F(GameLoginTest, AKeptLoginNeedsNoScreen) {
    std::vector<int> codes;
    Start(codes);
    ASSERT_TRUE(RunUntil([] { return LoginScreenShown(); }));
    TapGuest();
    ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));

    // Without this the wait below would end at once on the first login's 0.
    codes.clear();
    Start(codes);
    bool screen = false;
    ASSERT_TRUE(RunUntil([&] {
        // The flag stays set once raised, so a screen that came and went before the answer still
        // counts.
        screen = screen || LoginScreenShown();
        return !codes.empty();
    }));
    EXPECT_EQ(codes, std::vector<int>{0});
    EXPECT_FALSE(screen);
    EXPECT_EQ(guestCalls.load(), 1);
    EXPECT_EQ(GameLogin::Instance()->TokenJson(), guestReply);
}

TEST_F(GameLoginTest, NoProfileGivesMinusOneWithTheTokenHeld) {
    // Only the profile request fails here; the guest login before it still succeeds, which is why
    // the token is held.
    profileStatus = 500;
    std::vector<int> codes;
    Start(codes);
    ASSERT_TRUE(RunUntil([] { return LoginScreenShown(); }));
    TapGuest();
    ASSERT_TRUE(RunUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{-1});
    EXPECT_EQ(GameLogin::Instance()->TokenJson(), guestReply);
    EXPECT_EQ(GameLogin::Instance()->ProfileJson(), "");
}
} // namespace
