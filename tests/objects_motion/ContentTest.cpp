#include <unistd.h>

#include <filesystem>

#include "engine/io/Paths.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "src/resmgr/ResConfig.h"
#include "src/resmgr/ResManager.h"
#include "tests/objects_motion/MotionFixture.h"

namespace motiontest {
namespace {

// The repository's content read through the real resource manager and loader in local mode
// (loose files under content/resfile), and real pieces made from their templates. The kinds used
// here are none of the fixture's own, so their real classes are the registered ones.
class LocalContent : public MotionFixture {
protected:
    LocalContent() {
        dataDir = std::filesystem::temp_directory_path() /
                  ("bp_motion_" + std::to_string(getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::Paths::SetDataFolder(dataDir.string());
        resmgr::ResConfig::SetDataPath(std::string(BP_SOURCE_DIR) + "/content");
        mgr = resmgr::ResManager::Instance();
        created = mgr->Create([](resmgr::ResLoader*) {}, "");
        app->Loader = mgr->Loader;
        chapter->SetMgr(app.Get());
        // Templates from the loader, not from the test.
        BaseObject::SetTemplateSource(nullptr);
    }
    ~LocalContent() override {
        resmgr::ResConfig::SetDataPath("");
        engine::Paths::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    std::filesystem::path dataDir;
    resmgr::ResManager* mgr = nullptr;
    bool created = false;
};

TEST_F(LocalContent, RealPiecesCarryTheirMotionsAndTheRopeGetsRotaterMat) {
    ASSERT_TRUE(created && mgr->Loader);
    ASSERT_TRUE(resmgr::ResConfig::_bIsLoaclMode);
    ASSERT_TRUE(
        Load({Rec(EOT_Spikes, "spikes", 0, -2, "rot_mt:2|rot_time:4|rot_line:1|rot_cachr:0,0"),
              Rec(EOT_Teleport, "portal", 3, 0, "move_tp:2|move_len:2|move_time:1|move_dir:1,0"),
              Rec(EOT_Bomb, "bomb", -3, 0, "rigType:2|anima_tp:1|anima_alpha:1|anima_xs:0.8,1|anima_len:2")},
             120));
    ASSERT_TRUE(Obj("spikes") && Obj("portal") && Obj("bomb"));
    EXPECT_EQ(std::string(Obj("spikes")->TypeName()), "Spikes");
    Rotater* rot = MotionOf<Rotater>("spikes");
    ASSERT_TRUE(rot);
    ASSERT_TRUE(MotionOf<Mover>("portal"));
    ASSERT_TRUE(MotionOf<Animer>("bomb"));
    const engine::Vec3 portalStart = Pos("portal");

    auto line = Tr("spikes").gameObject()->GetComponent<engine::LineRenderer>();
    ASSERT_TRUE(line);
    for (int i = 0; i < 30 && !line->sharedMaterial(); ++i)
        Frame();
    ASSERT_TRUE(line->sharedMaterial()) << "RotaterMat did not arrive";
    EXPECT_EQ(line->sharedMaterial()->blend, engine::BlendMode::Additive);
    EXPECT_EQ(line->sharedMaterial()->color, engine::Color::White()) << "the rope's colour is the line's own";
    EXPECT_FALSE(ErrorMentions("RotaterMat"));

    // A second of each: a quarter turn of the rope piece, a run of the portal along its two
    // units, the bomb's width through its turning value.
    const float range0 = rot->GetRange();
    float portalMin = 1e9f, portalMax = -1e9f, bombMin = 1e9f;
    for (int i = 0; i < 60; ++i) {
        Frame();
        portalMin = std::min(portalMin, Pos("portal").x);
        portalMax = std::max(portalMax, Pos("portal").x);
        bombMin = std::min(bombMin, Tr("bomb").localScale().x);
        EXPECT_EQ(Pos("portal").y, portalStart.y);
    }
    EXPECT_NEAR(rot->GetRange() - range0, 90, 0.5f) << "counter-clockwise, a turn in 4 s";
    EXPECT_NEAR(glm::length(engine::Vec2(Pos("spikes"))), 2, 1e-3);
    EXPECT_EQ(line->GetPosition(0), Pos("spikes"));
    EXPECT_EQ(line->GetPosition(1), engine::Vec3(0, 0, 0));
    EXPECT_GE(portalMin, 3 - 1e-4);
    EXPECT_LE(portalMax, 5 + 2.0f / 60 + 1e-4);
    EXPECT_GT(portalMax - portalMin, 0.9f);
    EXPECT_NEAR(bombMin, 0.8f, 0.01f);
    EXPECT_EQ(Pos("bomb"), engine::Vec3(-3, 0, 0)) << "its static body held it in place";
}

} // namespace
} // namespace motiontest
