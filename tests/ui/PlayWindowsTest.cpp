// The play scene's windows with their real templates: the in-game buttons, and the success
// window's stars and progress animations.
#include <cmath>
#include <iostream>
#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "src/level_records/ChapterCfg.h"
#include "src/objects/Bonus.h"
#include "src/progress/GameData.h"
#include "src/sound/SoundManager.h"
#include "src/ui/UIBtns.h"
#include "src/ui/UISucess.h"
#include "tests/ui/UIWorld.h"

namespace uitest {
namespace {

// Adverts whose load answers a fixed code and whose show answers a fixed sequence (a rewarded
// video answers twice when closed without its reward).
class FixedAds : public WindowServices {
public:
    FixedAds(int load, std::vector<int> show) : load_(load), show_(std::move(show)) {}
    void LoadAd(int nId, std::function<void(int)> onFinish) override {
        ids.push_back(nId);
        onFinish(load_);
    }
    void ShowAd(int nId, std::function<void(int)> onFinish) override {
        ids.push_back(nId);
        for (int code : show_)
            onFinish(code);
    }
    void IsShowAd(std::function<void()> onFinish) override { onFinish(); }
    void OpenAttainment() override {}
    std::vector<int> ids;

private:
    int load_;
    std::vector<int> show_;
};

TEST_F(UIWorld, SkipOnlyAfterACompletedRewardedAdvert) {
    auto mgr = MakeWindows();
    auto btns = mgr->GetUIWindow<UIBtns>();
    ASSERT_TRUE(btns);
    struct Case {
        int load;
        std::vector<int> show;
        int skips;
        std::vector<int> asked;
    } cases[] = {{-1, {0}, 0, {1}},   {0, {-2}, 0, {1, 1}},   {0, {3}, 0, {1, 1}},
                 {0, {0}, 1, {1, 1}}, {0, {1, 0}, 0, {1, 1}}, {0, {2, 0}, 0, {1, 1}}};
    for (const auto& c : cases) {
        auto ads = std::make_shared<FixedAds>(c.load, c.show);
        WindowServices::Install(ads);
        app->skip = 0;
        btns->RewardedSkip();
        EXPECT_EQ(app->skip, c.skips) << "load " << c.load << " show " << testing::PrintToString(c.show);
        EXPECT_EQ(ads->ids, c.asked) << "load " << c.load;
    }
}

TEST_F(UIWorld, SoundButtonFollowsTheMusicAndSwitchesBoth) {
    SoundManager* sm = SoundManager::Instance();
    sm->Init();
    auto mgr = MakeWindows();
    auto btns = mgr->GetUIWindow<UIBtns>();
    btns->Open(0, nullptr);
    Frames(2);
    sm->bgMute(true);
    sm->seMute(false);
    btns->ToggleSound();
    EXPECT_FALSE(sm->bgMute());
    EXPECT_FALSE(sm->seMute()) << "effects follow the music";
    sm->seMute(true);
    btns->ToggleSound();
    EXPECT_TRUE(sm->bgMute());
    EXPECT_TRUE(sm->seMute());
    btns->ToggleSound();
    EXPECT_FALSE(sm->bgMute());
    EXPECT_FALSE(sm->seMute());
}

// Ten chapters a page, eleven chapters; nine of page 1 passed (eight with 3 stars, one with 0)
// and chapter 10, the furthest open, selected.
struct SucessFixture : UIWorld {
    SucessFixture() : UIWorld(engine::RenderSystem::Mode::Headless) {
        GameData* gd = GameData::Instance();
        cfgs.clear();
        for (int id = 1; id <= 11; ++id) {
            auto cfg = std::make_shared<ChapterCfg>();
            cfg->id = id;
            cfg->fBaseScore = 3;
            cfgs.push_back(cfg);
        }
        gd->SetChList(&cfgs);
        gd->SetPageChCount(10);
        EXPECT_TRUE(gd->ParseChInfo("10:|3_|3_|3_|3_|3_|3_|3_|3_|0"));
        gd->SetSelChID(10);
        mgr = MakeWindows();
        win = mgr ? mgr->GetUIWindow<UISucess>() : engine::Ref<UISucess>();
    }
    // The chapter played with an empty board (total score = fBaseScore 3) and a coin of 2 taken:
    // 5 / 3 × 3 = 5 stars computed.
    void PlayWithCoin() {
        auto ch = app->Get<Chapter>();
        bool loaded = false;
        ch->Load(cfgs[9], [&] { loaded = true; });
        ASSERT_TRUE(FramesUntil([&] { return loaded; }));
        auto coin = engine::GameObject::Create("coin");
        auto bonus = coin->AddComponent<Bonus>();
        bonus->fScore = 2;
        bonus->SetID(1);
        ch->UseCoins(*bonus);
        int stars = 0;
        ch->DoSucess(stars);
        ASSERT_EQ(stars, 5);
    }
    float StripY(const engine::Ref<engine::RectTransform>& r) const { return r->anchoredPosition().y; }

    std::vector<std::shared_ptr<ChapterCfg>> cfgs;
    engine::Ref<UIMgr> mgr;
    engine::Ref<UISucess> win;
};

TEST_F(SucessFixture, CreatedWindowShowsTheProgressBeforeThePass) {
    ASSERT_TRUE(win);
    // Page 1, 24 of 30 stars: badge grade 3; level 2 (grade 3 of 5); bar at 9 of 10.
    EXPECT_EQ(win->_nPrevPageID, 1);
    EXPECT_EQ(win->_nPrevBadgeID, 3);
    EXPECT_EQ(win->_nPrevBallID, 2);
    EXPECT_FLOAT_EQ(StripY(win->_curHz), 250 - 100 * 2);
    EXPECT_FLOAT_EQ(StripY(win->_tsBallPos), 160 - 80 * 2);
    EXPECT_NEAR(win->_prog->fillAmount(), 0.9f, 1e-6);
    EXPECT_NEAR(win->_ballBk->anchoredPosition().x, 0.9f * 250 - 75, 1e-4);
    EXPECT_EQ(win->_curHz->gameObject()->children().size(), 5u);
    EXPECT_EQ(win->_tsBallPos->gameObject()->children().size(), 4u);
    EXPECT_FLOAT_EQ(win->_curHz->sizeDelta().y, 500);
    EXPECT_TRUE(win->_btnHome->interactable());
    win->setProg(0);
    EXPECT_FLOAT_EQ(win->_ballBk->anchoredPosition().x, -75);
    win->setProg(1);
    EXPECT_FLOAT_EQ(win->_ballBk->anchoredPosition().x, 175);
}

// The page's last chapter passed with 5 computed stars: 3 are recorded and shown, 80 ms apart
// after the fade; then the cup flies (0.15 s fade-in, 1.2 s flight, the bar drains), the badge
// strip slides to page 2's grade (0.5 s), the ball strip to the new level (0.5 s), and only then
// is home enabled again.
TEST_F(SucessFixture, PageCompletingPassPlaysCupBadgeAndBallInOrder) {
    ASSERT_TRUE(win);
    PlayWithCoin();
    win->Open(0.5f, nullptr);
    EXPECT_EQ(win->_nXinCount, 3);
    ASSERT_TRUE(FramesUntil([&] { return win->Alpha() >= 1.0f; }, 40));

    struct Sample {
        int frame;
        bool star[3];
        int page, badge, ball;
        bool home;
        float hzY, ballY, prog;
    };
    std::vector<Sample> run;
    for (int f = 1; f <= 240; ++f) {
        Frames(1);
        Sample s{
            f,
            {win->_xinlst[0]->activeSelf(), win->_xinlst[1]->activeSelf(), win->_xinlst[2]->activeSelf()},
            win->_nPrevPageID,
            win->_nPrevBadgeID,
            win->_nPrevBallID,
            win->_btnHome->interactable(),
            StripY(win->_curHz),
            StripY(win->_tsBallPos),
            win->_prog->fillAmount()};
        run.push_back(s);
    }
    auto first = [&](const std::function<bool(const Sample&)>& p) {
        for (const auto& s : run)
            if (p(s)) return s.frame;
        return -1;
    };
    // Stars: the frame after the fade counts as 1; 80 ms steps are 4.8 frames.
    EXPECT_EQ(first([](const Sample& s) { return s.star[0]; }), 5);
    EXPECT_EQ(first([](const Sample& s) { return s.star[1]; }), 10);
    EXPECT_EQ(first([](const Sample& s) { return s.star[2]; }), 15);
    const int homeOff = first([](const Sample& s) { return !s.home; });
    EXPECT_EQ(homeOff, 15) << "the progress starts with the last star";
    const int cupDone = first([](const Sample& s) { return s.page == 2; });
    const int badgeDone = first([](const Sample& s) { return s.badge == 1; });
    const int ballDone = first([](const Sample& s) { return s.ball == 1; });
    const int homeOn = first([&](const Sample& s) { return s.frame > homeOff && s.home; });
    // Cup: 0.15 s fade (9 frames) then 1.2 s (72 frames) on the delayed events.
    EXPECT_GE(cupDone, homeOff + 9 + 72);
    EXPECT_LE(cupDone, homeOff + 9 + 72 + 3);
    EXPECT_GE(badgeDone, cupDone + 29);
    EXPECT_LE(badgeDone, cupDone + 31);
    EXPECT_GE(ballDone, badgeDone + 29);
    EXPECT_LE(ballDone, badgeDone + 31);
    EXPECT_EQ(homeOn, ballDone);
    for (const auto& s : run) {
        if (s.frame < cupDone) {
            EXPECT_FLOAT_EQ(s.hzY, 50) << "badge waits for the cup, frame " << s.frame;
        }
        if (s.frame < badgeDone) {
            EXPECT_FLOAT_EQ(s.ballY, 0) << "ball waits for the badge, frame " << s.frame;
        }
    }
    // The bar drains during the flight and ends at page 2's start.
    const Sample& mid = run[static_cast<size_t>(homeOff + 9 + 36)];
    EXPECT_GT(mid.prog, 0.05f);
    EXPECT_LT(mid.prog, 0.9f);
    EXPECT_FLOAT_EQ(run.back().hzY, 250);
    EXPECT_FLOAT_EQ(run.back().ballY, 160 - 80);
    EXPECT_FLOAT_EQ(run.back().prog, 0);
    EXPECT_EQ(GameData::Instance()->CurChID(), 11) << "the passed furthest chapter opens the next";
    EXPECT_TRUE(errors.empty()) << Errors();
    const fs::path shots = fs::path(BP_BUILD_DIR) / "screenshots" / "ui";
    fs::create_directories(shots);
    EXPECT_TRUE(runtime->render().SaveScreenshot((shots / "success_page_done.png").string()));
    std::cout << "screenshot: " << (shots / "success_page_done.png") << "\n";
}

// Replaying a passed chapter of the page with the same 3 stars: only the stars change.
TEST_F(SucessFixture, ReplayWithTheSameResultChangesOnlyTheStars) {
    ASSERT_TRUE(win);
    GameData::Instance()->SetSelChID(3);
    auto ch = app->Get<Chapter>();
    bool loaded = false;
    ch->Load(cfgs[2], [&] { loaded = true; });
    ASSERT_TRUE(FramesUntil([&] { return loaded; }));
    win->Open(0.5f, nullptr);
    EXPECT_EQ(win->_nXinCount, 3) << "a board without coins earns 3";
    ASSERT_TRUE(FramesUntil([&] { return win->Alpha() >= 1.0f; }, 40));
    const float hz = StripY(win->_curHz), ball = StripY(win->_tsBallPos);
    Frames(20);
    EXPECT_TRUE(win->_xinlst[2]->activeSelf());
    EXPECT_EQ(win->_nPrevPageID, 1);
    EXPECT_EQ(win->_nPrevBadgeID, 3);
    EXPECT_FLOAT_EQ(StripY(win->_curHz), hz);
    EXPECT_FLOAT_EQ(StripY(win->_tsBallPos), ball);
    EXPECT_TRUE(win->_btnHome->interactable());
    EXPECT_EQ(GameData::Instance()->CurChID(), 10) << "a replay opens nothing new";
    win->Close(0, nullptr);
    for (auto& star : win->_xinlst)
        EXPECT_FALSE(star->activeSelf()) << "hidden with the window";
}

} // namespace
} // namespace uitest
