/*
 * Covers the transform arithmetic, the object tree and the stamps by which a cache learns that a
 * pose changed. World values are derived from local ones through the chain of parents and cached,
 * so several tests read a world value, move a parent and read again. The tree tests check lookup
 * by path, tag and component, the refusal of cycles and sibling order. The stamp tests take
 * Transform::poseClock() before a change and pass it to PoseUnchangedSince afterwards. Tests that
 * create objects build a Headless first.
 */
#include <cmath>
#include <functional>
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
        // Different angle triples can name one rotation, so the rotations are compared, not the
        // angles. q and -q turn alike, hence the absolute value: a dot product of 1 or -1 means
        // agreement.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f) << c.euler.x << "," << c.euler.y << "," << c.euler.z;
    }
    // Here the numbers themselves must come back: {180, 0, 210} is the same rotation, but would no
    // longer read as a mirrored object tilted by 30.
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
    // Scale first, then rotate, then move: (1,0) becomes (2,0), turned by 90 degrees (0,2), and
    // shifted by the parent's 10 gives (10,2).
    ExpectNear(child->transform().position(), {10, 2, 0});
    ExpectNear(child->transform().lossyScale(), {2, 2, 1});
    EXPECT_NEAR(child->transform().eulerAngles().z, 90, 1e-3);

    parent->transform().setLocalPosition({0, 0, 0}); // cached child values must refresh
    ExpectNear(child->transform().position(), {0, 2, 0});

    child->transform().setPosition({5, 5, 0});
    ExpectNear(child->transform().position(), {5, 5, 0});
    // This is the inverse of the parent at work: (5,5) turned back by 90 degrees is (5,-5), and
    // halved (2.5,-2.5).
    ExpectNear(child->transform().localPosition(), {2.5f, -2.5f, 0});
    parent->transform().setLocalPosition({4, 0, 0}); // and so must the parent's inverse
    child->transform().setPosition({5, 5, 0});
    // (5,5) less the parent's (4,0) is (1,5), turned back (5,-1), halved (2.5,-0.5). An inverse
    // cached before the move would give -2.5 for y.
    ExpectNear(child->transform().localPosition(), {2.5f, -0.5f, 0});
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

    // With false the local (-2,-3) is kept and, with no parent left, becomes the world position,
    // so the object jumps away from (1,1).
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
    // Find starts below the object and leaves out its own name; FindByPath starts with the name of
    // a root, with or without a leading slash.
    EXPECT_EQ(canvas->Find("ui/btn"), btn.Get());
    EXPECT_EQ(canvas->Find("ui/none"), nullptr);
    EXPECT_EQ(canvas->Find(""), nullptr);
    EXPECT_EQ(GameObject::FindByPath("Canvas/ui"), ui.Get());
    EXPECT_EQ(GameObject::FindByPath("/Canvas/ui/btn"), btn.Get());
    EXPECT_EQ(GameObject::FindWithTag("Player"), btn.Get());
    EXPECT_TRUE(canvas->GetComponentInChildren<Recorder>());
    EXPECT_TRUE(canvas->GetComponentInChildren<Behaviour>()) << "subclasses match";
    EXPECT_TRUE(btn->GetComponentInParent<Transform>());

    // btn is not touched itself; it counts as inactive through its parent. The tag search skips
    // it, and the component search does so unless told to include inactive objects.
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
    // The refused move has to leave both links as they were, since a loop would make a walk up the
    // parents endless.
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

// Caches that poll (the physics sync) trust the pose stamps: every way of moving an object, or
// anything above it, must show; what leaves everything where it was may not.
TEST(Transform, PoseStampsShowEveryMoveOfTheObjectOrAbove) {
    Headless h;
    auto root = GameObject::Create("root");
    auto mid = GameObject::Create("mid", &root->transform());
    auto leaf = GameObject::Create("leaf", &mid->transform());
    auto aside = GameObject::Create("aside", &root->transform());
    auto other = GameObject::Create("other");
    other->transform().setLocalPosition({5, 0, 0});

    struct Case {
        const char* what;
        std::function<void()> change;
        // Expected verdicts for leaf and mid. A new parent counts as a move even when the world
        // pose is kept, and so does handing root to DontDestroyOnLoad.
        bool leafMoves, midMoves;
    } cases[] = {
        {"leaf position",
         [&] {
             leaf->transform().setLocalPosition({1, 2, 0});
         },
         true, false},
        {"leaf rotation",
         [&] {
             leaf->transform().setLocalEulerAngles({0, 0, 30});
         },
         true, false},
        {"leaf mirrored",
         [&] {
             leaf->transform().setLocalEulerAngles({0, 180, 30});
         },
         true, false},
        {"leaf scale",
         [&] {
             leaf->transform().setLocalScale({2, 1, 1});
         },
         true, false},
        {"leaf world position",
         [&] {
             leaf->transform().setPosition({7, 7, 0});
         },
         true, false},
        {"leaf world rotation",
         [&] {
             leaf->transform().setRotation(QuatFromEuler({0, 0, 45}));
         },
         true, false},
        {"mid position",
         [&] {
             mid->transform().setLocalPosition({0, 3, 0});
         },
         true, true},
        {"root rotation",
         [&] {
             root->transform().setLocalEulerAngles({0, 0, 90});
         },
         true, true},
        {"root scale",
         [&] {
             root->transform().setLocalScale({3, 3, 1});
         },
         true, true},
        {"mid moved twice, world read in between",
         [&] {
             mid->transform().setLocalPosition({0, 4, 0});
             (void)leaf->transform().position();
             // The read refreshed leaf's cached values, so this second move has to mark them
             // again.
             mid->transform().setLocalPosition({0, 5, 0});
         },
         true, true},
        {"leaf to another parent, world kept",
         [&] { leaf->transform().SetParent(&other->transform(), true); }, true, false},
        {"leaf back, local kept", [&] { leaf->transform().SetParent(&mid->transform(), false); }, true,
         false},
        {"mid to the root of the scene", [&] { mid->transform().SetParent(nullptr, true); }, true, true},
        {"mid back under root", [&] { mid->transform().SetParent(&root->transform(), false); }, true, true},
        {"root kept across scenes", [&] { DontDestroyOnLoad(root.Get()); }, true, true},
        {"leaf read from fields",
         [&] {
             // Reading fields changes the position without a setter call from the test, and has to
             // be stamped all the same.
             nlohmann::json data = {{"position", {4, 4, 0}}};
             SerializeContext ctx("test");
             FieldVisitor v(FieldVisitor::Mode::Read, data, ctx, "leaf");
             leaf->transform().Reflect(v);
         },
         true, false},
        {"a sibling moves",
         [&] {
             aside->transform().setLocalPosition({9, 9, 0});
         },
         false, false},
        {"a child of leaf moves",
         [&] {
             auto below = GameObject::Create("below", &leaf->transform());
             below->transform().setLocalPosition({1, 0, 0});
         },
         false, false},
    };
    // The cases share one tree and run in order: leaf can go back to mid only after it has left. A
    // change that counts as a move must also write a value not yet held, since writing the held
    // value is no move.
    for (auto& c : cases) {
        (void)leaf->transform().position(); // every world value cached
        const uint64_t before = Transform::poseClock();
        c.change();
        EXPECT_EQ(!leaf->transform().PoseUnchangedSince(before), c.leafMoves) << c.what;
        EXPECT_EQ(!mid->transform().PoseUnchangedSince(before), c.midMoves) << c.what;
    }

    // With world values left stale, a move above does not reach every stamp below: the walk
    // up must find it.
    mid->transform().setLocalPosition({0, 1, 0});
    const uint64_t stale = Transform::poseClock();
    // mid is under root again by now, and its move just above left leaf's world values unread.
    // Only z differs here, which is a move too.
    root->transform().setLocalPosition({0, 0, 1});
    EXPECT_FALSE(leaf->transform().PoseUnchangedSince(stale));
}

TEST(Transform, WritingTheHeldValueChangesNothing) {
    Headless h;
    auto parent = GameObject::Create("p");
    parent->transform().setLocalEulerAngles({0, 0, 33});
    auto child = GameObject::Create("c", &parent->transform());
    child->transform().setLocalPosition({1, 2, 3});
    child->transform().setLocalEulerAngles({0, 180, 10});
    child->transform().setLocalScale({2, 0.5f, 1});
    const Mat4 world = child->transform().localToWorldMatrix();
    const uint64_t before = Transform::poseClock();

    Transform& t = child->transform();
    t.setLocalPosition(Vec3(t.localPosition()));
    // The quaternion is written back rather than Euler angles, because a conversion there and back
    // can alter the last bits.
    t.setLocalRotation(Quat(t.localRotation()));
    t.setLocalScale(Vec3(t.localScale()));
    parent->transform().setLocalRotation(Quat(parent->transform().localRotation()));
    EXPECT_TRUE(t.PoseUnchangedSince(before));
    EXPECT_EQ(Transform::poseClock(), before);
    EXPECT_EQ(t.localToWorldMatrix(), world);

    // Values equal as numbers but not bit for bit are written (and counted) as moves.
    t.setLocalPosition({0.0f, 2, 3});
    const uint64_t zero = Transform::poseClock();
    // 0.0 and -0.0 compare equal, so a setter testing with == would drop this write and lose the
    // sign.
    t.setLocalPosition({-0.0f, 2, 3});
    EXPECT_FALSE(t.PoseUnchangedSince(zero));
    EXPECT_TRUE(std::signbit(t.localPosition().x));
}
