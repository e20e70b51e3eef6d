/*
 * Exercises one level object at a time: reading and writing its parameter string, placement,
 * rigid-body settings, decaying pushes and colliders. Most tests put a Stone on a bare object,
 * hand it a record with SetData and call Load, which turns parameters into components; GetData
 * goes the other way and rewrites the same record from the live state. Colliders are also built
 * straight from table rows, where a flag decides whether the row or the record has the last word.
 * Creation by kind number is checked at the end.
 */
#include "tests/level/LevelFixture.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/BaseCollider.h"
#include "src/level/ColliderMgr.h"
#include "src/level/PolygonColl.h"
#include "src/level_records/enObjType.h"

namespace leveltest {
namespace {

class Object_ : public LevelFixture {
protected:
    // A Stone outside any chapter, made from a record with these parameters.
    engine::Ref<Stone> MakeStone(const std::string& params, bool withBody = false) {
        auto go = engine::GameObject::Create("piece");
        // Mass, drag and the other values play the part of a template's, so a test can see which
        // ones the parameters replace.
        if (withBody) {
            auto rb = go->AddComponent<engine::Rigidbody2D>();
            rb->setMass(1);
            rb->setDrag(0.25f);
            rb->setAngularDrag(0.5f);
            rb->setGravityScale(1);
        }
        auto s = go->AddComponent<Stone>();
        auto rec = std::make_shared<ChapterData>(Rec(EOT_Stone, "piece", 1.5f, -2, params));
        // The record has to be set before Load, which reads its parameters from it.
        s->SetData(rec);
        s->Load(nullptr);
        return s;
    }
};

TEST_F(Object_, ParameterAccessWithDefaults) {
    auto s = MakeStone("i:7|f:4.5|neg:-3|v1:3|v2:1.5,-2|txt:hello|empty:|bad:abc|badv:1,q");
    EXPECT_EQ(s->GetInt("i", 0), 7);
    EXPECT_EQ(s->GetInt("neg", 0), -3);
    EXPECT_EQ(s->GetInt("missing", 42), 42);
    EXPECT_FLOAT_EQ(s->GetFloat("f", 0), 4.5f);
    EXPECT_FLOAT_EQ(s->GetFloat("i", 0), 7);
    EXPECT_FLOAT_EQ(s->GetFloat("missing", 0.65f), 0.65f);
    // A single number fills x and leaves y at 0.
    EXPECT_EQ(s->GetVec2("v1", {-1, 0}), engine::Vec2(3, 0));
    EXPECT_EQ(s->GetVec2("v2", {-1, 0}), engine::Vec2(1.5f, -2));
    // A key with an empty value counts as missing for a vector, but GetString below returns the
    // empty text, since there the key's presence decides.
    EXPECT_EQ(s->GetVec2("empty", {-1, 0}), engine::Vec2(-1, 0));
    EXPECT_EQ(s->GetVec2("missing", {-1, 0}), engine::Vec2(-1, 0));
    EXPECT_EQ(s->GetString("txt", ""), "hello");
    EXPECT_EQ(s->GetString("empty", "d"), "");
    EXPECT_EQ(s->GetString("missing", "d"), "d");
    // Missing and empty values are ordinary and give the default silently; text that cannot be
    // read gives the default and one error. The four reads below make the four errors.
    EXPECT_TRUE(errors.empty());

    EXPECT_EQ(s->GetInt("bad", 5), 5);
    EXPECT_EQ(s->GetInt("f", 5), 5) << "4.5 is not an integer";
    EXPECT_FLOAT_EQ(s->GetFloat("bad", 0.5f), 0.5f);
    EXPECT_EQ(s->GetVec2("badv", {9, 9}), engine::Vec2(9, 9));
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_TRUE(ErrorMentions("'piece'", "'bad'"));
    EXPECT_TRUE(ErrorMentions("'piece'", "'badv'"));
}

TEST_F(Object_, WritingParametersLeavesOutDefaults) {
    auto s = MakeStone("");
    // The form with a third argument drops a value equal to it, while the AddVal calls below take
    // no default and write whatever they get.
    s->SetVal("aimNum", 0, 0);
    EXPECT_FALSE(s->HasVal("aimNum"));
    s->SetVal("aimNum", 3, 0);
    EXPECT_EQ(s->GetString("aimNum", ""), "3");
    s->SetVal("aimNum", 0, 0);
    EXPECT_FALSE(s->HasVal("aimNum")) << "setting the default removes the key";
    s->SetVal("gshtm", 5.0f, 0.0f);
    s->SetVal("gdestv", 0.0f, 0.0f);
    s->AddVal("flen", 4.0f);
    s->AddVal("minPower", 0.1f);
    s->AddVal("blead", true);
    s->AddVal("door", std::string("d1"));
    s->AddVec2("move_dir", {-1, 0});
    s->AddVal("flen", 2.5f); // replaces, keeps its place
    // Edits reach the record's szParams through this call, in the order in which the keys were
    // first added.
    s->makePmString();
    EXPECT_EQ(s->GetCfg()->szParams, "gshtm:5|flen:2.5|minPower:0.1|blead:1|door:d1|move_dir:-1,0");
    s->DelVal("flen");
    s->DelVal("never");
    s->makePmString();
    EXPECT_EQ(s->GetCfg()->szParams, "gshtm:5|minPower:0.1|blead:1|door:d1|move_dir:-1,0");
}

TEST_F(Object_, GetDataWritesTheLivePlacementBack) {
    auto s = MakeStone("colltype:1|collw:2|colly:0.4");
    auto& t = s->gameObject()->transform();
    t.setLocalPosition({3, 4, 0});
    t.setLocalScale({2, 0.5f, 1});
    // The turn about y and the turn about z are saved in separate fields, fYRotation and
    // fRotation.
    t.setLocalEulerAngles({0, 180, 30});
    s->gameObject()->setName("renamed");
    auto rec = s->GetData();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec.get(), s->GetCfg().get()) << "the same record, not a copy";
    EXPECT_EQ(rec->szName, "renamed");
    EXPECT_FLOAT_EQ(rec->fXPos, 3);
    EXPECT_FLOAT_EQ(rec->fYPos, 4);
    EXPECT_FLOAT_EQ(rec->fXScale, 2);
    EXPECT_FLOAT_EQ(rec->fYScale, 0.5f);
    EXPECT_NEAR(rec->fYRotation, 180, 1e-3);
    EXPECT_NEAR(rec->fRotation, 30, 1e-3);
    EXPECT_EQ(rec->szParams, "colltype:1|collw:2|colly:0.4|pymater:")
        << "colliders, then the rest of the base's keys";

    // Loading the written record again gives the same placement.
    s->Load(nullptr);
    EXPECT_EQ(t.localPosition(), engine::Vec3(3, 4, 0));
    EXPECT_NEAR(t.localEulerAngles().y, 180, 1e-3);
    EXPECT_NEAR(t.localEulerAngles().z, 30, 1e-3);

    // The object's own onMakeData refuses, and GetData then returns an empty pointer, which
    // callers must check.
    s->saveMe = false;
    EXPECT_FALSE(s->GetData()) << "an object that must not be saved gives nothing";
}

TEST_F(Object_, BodySettingsFromParameters) {
    auto s = MakeStone("rigMass:2|rigType:2", true);
    auto rb = s->GetRigidbody();
    EXPECT_FLOAT_EQ(rb->mass(), 2);
    EXPECT_EQ(rb->bodyType(), engine::RigidbodyType2D::Static);
    EXPECT_FLOAT_EQ(rb->drag(), 0.25f) << "other settings keep the template's values";
    EXPECT_FLOAT_EQ(rb->angularDrag(), 0.5f);
    EXPECT_TRUE(s->hasRigidbody());
    EXPECT_FALSE(s->hasRigidbody(true)) << "static is not dynamic";

    // An unknown type number is logged and the body keeps the type it had.
    auto odd = MakeStone("rigType:7", true);
    EXPECT_EQ(odd->GetRigidbody()->bodyType(), engine::RigidbodyType2D::Dynamic);
    EXPECT_TRUE(ErrorMentions("rigType 7"));

    // rigMass on its own does not create a body; it only adjusts one that is there.
    auto bare = MakeStone("rigMass:3");
    EXPECT_FALSE(bare->hasRigidbody());
    bare->SetForce({1, 0, 0});
    bare->AddForce({1, 0, 0}, 0.9f); // without a body: nothing, no failure

    rb->setBodyType(engine::RigidbodyType2D::Kinematic);
    // Keys already in the parameters keep their place and take the live value, so rigType goes
    // from 2 to 1. The new keys follow at the end.
    s->SaveRigidbody();
    s->makePmString();
    EXPECT_EQ(s->GetCfg()->szParams, "rigMass:2|rigType:1|rigLd:0.25|rigAd:0.5|rigGs:1");
}

TEST_F(Object_, DecayingPushShrinksEveryStepAndStops) {
    // Gravity and drag are zero, so a change in velocity can come from the push alone.
    auto s = MakeStone("rigGs:0", true);
    auto rb = s->GetRigidbody();
    rb->setDrag(0);
    Frames(2);
    s->AddForce({10, 0, 0}, 0.92f);
    // Each physics step adds force × 0.02 s to the velocity of a 1 kg body.
    std::vector<float> pushes;
    float last = rb->velocity().x;
    for (int step = 0; step < 150; ++step) {
        Frames(1); // 1/60 s: 0 or 1 physics step
        float v = rb->velocity().x;
        // A frame is shorter than a physics step of 0.02 s, so some frames leave the velocity
        // unchanged and are skipped. Dividing by 0.02 turns the change back into the force: 0.2 /
        // 0.02 = 10.
        if (std::abs(v - last) > 1e-6f) pushes.push_back((v - last) / 0.02f);
        last = v;
    }
    // Push n is 10 × 0.92^n. The 56th, with n = 55, is about 0.102 and still applied; the next
    // would be about 0.094, under the limit of 0.1.
    ASSERT_EQ(pushes.size(), 56u);
    EXPECT_NEAR(pushes[0], 10, 1e-3);
    EXPECT_NEAR(pushes[1], 9.2f, 1e-3);
    EXPECT_NEAR(pushes[2], 8.464f, 1e-3);
    EXPECT_LE(pushes.back() * 0.92f, 0.1f);

    // A zero push does nothing; a second push replaces the first.
    float before = rb->velocity().x;
    s->AddForce({0, 0, 0}, 0.92f);
    Frames(3);
    EXPECT_FLOAT_EQ(rb->velocity().x, before);
    s->AddForce({10, 0, 0}, 0.5f);
    // Given before any frame has run, so the first push must leave no trace in x.
    s->AddForce({0, 4, 0}, 0.5f);
    Frames(3);
    EXPECT_FLOAT_EQ(rb->velocity().x, before);
    EXPECT_GT(rb->velocity().y, 0);
}

TEST_F(Object_, CollidersFromParameters) {
    auto go = engine::GameObject::Create("wood");
    auto tplBox = go->AddComponent<engine::BoxCollider2D>();
    tplBox->setSize({3, 3});
    auto circle = go->AddComponent<engine::CircleCollider2D>();
    circle->setRadius(0.7f);
    circle->setEnabled(false);
    auto s = go->AddComponent<Stone>();
    auto rec = std::make_shared<ChapterData>(Rec(EOT_Stone, "wood", 0, 0));

    // The cases share one object and build on each other: the third keeps the height 0.4 of the
    // second, and the last keeps the radius 0.8. Reordering them changes the expected values.
    struct Case {
        const char* params;
        const char* kind;
        engine::Vec2 size; // box size, or (radius, 0)
    } cases[] = {
        {"", "box", {3, 3}}, // no colltype: the template's collider stands
        {"colltype:1|collw:2|colly:0.4", "box", {2, 0.4f}},
        {"colltype:1|collw:5", "box", {5, 0.4f}}, // a missing key keeps the current size
        {"colltype:2", "circle", {0.7f, 0}},      // keeps the existing circle's radius
        {"colltype:2|collr:0.8", "circle", {0.8f, 0}},
        {"colltype:9", "circle", {0.8f, 0}}, // any other value changes nothing
    };
    for (auto& c : cases) {
        rec->szParams = c.params;
        s->SetData(rec);
        s->Load(nullptr);
        auto cur = ColliderMgr::getCur(*s);
        ASSERT_TRUE(cur) << c.params;
        if (std::string(c.kind) == "box") {
            auto box = cur.As<engine::BoxCollider2D>();
            ASSERT_TRUE(box) << c.params;
            EXPECT_EQ(box->size(), c.size) << c.params;
        } else {
            auto circ = cur.As<engine::CircleCollider2D>();
            ASSERT_TRUE(circ) << c.params;
            EXPECT_FLOAT_EQ(circ->radius(), c.size.x) << c.params;
            EXPECT_FALSE(tplBox->enabled()) << "building one collider switches the others off";
            EXPECT_TRUE(tplBox) << "and leaves them on the object";
        }
    }

    // "bad" and "1,2,3" are not pairs and are dropped, so three points remain and the save below
    // writes just those.
    rec->szParams = "colltype:3|colledge:0,1&1,0&bad&-1,0&1,2,3";
    s->SetData(rec);
    s->Load(nullptr);
    auto poly = ColliderMgr::getCur(*s).As<engine::PolygonCollider2D>();
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->points(), (std::vector<engine::Vec2>{{0, 1}, {1, 0}, {-1, 0}}))
        << "unreadable pieces skipped";
    EXPECT_FALSE(circle->enabled());

    s->GetData();
    EXPECT_EQ(rec->szParams, "colltype:3|colledge:0,1&1,0&-1,0|pymater:");
}

TEST_F(Object_, SavingColliders) {
    auto go = engine::GameObject::Create("thing");
    auto s = go->AddComponent<Stone>();
    s->SetData(std::make_shared<ChapterData>(Rec(EOT_Stone, "thing", 0, 0)));
    s->Load(nullptr);
    s->GetData();
    EXPECT_EQ(s->GetCfg()->szParams, "") << "no enabled collider: neither colltype nor pymater";

    auto box = go->AddComponent<engine::BoxCollider2D>();
    box->setSize({1.5f, 0.25f});
    // The size is read from the live collider, although the record never named one.
    s->GetData();
    EXPECT_EQ(s->GetCfg()->szParams, "colltype:1|collw:1.5|colly:0.25|pymater:");

    auto mat = std::make_shared<engine::PhysicsMaterial2D>(0.2f, 0.8f);
    // The saved value leaves out the "pymater/" prefix of the material's key.
    mat->setKey("pymater/ball");
    box->setSharedMaterial(mat);
    s->GetData();
    EXPECT_EQ(s->GetCfg()->szParams, "colltype:1|collw:1.5|colly:0.25|pymater:ball");
}

TEST_F(Object_, CollidersFromTableRows) {
    auto go = engine::GameObject::Create("wood");
    auto s = go->AddComponent<Stone>();
    // There is no colltype, so Load leaves the colliders alone, but a size for each of the three
    // shapes is stored to compete with the table rows.
    auto rec =
        std::make_shared<ChapterData>(Rec(EOT_Wood, "wood", 0, 0, "collw:2|collr:0.8|colledge:0,0&1,0&0,1"));
    s->SetData(rec);
    s->Load(nullptr);

    // The second field picks the shape by the same numbers as colltype: 1 box, 2 circle, 3
    // polygon. The third holds its values, with points split by '|'.
    resmgr::colliderCfg boxRow{4, 1, "1.2,0.4", "wood shape 1"};
    auto box = ColliderMgr::Create(boxRow, *s, false).As<engine::BoxCollider2D>();
    ASSERT_TRUE(box);
    // The record lacks colly, so the height stays the table's 0.4 while collw replaces 1.2 by 2.
    EXPECT_EQ(box->size(), engine::Vec2(2, 0.4f)) << "the record's collw wins at load";
    box = ColliderMgr::Create(boxRow, *s, true).As<engine::BoxCollider2D>();
    EXPECT_EQ(box->size(), engine::Vec2(1.2f, 0.4f)) << "after an edit the table's size is taken";

    resmgr::colliderCfg circleRow{7, 2, "0.5", ""};
    // The circle differs from the box: the row's 0.5 overwrites the stored collr of 0.8 even with
    // the flag off.
    auto circle = ColliderMgr::Create(circleRow, *s, false).As<engine::CircleCollider2D>();
    ASSERT_TRUE(circle);
    EXPECT_FLOAT_EQ(circle->radius(), 0.5f) << "the table's radius is stored first";
    EXPECT_EQ(s->GetString("collr", ""), "0.5");
    EXPECT_FALSE(box->enabled());

    resmgr::colliderCfg polyRow{12, 3, "0,0|2,0|2,2|0,2", ""};
    auto poly = ColliderMgr::Create(polyRow, *s, false).As<engine::PolygonCollider2D>();
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->points().size(), 3u) << "a non-empty colledge replaces the table's outline";
    poly = ColliderMgr::Create(polyRow, *s, true).As<engine::PolygonCollider2D>();
    EXPECT_EQ(poly->points().size(), 4u);

    // "||" holds no readable point and 5 names no shape. Both must be found out before the other
    // colliders are switched off, or the object would be left without one.
    resmgr::colliderCfg empty{1, 1, "||", ""}, unknown{2, 5, "1,1", ""};
    EXPECT_FALSE(ColliderMgr::Create(empty, *s, false));
    EXPECT_FALSE(ColliderMgr::Create(unknown, *s, false));
    EXPECT_TRUE(poly->enabled()) << "a row that builds nothing leaves the colliders as they were";

    // The empty piece and "x,1" are skipped, and the lone 3 becomes (3, 0).
    EXPECT_EQ(BaseCollider::ParseValue("1.2,0.4||3|x,1"), (std::vector<engine::Vec2>{{1.2f, 0.4f}, {3, 0}}));
    EXPECT_FALSE(s->SetCollider(4, false)) << "no loader, no table: nothing is built in play";
    EXPECT_TRUE(poly->enabled());
}

TEST_F(Object_, CreateObjNamesAndEditingMode) {
    auto parent = engine::GameObject::Create("board");
    engine::GameObject::Create("existing", &parent->transform());
    auto rec = std::make_shared<ChapterData>(BaseObject::initData(EOT_Ball));
    EXPECT_EQ(rec->fXScale, 1);
    EXPECT_EQ(rec->fYScale, 1);
    EXPECT_EQ(rec->szParams, "");
    engine::Ref<engine::GameObject> made;
    // Templates are answered at once in this fixture, so made is already set when CreateNew
    // returns. The last argument is what puts the object into editing mode.
    BaseObject::CreateNew(
        rec, &parent->transform(), [&](engine::Ref<engine::GameObject> g) { made = g; }, "editing/images");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name(), "Ball_1");
    EXPECT_EQ(rec->szName, "Ball_1");
    auto ball = made->GetComponent<Ball>();
    EXPECT_TRUE(ball->isediting());
    EXPECT_EQ(ball->GetObjType(), EOT_Ball);

    bool called = false;
    // 0 and 18 lie just outside the range, and -1 and 1000 make sure that a kind number is checked
    // before it is used to look anything up.
    for (int kind : {0, 18, -1, 1000})
        BaseObject::CreateNew(std::make_shared<ChapterData>(BaseObject::initData(kind)), &parent->transform(),
                              [&](engine::Ref<engine::GameObject>) { called = true; });
    EXPECT_FALSE(called) << "kinds outside 1-17 create nothing";
    // The child made by hand and Ball_1; the refused kinds added none.
    EXPECT_EQ(parent->children().size(), 2u);
}

} // namespace
} // namespace leveltest
