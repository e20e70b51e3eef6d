/*
 * Checks how a whole number becomes a row of digit images cut from one strip texture: which cell
 * an image shows, where it stands and how big it is. NumWorld builds a canvas and a number
 * component by hand, a test calls ShowNum, and Shown turns the active images back into (cell, x)
 * pairs for comparison. Images run from the right-most digit leftwards, with a drawn minus sign
 * last. The template test skips NumWorld and gets its component from JSON, so it registers the
 * component types itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIComponents.h"
#include "src/objects/RegisterObjectComponents.h"
#include "src/objects/ShowImgNum.h"

namespace {

// A strip of `cells` cells of 10 × 20 pixels on a UI object 40 high: digits show 20 × 40.
struct NumWorld {
    explicit NumWorld(int cells, enAlignType align, float movePos = 0) {
        engine::RegisterUIComponents();
        canvas = engine::RectTransform::CreateUIObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        auto go = engine::RectTransform::CreateUIObject("score", &canvas->transform());
        // The height sets the scale: 40 over a 20 pixel cell is 2, so a 10 pixel wide cell becomes
        // 20 wide. The width of 300 enters no expected value.
        static_cast<engine::RectTransform&>(go->transform()).setSizeDelta({300, 40});
        num = go->AddComponent<ShowImgNum>();
        // The offset is added to the width so that the cells after it keep 10 pixels each: 11
        // cells with an offset of 5 need 115 pixels.
        num->_txture = engine::Texture::CreateSolid(10 * cells + static_cast<int>(movePos), 20,
                                                    engine::Color::White(), "strip");
        num->_nNumSizeCount = cells;
        num->_AlignType = align;
        num->_fMovePos = movePos;
    }
    // (cell, x) of every digit image shown, by position from the right.
    std::vector<std::pair<int, float>> Shown() const {
        std::vector<std::pair<int, float>> out;
        for (auto& img : num->images()) {
            // Surplus images stay in the list switched off, so the active flag decides what counts
            // as shown.
            if (!img || !img->gameObject()->activeSelf()) continue;
            const float x = img->sprite()->rect().x;
            // Undoes the cut: with an offset of 5, a rect starting at x 25 is cell (25 - 5) / 10 =
            // 2.
            out.push_back({static_cast<int>((x - num->_fMovePos) / 10),
                           img->gameObject()->transform().localPosition().x});
        }
        return out;
    }
    // Declared first, so it is constructed before the two references and destroyed after them.
    engine::Application app;
    engine::Ref<engine::GameObject> canvas;
    engine::Ref<ShowImgNum> num;
};

using Shown = std::vector<std::pair<int, float>>;

TEST(ShowImgNum, PlacesDigitsByAlignment) {
    struct Case {
        int cells;
        enAlignType align;
        int64_t value;
        Shown expect; // (cell, x) from the right-most digit; the step is 20
    } cases[] = {
        {11, EAT_Center, 0, {{0, 0}}},
        {11, EAT_Right, 120, {{0, 0}, {2, -20}, {1, -40}}},
        {11, EAT_Center, 120, {{0, 20}, {2, 0}, {1, -20}}},
        {11, EAT_Left, 120, {{0, 40}, {2, 20}, {1, 0}}},
        {11, EAT_Left, -5, {{5, 20}, {10, 0}}},
        {10, EAT_Left, -5, {{5, 20}}}, // no sign cell, but its place is kept
        {11, EAT_Center, -42, {{2, 20}, {4, 0}, {10, -20}}},
        {11, static_cast<enAlignType>(7), 35, {{5, 0}, {3, 0}}},
    };
    // With n places and a step of 20, the right-most digit stands at 0 for right, (n - 1) × 10 for
    // centre and (n - 1) × 20 for left, the others following at -20 apiece. For 120 that is 0, 20
    // and 40. A minus takes a place too, and an alignment outside the enum leaves the digits
    // stacked at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " align " + std::to_string(c.align) + ", " +
                     std::to_string(c.cells) + " cells");
        NumWorld w(c.cells, c.align);
        w.num->ShowNum(c.value);
        EXPECT_EQ(w.Shown(), c.expect);
        EXPECT_FLOAT_EQ(w.num->numHeight(), 40);
        EXPECT_FLOAT_EQ(w.num->numWidth(), 20);
        for (auto& img : w.num->images()) {
            EXPECT_EQ(img->gameObject()->name(), "MyImgNumber");
            EXPECT_EQ(static_cast<engine::RectTransform&>(img->gameObject()->transform()).sizeDelta(),
                      engine::Vec2(20, 40));
            EXPECT_FLOAT_EQ(img->gameObject()->transform().localPosition().z, 1);
        }
    }
}

TEST(ShowImgNum, ReusesImagesAndHidesTheSurplus) {
    NumWorld w(11, EAT_Right, 5);
    w.num->_fPosScale = 0.5f;
    w.num->ShowNum(120);
    ASSERT_EQ(w.num->images().size(), 3u);
    EXPECT_FLOAT_EQ(w.num->images()[1]->sprite()->rect().x, 5 + 2 * 10) << "cells start at the offset";
    EXPECT_FLOAT_EQ(w.num->images()[2]->gameObject()->transform().localPosition().x, -20) << "step 20 × 0.5";
    engine::Ref<engine::Image> first = w.num->images()[0];
    // One digit needs one image; the other two must be hidden, or the old 2 and 1 would still show
    // beside the 7.
    w.num->ShowNum(7);
    EXPECT_EQ(w.num->images().size(), 3u);
    EXPECT_EQ(w.num->images()[0], first) << "the digit images are kept";
    EXPECT_EQ(w.Shown(), (Shown{{7, 0}}));
}

TEST(ShowImgNum, ExtremesAndMissingStrip) {
    NumWorld w(11, EAT_Right);
    // The magnitude is one more than INT64_MAX, so it cannot be had by negating the value as an
    // int64_t.
    w.num->ShowNum(INT64_MIN);
    const std::string digits = "9223372036854775808";
    Shown expect;
    for (size_t i = 0; i < digits.size(); ++i)
        expect.push_back({digits[digits.size() - 1 - i] - '0', -20.0f * static_cast<float>(i)});
    // The sign follows the 19 digits, at -20 × 19 = -380.
    expect.push_back({10, -20.0f * static_cast<float>(digits.size())});
    EXPECT_EQ(w.Shown(), expect);

    std::vector<std::string> errors;
    // The sink writes into a local vector by reference, so the previous one has to be back in
    // place before the test returns.
    auto previous = engine::Log::SetSink([&](engine::LogLevel level, const std::string& m) {
        if (level == engine::LogLevel::Error) errors.push_back(m);
    });
    auto other = engine::RectTransform::CreateUIObject("bare", &w.canvas->transform());
    static_cast<engine::RectTransform&>(other->transform()).setSizeDelta({100, 40});
    auto bare = other->AddComponent<ShowImgNum>();
    bare->ShowNum(12);
    EXPECT_TRUE(bare->images().empty());
    EXPECT_FALSE(errors.empty()) << "a missing strip is reported";
    engine::Log::SetSink(previous);
}

TEST(ShowImgNum, ReadsItsSettingsFromTemplates) {
    engine::Application app;
    engine::RegisterUIComponents();
    RegisterObjectComponents();
    auto tpl = engine::Template::Parse(R"({"name":"score","rect":{"sizeDelta":[100,40]},
        "components":[{"type":"ShowImgNum","_fPosScale":0.8,"_fMovePos":3,"_nNumSizeCount":11,"_AlignType":2}]})",
                                       "score");
    ASSERT_TRUE(tpl);
    auto go = engine::Instantiate(*tpl, nullptr);
    ASSERT_TRUE(go);
    auto num = go->GetComponent<ShowImgNum>();
    ASSERT_TRUE(num);
    EXPECT_FLOAT_EQ(num->_fPosScale, 0.8f);
    EXPECT_FLOAT_EQ(num->_fMovePos, 3);
    EXPECT_EQ(num->_nNumSizeCount, 11);
    // The template gives the alignment as the plain number 2.
    EXPECT_EQ(num->_AlignType, EAT_Right);
}

} // namespace
