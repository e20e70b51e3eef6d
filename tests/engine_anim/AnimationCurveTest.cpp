/*
 * Pins down how a curve is evaluated, edited and stored. Expected values follow from cubic
 * interpolation between keys with a tangent on either side, and the first and last values hold
 * outside the key range. Keys without tangents of their own get them from their neighbours and are
 * smoothed again when those change. Bad keys are dropped or refused with a logged error, which the
 * harness collects, whereas malformed JSON throws.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "AnimHarness.h"
#include "engine/anim/AnimationCurve.h"

using namespace engine;

namespace {
struct Case {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
};
} // namespace

TEST(AnimationCurve, ValueTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Flat at both ends, so the value is 10 * u * u * (3 - 2u). At u = 0.25 that is 10 * 0.0625 *
    // 2.5 = 1.5625.
    auto ease = AnimationCurve::EaseInOut(0, 0, 1, 10);
    // The slopes beside the middle key are -0.4 and 0.4, which average to a flat tangent. Half way
    // to it the curve gives 0.9 - 0.5 * 0.4 / 8 = 0.875, slightly below the straight line's 0.9.
    auto wind = AnimationCurve::Smooth({{0, 1}, {0.5f, 0.8f}, {1, 1}});
    // The infinite outgoing tangent turns the segment into a step: 3 holds at 0.99 and 7 applies
    // from time 1.
    auto step = AnimationCurve({Keyframe{0, 3, 0, INFINITY}, Keyframe{1, 7, 0, 0}});
    const Case cases[] = {
        {"ease start", ease, 0.0f, 0.0f},
        {"ease end", ease, 1.0f, 10.0f},
        {"ease middle", ease, 0.5f, 5.0f},
        {"ease quarter: slow start", ease, 0.25f, 1.5625f},
        {"ease before first key holds", ease, -3.0f, 0.0f},
        {"ease after last key holds", ease, 7.0f, 10.0f},
        {"ease NaN time holds the first", ease, nan, 0.0f},
        {"linear middle", AnimationCurve::Linear(0, 0, 2, 4), 0.5f, 1.0f},
        {"linear falling", AnimationCurve::Linear(0, 1, 0.3f, 0.1f), 0.15f, 0.55f},
        {"two smooth keys are a line", AnimationCurve::Smooth({{0, 2}, {0.2f, 5}}), 0.1f, 3.5f},
        {"smooth middle key", wind, 0.5f, 0.8f},
        {"smooth between keys", wind, 0.25f, 0.875f},
        {"smooth mirrored side", wind, 0.75f, 0.875f},
        {"step holds until the next key", step, 0.99f, 3.0f},
        {"step reaches the next key", step, 1.0f, 7.0f},
        {"one key is constant", AnimationCurve({Keyframe{2, 4}}), 0.0f, 4.0f},
        {"no keys is zero", AnimationCurve(), 1.0f, 0.0f},
        {"zero-length ease lands on its end value", AnimationCurve::EaseInOut(1, 0, 1, 9), 5.0f, 9.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-4f) << c.what;
}

TEST(AnimationCurve, EaseInOutIsSymmetricAndStartsFlat) {
    auto ease = AnimationCurve::EaseInOut(0.2f, 1.0f, 0.6f, 0.01f);
    for (float u = 0.0f; u <= 1.0f; u += 0.05f) {
        float a = ease.Evaluate(0.2f + 0.4f * u);
        float b = ease.Evaluate(0.6f - 0.4f * u);
        // Points equally far from both ends add up to the sum of the end values, 1.0 + 0.01.
        EXPECT_NEAR(a + b, 1.01f, 1e-4f) << "u=" << u;
    }
    // Flat at both ends: the first step moves far less than a straight line would.
    float line = (1.0f - 0.01f) * 0.01f / 0.4f;
    // A straight line would move 0.99 * 0.01 / 0.4 = 0.02475 in this step. The ease moves about
    // 0.0018, below a tenth of that.
    EXPECT_LT(1.0f - ease.Evaluate(0.21f), line * 0.1f);
    EXPECT_LT(ease.Evaluate(0.59f) - 0.01f, line * 0.1f);
}

TEST(AnimationCurve, AddedKeysStaySortedAndAutoKeysResmooth) {
    AnimHarness h;
    AnimationCurve c;
    // AddKey returns the index where the key ended up, so the later key at time 0 also gets 0 by
    // going in front.
    EXPECT_EQ(c.AddKey(1, 1), 0);
    EXPECT_EQ(c.AddKey(0, 0), 0);
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5f, 1e-5f); // two auto keys: a straight line
    EXPECT_EQ(c.AddKey(2, 0), 2);
    // The middle key became a peak with a flat tangent; the first key still aims at it.
    EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 0.0f);
    EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 1.0f);
    // The first tangent is 1 and the peak's is 0, which lifts the middle from 0.5 by 1/8 to 0.625.
    EXPECT_NEAR(c.Evaluate(0.5f), 0.625f, 1e-5f);
    EXPECT_EQ(c.AddKey(1, 5), -1) << "a second key at the same time";
    EXPECT_EQ(c.AddKey(std::nanf(""), 1), -1);
    EXPECT_TRUE(h.Logged("finite"));

    // A key with its own tangents keeps them when neighbours arrive.
    AnimationCurve fixed;
    fixed.AddKey(Keyframe{0, 0, 3, 3});
    fixed.AddKey(1, 1);
    EXPECT_FLOAT_EQ(fixed.keys()[0].outTangent, 3.0f);
    EXPECT_FLOAT_EQ(fixed.keys()[1].inTangent, 1.0f);

    // What remains is (0, 0) and (2, 0), a flat line at zero.
    c.RemoveKey(1);
    EXPECT_NEAR(c.Evaluate(1.0f), 0.0f, 1e-5f) << "the remaining keys face each other";
    c.RemoveKey(9);
    EXPECT_TRUE(h.Logged("RemoveKey"));
    EXPECT_EQ(c.length(), 2);
}

TEST(AnimationCurve, ConstructorSortsAndDropsBadKeys) {
    AnimHarness h;
    // Two of the four keys survive: the second key at time 1 and the one with a NaN value are
    // dropped, and the rest are sorted to 0 and 1.
    AnimationCurve c({Keyframe{1, 10}, Keyframe{0, 0}, Keyframe{1, 99}, Keyframe{0.5f, NAN}});
    ASSERT_EQ(c.length(), 2);
    EXPECT_EQ(c.keys()[0].time, 0.0f);
    EXPECT_EQ(c.keys()[1].value, 10.0f) << "the first of two keys at one time wins";
    EXPECT_TRUE(h.Logged("second key"));
    EXPECT_TRUE(h.Logged("non-finite"));
    EXPECT_EQ(c.startTime(), 0.0f);
    EXPECT_EQ(c.endTime(), 1.0f);
}

TEST(AnimationCurve, JsonRoundTripKeepsTangentsAndAutoKeys) {
    AnimationCurve c({Keyframe{0, 1, 0, 0}, Keyframe{0.5f, 2, 0, 0, true}, Keyframe{1, 1, -2, -2}});
    nlohmann::json j = c;
    // The two entries are time and value. The missing tangents are what marks the key as automatic
    // when it is read back.
    EXPECT_EQ(j[1].size(), 2u) << "an auto key is written without tangents";
    auto back = j.get<AnimationCurve>();
    for (float t = 0; t <= 1.0f; t += 0.1f)
        EXPECT_FLOAT_EQ(back.Evaluate(t), c.Evaluate(t));
    EXPECT_TRUE(back.keys()[1].autoTangent);

    // In turn: an object instead of a list, a key without a value, a key with only one tangent,
    // and a time that isn't a number.
    for (const char* bad : {R"({"a":1})", R"([[0]])", R"([[0,1,2]])", R"([["x",1]])"})
        EXPECT_ANY_THROW(nlohmann::json::parse(bad).get<AnimationCurve>()) << bad;
}
