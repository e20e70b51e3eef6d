/*
 * Runs the same physics pile twice with the same random seed and input script and demands
 * bit-identical positions and angles. A third run with different input must end differently.
 * RunPile builds a fresh Runtime for each run, and its Blower turns the scripted pointer into
 * forces on the bodies.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Runtime.h"

using namespace engine;

namespace {
// Pushes every body up while the pointer is held, harder the further right the press is, so the
// input script changes the outcome.
class Blower : public Behaviour {
public:
    BP_TYPE_NAME("Blower")
    std::vector<Ref<Rigidbody2D>> bodies;
    void FixedUpdate() override {
        if (!Input::GetMouseButton(0)) return;
        // A press at x 800 gives 800 / 54, about 14.8; x 200 gives about 3.7 and x 1000 about
        // 18.5.
        float strength = Input::mousePosition().x / 54.0f;
        for (auto& b : bodies)
            if (b) b->AddForce({0, strength});
    }
};

// The pile's positions and angles as raw bits after a scripted run.
std::vector<uint32_t> RunPile(const std::string& script) {
    Runtime runtime(RuntimeOptions{});
    runtime.input().SetScript(InputScript::Parse(script, "determinism"));
    // Seed before the first Range call below, or the starting layout would differ between runs.
    Random::InitState(42);
    GameObject::Create("Main Camera")->AddComponent<Camera>();
    auto floor = GameObject::Create("floor");
    floor->transform().setPosition({0, -8, 0});
    floor->AddComponent<BoxCollider2D>()->setSize({20, 1});
    auto blower = GameObject::Create("blower")->AddComponent<Blower>();
    for (int i = 0; i < 40; ++i) {
        auto go = GameObject::Create("p" + std::to_string(i));
        // Braces evaluate left to right, so x takes the first draw and y the second. Reordering
        // draws changes the whole pile.
        go->transform().setPosition({Random::Range(-4.0f, 4.0f), Random::Range(-2.0f, 8.0f), 0});
        go->transform().setLocalEulerAngles({0, 0, Random::Range(0.0f, 90.0f)});
        auto body = go->AddComponent<Rigidbody2D>();
        if (i % 2) go->AddComponent<CircleCollider2D>()->setRadius(0.3f);
        else go->AddComponent<BoxCollider2D>()->setSize({0.5f, 0.4f});
        blower->bodies.push_back(body);
    }
    runtime.app().Run(300);
    std::vector<uint32_t> bits;
    for (auto& b : blower->bodies) {
        Vec3 p = b->transform()->position();
        float a = b->transform()->eulerAngles().z;
        for (float f : {p.x, p.y, a}) {
            uint32_t u;
            // Bits are compared instead of floats because == treats 0 and -0 as equal and NaN as
            // unequal to itself.
            std::memcpy(&u, &f, sizeof u);
            bits.push_back(u);
        }
    }
    return bits;
}
} // namespace

TEST(Determinism, SameScriptSamePositionsToTheLastBit) {
    const std::string script = "30 press 800 900\n90 release 800 900\n150 press 200 900\n170 release 200 900\n";
    auto first = RunPile(script);
    auto second = RunPile(script);
    // 40 bodies with x, y and angle each. The size check keeps two empty results from passing as
    // equal.
    ASSERT_EQ(first.size(), 120u);
    EXPECT_EQ(first, second);
    auto other = RunPile("30 press 1000 900\n90 release 1000 900\n");
    EXPECT_NE(first, other) << "the input must matter, or this test proves nothing";
}
