#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace engine;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(Transform, EulerRoundTripsInZXYOrder) {
    struct Case {
        Vec3 euler;
    } cases[] = {{{0, 0, 0}}, {{0, 0, 90}}, {{0, 0, 270}}, {{0, 180, 30}}, {{30, 40, 50}}, {{10, 350, 200}}};
    for (auto& c : cases) {
        Vec3 back = EulerFromQuat(QuatFromEuler(c.euler));
        Quat a = QuatFromEuler(c.euler), b = QuatFromEuler(back);
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    }
    ExpectNear(EulerFromQuat(QuatFromEuler({0, 180, 30})), {0, 180, 30});
}

TEST(Transform, MirroredByYRotationFlipsX) {
    Headless h;
    auto go = GameObject::Create("m");
    go->transform().setLocalEulerAngles({0, 180, 0});
    ExpectNear(go->transform().TransformPoint({1, 2, 0}), {-1, 2, 0});
}

TEST(Transform, WorldValuesFollowParents) {
    Headless h;
    auto parent = GameObject::Create("p");
    parent->transform().setLocalPosition({10, 0, 0});
    parent->transform().setLocalEulerAngles({0, 0, 90});
    parent->transform().setLocalScale({2, 2, 1});
    auto child = GameObject::Create("c", &parent->transform());
    child->transform().setLocalPosition({1, 0, 0});
    ExpectNear(child->transform().position(), {10, 2, 0});
    ExpectNear(child->transform().lossyScale(), {2, 2, 1});
    EXPECT_NEAR(child->transform().eulerAngles().z, 90, 1e-3);

    parent->transform().setLocalPosition({0, 0, 0}); // cached child values must refresh
    ExpectNear(child->transform().position(), {0, 2, 0});

    child->transform().setPosition({5, 5, 0});
    ExpectNear(child->transform().position(), {5, 5, 0});
    ExpectNear(child->transform().localPosition(), {2.5f, -2.5f, 0});
}

TEST(Transform, SetParentKeepsWorldOrLocal) {
    Headless h;
    auto a = GameObject::Create("a");
    a->transform().setLocalPosition({3, 4, 0});
    auto b = GameObject::Create("b");
    b->transform().setLocalPosition({1, 1, 0});

    b->transform().SetParent(&a->transform(), true);
    ExpectNear(b->transform().position(), {1, 1, 0});
    ExpectNear(b->transform().localPosition(), {-2, -3, 0});

    b->transform().SetParent(nullptr, false);
    ExpectNear(b->transform().position(), {-2, -3, 0});
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(a->transform().childCount(), 0);
}

TEST(Hierarchy, FindByPathTagAndComponents) {
    Headless h;
    auto canvas = GameObject::Create("Canvas");
    auto ui = GameObject::Create("ui", &canvas->transform());
    auto btn = GameObject::Create("btn", &ui->transform());
    btn->setTag("Player");
    btn->AddComponent<Recorder>();
    EXPECT_EQ(canvas->Find("ui/btn"), btn.Get());
    EXPECT_EQ(canvas->Find("ui/none"), nullptr);
    EXPECT_EQ(canvas->Find(""), nullptr);
    EXPECT_EQ(GameObject::FindByPath("Canvas/ui"), ui.Get());
    EXPECT_EQ(GameObject::FindByPath("/Canvas/ui/btn"), btn.Get());
    EXPECT_EQ(GameObject::FindWithTag("Player"), btn.Get());
    EXPECT_TRUE(canvas->GetComponentInChildren<Recorder>());
    EXPECT_TRUE(canvas->GetComponentInChildren<Behaviour>()) << "subclasses match";
    EXPECT_TRUE(btn->GetComponentInParent<Transform>());

    ui->SetActive(false);
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
    EXPECT_FALSE(canvas->GetComponentInChildren<Recorder>());
    EXPECT_TRUE(canvas->GetComponentInChildren<Recorder>(true));
    EXPECT_EQ(canvas->Find("ui/btn"), btn.Get()) << "paths find inactive objects";
}

TEST(Hierarchy, RefusesCycles) {
    Headless h;
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b", &a->transform());
    a->SetParent(b.Get());
    EXPECT_EQ(b->parent(), a.Get());
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_TRUE(h.Logged("own descendant"));
}

TEST(Hierarchy, SiblingOrder) {
    Headless h;
    auto p = GameObject::Create("p");
    auto a = GameObject::Create("a", &p->transform());
    auto b = GameObject::Create("b", &p->transform());
    auto c = GameObject::Create("c", &p->transform());
    c->transform().SetAsFirstSibling();
    EXPECT_EQ(p->transform().GetChild(0)->gameObject(), c.Get());
    a->transform().SetAsLastSibling();
    EXPECT_EQ(p->transform().GetChild(2)->gameObject(), a.Get());
    EXPECT_EQ(b->siblingIndex(), 1);
}
