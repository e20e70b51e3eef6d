/*
 * Loads small worlds of block, land and stone records and checks the picture, collider, material
 * and body that each object ends up with. Rec builds a record, World::Load turns the records into
 * objects, and CheckShape or the test body then reads the components by object name. Collider data
 * can come from the record's parameters, from the template, or from a table placed in the loader
 * before loading. The last test also edits Shape and calls onAttrChange, which applies the new
 * shape over the old one. Each test ends by requiring that the world collected no errors.
 */
#include <fstream>
#include <sstream>

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/serialize/DataAsset.h"
#include "src/level/ColliderMgr.h"
#include "src/objects/Block.h"
#include "src/objects/Land.h"
#include "src/objects/Stone.h"
#include "tests/objects_fandoor/FandoorWorld.h"

namespace fandoor {
namespace {

// Record kinds, passed as the first argument of Rec; the last test fetches an object of the first
// kind as Block.
constexpr int kBlock = 4, kLand = 9, kStone = 10;

// size.y is compared for boxes alone. A polygon's points are counted rather than compared, so the
// three-point ramp is expected as {3, 0}.
struct Expect {
    std::string picture;
    int px, py;        // the picture's pixel size
    int colliderType;  // 1 box, 2 circle, 3 polygon
    engine::Vec2 size; // box size, or (radius, 0), or (point count, 0)
};

// A failed ASSERT leaves this helper but not the calling test, so the remaining objects are still
// checked; the trace tells which object a failure belongs to.
void CheckShape(World& w, const std::string& name, const Expect& e) {
    SCOPED_TRACE(name);
    engine::GameObject* go = w.Go(name);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(PictureOf(go), e.picture);
    auto sr = go->GetComponent<engine::SpriteRenderer>();
    // The pixel size is compared when a sprite is set; the picture's name is checked above in
    // either case.
    if (sr && sr->sprite()) {
        EXPECT_EQ(sr->sprite()->texture()->width(), e.px);
        EXPECT_EQ(sr->sprite()->texture()->height(), e.py);
    }
    // getCur picks the object's current collider, and the casts below come out empty when that
    // collider is of another type, so a wrong type stops at the ASSERT before its size is read.
    auto coll = ColliderMgr::getCur(*go->GetComponent<BaseObject>());
    ASSERT_TRUE(coll);
    if (e.colliderType == 1) {
        auto box = coll.As<engine::BoxCollider2D>();
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->size().x, e.size.x, 1e-5);
        EXPECT_NEAR(box->size().y, e.size.y, 1e-5);
    } else if (e.colliderType == 2) {
        auto circle = coll.As<engine::CircleCollider2D>();
        ASSERT_TRUE(circle);
        EXPECT_NEAR(circle->radius(), e.size.x, 1e-5);
    } else {
        auto poly = coll.As<engine::PolygonCollider2D>();
        ASSERT_TRUE(poly);
        EXPECT_EQ(static_cast<float>(poly->points().size()), e.size.x);
    }
    // An object may carry several colliders. Disabled ones are tolerated here, but exactly one may
    // take part in the physics, also after an edit has replaced the first.
    int enabled = 0;
    for (auto& c : go->GetComponents<engine::Collider2D>())
        enabled += c->enabled() ? 1 : 0;
    EXPECT_EQ(enabled, 1) << "one collider at a time";
}

TEST(BuildingMaterial, EachShapeShowsItsPictureWithTheRecordsOrTheTemplatesCollider) {
    struct Case {
        int kind;
        int shape;
        std::string params;
        Expect expect;
    };
    // Points are separated by & and the coordinates of a point by a comma, while | separates the
    // keys. This string gives three points, the count that the ramp's case expects.
    const std::string ramp = "colltype:3|colledge:-1.5,-0.5&1.5,-0.5&1.5,0.5";
    // Keys missing from a record fall back to the template: block shape 3 gives only collw:3 and
    // keeps the height 0.4. Shape 2 gives nothing, so its box stays 2 wide although its picture is
    // 100 pixels wide.
    const Case cases[] = {
        {kBlock, 0, "colltype:1|collw:2|colly:0.4", {"image/Collider0", 200, 40, 1, {2, 0.4f}}},
        {kBlock, 1, "colltype:1|collw:1.2|colly:0.4", {"image/Collider1", 120, 40, 1, {1.2f, 0.4f}}},
        {kBlock, 3, "colltype:1|collw:3", {"image/Collider3", 300, 40, 1, {3, 0.4f}}},
        {kBlock, 4, "colltype:2|collr:0.5", {"image/Collider4", 100, 100, 2, {0.5f, 0}}},
        {kBlock, 2, "", {"image/Collider2", 100, 40, 1, {2, 0.4f}}}, // the template's box stands
        {kStone, 1, "colltype:1|collw:1.2", {"image/stone1", 120, 40, 1, {1.2f, 0.4f}}},
        {kStone, 4, "colltype:2|collr:0.5", {"image/stone4", 100, 100, 2, {0.5f, 0}}},
        {kStone, 6, "", {"image/stone6", 200, 40, 1, {2, 0.4f}}},
        {kLand, 0, "", {"image/land0", 400, 60, 1, {4, 0.6f}}},
        {kLand, 3, "colltype:1|collw:10.8|colly:1", {"image/land3", 1080, 100, 1, {10.8f, 1}}},
        {kLand, 4, ramp, {"image/land4", 300, 100, 3, {3, 0}}},
    };
    // The pieces stand in a column 3 units apart, from y = -15 for p0 to y = 15 for p10. The index
    // in the name leads back to the case that is checked after loading.
    std::vector<ChapterData> records;
    for (size_t i = 0; i < std::size(cases); ++i)
        records.push_back(Rec(cases[i].kind, "p" + std::to_string(i), 0, 3.0f * static_cast<float>(i) - 15,
                              cases[i].params, cases[i].shape));
    World w;
    ASSERT_TRUE(w.Load(records));
    for (size_t i = 0; i < std::size(cases); ++i)
        CheckShape(w, "p" + std::to_string(i), cases[i].expect);
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(BuildingMaterial, StaticBodiesWithTheirMaterialsUnlessTheRecordSaysOtherwise) {
    World w;
    // The slippery block names the land material, so it must get friction 0.6 instead of a block's
    // 0.4. The loose stone overrides the body type and the mass.
    ASSERT_TRUE(w.Load({Rec(kBlock, "block", -4, 0), Rec(kLand, "land", 0, -3), Rec(kStone, "stone", 4, 0),
                        Rec(kBlock, "slippery", -4, 4, "pymater:land"),
                        Rec(kStone, "loose", 8, 4, "rigType:0|rigMass:2")}));
    struct Want {
        const char* name;
        float friction;
        float bounciness;
    };
    for (const Want& m : {Want{"block", 0.4f, 0}, Want{"land", 0.6f, 0}, Want{"stone", 0.5f, 0.05f},
                          Want{"slippery", 0.6f, 0}}) {
        SCOPED_TRACE(m.name);
        auto obj = w.Obj<BaseObject>(m.name);
        ASSERT_TRUE(obj);
        auto coll = obj->GetCollider();
        ASSERT_TRUE(coll);
        // The material is asserted first, so that a missing one is reported with the loader's
        // errors rather than as a wrong friction.
        ASSERT_TRUE(coll->sharedMaterial()) << w.ErrorsText();
        EXPECT_FLOAT_EQ(coll->friction(), m.friction);
        EXPECT_FLOAT_EQ(coll->bounciness(), m.bounciness);
        EXPECT_EQ(obj->GetRigidbody()->bodyType(), engine::RigidbodyType2D::Static);
    }
    auto loose = w.Obj<BaseObject>("loose")->GetRigidbody();
    EXPECT_EQ(loose->bodyType(), engine::RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(loose->mass(), 2);

    // A ball lands on each static piece and none of them moves; the loose stone falls.
    struct Drop {
        const char* name;
        engine::Vec3 at;
        // Height of the piece's upper face: its centre plus half its box. For the land that is -3
        // + 0.6 / 2 = -2.7, for the block and the stone 0 + 0.4 / 2 = 0.2.
        float top;
    };
    const Drop drops[] = {
        {"block", {-4, 0, 0}, 0.2f}, {"land", {0, -3, 0}, -2.7f}, {"stone", {4, 0, 0}, 0.2f}};
    // One ball per piece in the order of drops, so that index i pairs them below. Each starts at y
    // = 1.5, slightly right of its piece's centre.
    std::vector<engine::Ref<engine::Rigidbody2D>> balls;
    for (const Drop& d : drops)
        balls.push_back(w.Ball({d.at.x + 0.3f, 1.5f}, {0, 0}, 1));
    w.Run(1.5f);
    for (size_t i = 0; i < std::size(drops); ++i) {
        SCOPED_TRACE(drops[i].name);
        // Exact equality is meant: a static body must not shift at all under the landing ball.
        EXPECT_EQ(w.Go(drops[i].name)->transform().localPosition(), drops[i].at);
        // A resting ball has its centre 0.3 above the upper face, so over the block it is expected
        // at y = 0.5 and over the land at -2.4.
        EXPECT_NEAR(balls[i]->position().y, drops[i].top + 0.3f, 0.02f) << "resting on it";
    }
    // The loose stone started at y = 4 and off to the side, so a negative height means that it
    // fell more than 4 units.
    EXPECT_LT(w.Go("loose")->transform().localPosition().y, 0) << "rigType 0 lets it fall";
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

// The editing tool builds the collider table's key map; then each shape takes its entry.
TEST(BuildingMaterial, WithTheTablesKeyMapEachShapeTakesItsEntryAndAnEditReappliesIt) {
    std::ifstream in(BP_SOURCE_DIR "/content/resfile/config/colliderCfgSet.asset");
    std::stringstream text;
    text << in.rdbuf();
    World w;
    auto table = engine::DataAsset::ParseAs<resmgr::colliderCfgSet>(text.str(), "colliderCfgSet");
    ASSERT_TRUE(table);
    // The key map has to be built before the table is used for lookups; the parsed asset alone
    // does not give the shapes their entries.
    table->DoMap();
    // The table goes into the loader's map under its type's key before Load, because colliders are
    // already chosen while the records load.
    w.loader->_mapCfg[resmgr::ResLoader::CfgKey(resmgr::colliderCfgSet::kTypeName)] = table;

    ASSERT_TRUE(w.Load({Rec(kBlock, "block", 0, 0, "", 1), Rec(kStone, "stone", 0, 3, "", 3),
                        Rec(kLand, "land", 0, -3, "", 4), Rec(kBlock, "wide", 0, 6, "collw:2.5", 3)}));
    CheckShape(w, "block", {"image/Collider1", 120, 40, 1, {1.2f, 0.4f}}); // entry 4
    CheckShape(w, "stone", {"image/stone3", 300, 40, 1, {3, 0.4f}});       // entry 3
    CheckShape(w, "land", {"image/land4", 300, 100, 3, {3, 0}});           // entry 10, the ramp
    CheckShape(w, "wide", {"image/Collider3", 300, 40, 1, {2.5f, 0.4f}});  // at load the record's size wins

    auto block = w.Obj<Block>("block");
    // Setting the field is not enough; onAttrChange applies it. The frames that follow let the
    // change finish before the check.
    block->Shape = EOS_4;
    block->onAttrChange();
    w.Frames(3);
    CheckShape(w, "block", {"image/Collider4", 100, 100, 2, {0.5f, 0}}); // entry 5
    // The object's table entry has to follow the edit as well, not just its picture and collider.
    EXPECT_EQ(block->GetCfg()->nShape, 4);
    EXPECT_TRUE(block->GetCollider()->sharedMaterial()) << "the material goes to the new collider";
    auto wide = w.Obj<Block>("wide");
    // The record's width 2.5 won at load, but after this edit the box is 1 wide, as in the table.
    // Without the key map, shape 2 kept the template's width of 2.
    wide->Shape = EOS_2;
    wide->onAttrChange();
    w.Frames(3);
    CheckShape(w, "wide", {"image/Collider2", 100, 40, 1, {1, 0.4f}}); // an edit takes the table's size
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

} // namespace
} // namespace fandoor
