/*
 * Loads one record of each listed kind and compares the object that comes out with a table row:
 * class, picture, body type and collider size. The rows, the records and the loaded data set share
 * one order, and an index ties them together. Names are read back from the data set because
 * loading fills in those left empty.
 */
#include "engine/physics/BoxCollider2D.h"
#include "src/objects/Block.h"
#include "src/objects/Door.h"
#include "src/objects/Fan.h"
#include "src/objects/Land.h"
#include "src/objects/Stone.h"
#include "src/objects/Switch.h"
#include "src/objects/Wind.h"
#include "tests/objects_fandoor/FandoorWorld.h"

namespace fandoor {
namespace {

// Every kind of this suite from its content template obj/<Class>, built from chapter records by
// the real loader in local mode.
TEST(ContentTemplates, EachKindComesFromItsTemplateWithBodyColliderAndPicture) {
    struct Kind {
        int nType;
        const char* cls;
        const char* picture;
        bool hasBody;
        engine::RigidbodyType2D body;
        engine::Vec2 box; // (0, 0): no collider
    };
    using T = engine::RigidbodyType2D;
    const Kind kinds[] = {
        {7, "Fan", "image/fan1", true, T::Static, {1.2f, 1}},
        {16, "Wind", "image/helpimg/wind", false, T::Static, {0, 0}},
        {4, "Block", "image/Collider0", true, T::Static, {2, 0.4f}},
        {9, "Land", "image/land0", true, T::Static, {4, 0.6f}},
        {10, "Stone", "image/stone0", true, T::Static, {2, 0.4f}},
        {13, "Door", "image/door/1", true, T::Kinematic, {2.56f, 0.48f}},
        {14, "Switch", "image/Switchoff", true, T::Static, {0.8f, 0.5f}},
    };
    std::vector<ChapterData> records;
    // The increment comes before the use, so the seven pieces stand at y -9, -6 and so on up to 9,
    // far enough apart not to overlap.
    float y = -12;
    for (const Kind& k : kinds) {
        // Unnamed records get generated names; the switch names the door.
        const bool isDoor = std::string(k.cls) == "Door";
        const bool isSwitch = std::string(k.cls) == "Switch";
        // The door alone needs a fixed name, since the switch has to refer to it.
        records.push_back(Rec(k.nType, isDoor ? "door" : "", 0, y += 3, isSwitch ? "door:door" : ""));
    }
    World w;
    ASSERT_TRUE(w.Load(records));
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const Kind& k = kinds[i];
        SCOPED_TRACE(k.cls);
        // A generated name counts what lies under the chapter already (the door's frames too).
        const std::string name = w.cfg->dataSet[i].szName;
        if (std::string(k.cls) != "Door") {
            // Tests for a prefix: rfind from position 0 can match at the start and nowhere else.
            // The number behind the underscore is left open.
            EXPECT_EQ(name.rfind(std::string(k.cls) + "_", 0), 0u) << name;
        }
        engine::GameObject* go = w.Go(name);
        ASSERT_NE(go, nullptr);
        // Fetched through the base class, so TypeName has to tell which class the template really
        // attached.
        auto obj = go->GetComponent<BaseObject>();
        ASSERT_TRUE(obj);
        EXPECT_STREQ(obj->TypeName(), k.cls);
        EXPECT_EQ(PictureOf(go), k.picture);
        auto rb = go->GetComponent<engine::Rigidbody2D>();
        EXPECT_EQ(static_cast<bool>(rb), k.hasBody);
        if (rb) {
            EXPECT_EQ(rb->bodyType(), k.body);
        }
        auto box = go->GetComponent<engine::BoxCollider2D>();
        if (k.box == engine::Vec2(0, 0)) {
            // Asks for the collider base class, so a circle or another shape would fail here as
            // well.
            EXPECT_FALSE(go->GetComponent<engine::Collider2D>());
        } else {
            ASSERT_TRUE(box);
            EXPECT_FALSE(box->isTrigger());
            EXPECT_NEAR(box->size().x, k.box.x, 1e-5);
            EXPECT_NEAR(box->size().y, k.box.y, 1e-5);
        }
    }
    // Index 6 is the switch's row in the table; a row added or moved before it changes this
    // number.
    EXPECT_EQ(w.Obj<Switch>(w.cfg->dataSet[6].szName)->GetDoor(), w.Obj<Door>("door").Get());
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

} // namespace
} // namespace fandoor
