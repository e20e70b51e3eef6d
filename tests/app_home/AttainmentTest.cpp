#include <gtest/gtest.h>

#include "HomeHarness.h"
#include "engine/render/Sprite.h"

namespace {

using engine::GameObject;

struct AttainmentRun : HomeHarness {
    // Opens the window on the shipped home canvas; the panel once it is there.
    GameObject* Open(std::function<void()> onClose) {
        BuildHome();
        Attainment::Load(std::move(onClose));
        FramesUntil([&] { return canvas->Find("attainment") != nullptr; });
        Frames(40); // cards, pictures and the glide to the current page
        return canvas->Find("attainment");
    }
    std::string TextAt(GameObject* panel, const std::string& path) {
        GameObject* go = panel->Find(path);
        return go ? go->GetComponent<engine::Text>()->text() : "<none>";
    }
};

TEST_F(AttainmentRun, SummaryCardsAndClose) {
    // Page 0 holds 17 of 30 stars (grade 2), page 1 6 of 30 (grade 1); the current page is 1.
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, {3, 2, 0, 1, 3, 3, 2, 1, 0, 2, 1, 3, 2})));
    int closed = 0;
    GameObject* panel = Open([&] { ++closed; });
    ASSERT_TRUE(panel);
    std::vector<int> counts;
    const int level = gd->GetAttainment(counts);
    ASSERT_EQ(counts, (std::vector<int>{1, 1, 0, 0, 0}));
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(TextAt(panel, "Text/Text" + std::to_string(k + 1)), std::to_string(counts[k]))
            << "grade " << k + 1;
    auto pedestal = panel->Find("imgQiu")->GetComponent<engine::Image>();
    ASSERT_TRUE(pedestal->sprite());
    bool same = false;
    loader->loadImage("imgres/dizuo/di" + std::to_string(level),
                      [&](std::shared_ptr<engine::Texture> t) { same = t == pedestal->sprite()->texture(); });
    FramesUntil([&] { return same; }, 5);
    EXPECT_TRUE(same) << "the pedestal of level " << level;

    auto* att = panel->GetComponent<Attainment>().Get();
    ASSERT_EQ(static_cast<int>(att->_cardList.size()), ShippedPages());
    EXPECT_EQ(att->_scorePage->currentPageIndex, 1) << "opens on the current page";
    EXPECT_EQ(TextAt(panel, "Cards/Content/cardPage/card/Text"), gd->GetPageName(0));
    // The centred card (page 2) at full size; its neighbour small and pulled in.
    auto& centred = att->_cardList[1]->_tsCard;
    auto& side = att->_cardList[0]->_tsCard;
    EXPECT_NEAR(centred->localScale().x, 1, 1e-3);
    EXPECT_NEAR(centred->localPosition().x, 0, 0.5);
    // It kept the look of its last step within reach: nearly the smallest, pulled right.
    EXPECT_LT(side->localScale().x, 0.65f);
    EXPECT_GT(side->localPosition().x, 60);
    GameObject* hz = att->_cardList[1]->gameObject()->Find("card/imgHz");
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform&>(hz->transform()).rect().height, 125);
    Screenshot("attainment");

    panel->Find("btnclose")->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(closed, 1);
    Frames(1);
    EXPECT_FALSE(canvas->Find("attainment"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(AttainmentRun, WithoutChaptersOnlyTheCloseButtonWorks) {
    std::vector<std::shared_ptr<ChapterCfg>> none;
    gd->SetChList(&none);
    int closed = 0;
    GameObject* panel = Open([&] { ++closed; });
    ASSERT_TRUE(panel);
    EXPECT_TRUE(Logged("cfgList is null"));
    EXPECT_TRUE(panel->Find("Cards/Content")->children().empty());
    panel->Find("btnclose")->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(closed, 1);
}

} // namespace
