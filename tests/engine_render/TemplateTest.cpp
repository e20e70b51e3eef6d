/*
 * Builds objects from JSON templates and from a live object through Instantiate, then reads the
 * components back to see which values and assets arrived. Asset keys written in a template are
 * looked up among the assets given to AddAsset, so those calls have to come between Parse and
 * Instantiate. The last test copies a live object instead and follows one material through
 * sharedMaterial() and material() on both the original and the copy.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/Template.h"

using namespace engine;
using namespace rt;

namespace {

// The checks in the first test repeat these values, so change both together. The material key
// appears twice, on the line and on the child "fragment", and both must end up with the same
// Material object.
const char* kTemplate = R"({
  "name": "piece",
  "components": [
    {"type": "SpriteRenderer", "sprite": "image/ball1", "color": [1, 0.5, 0, 0.75], "sortingOrder": 3, "flipX": true},
    {"type": "LineRenderer", "positions": [[0, 0, 0], [1, 2, 0]], "startWidth": 0.05, "endWidth": 0.1,
     "startColor": [1, 0.32, 0.13, 1], "useWorldSpace": false, "material": "3dpref/RotaterMat"}
  ],
  "children": [
    {"name": "fx", "components": [
      {"type": "ParticleSystem", "startColor": [0, 1, 0, 1], "startLifetime": 0.5, "startSpeed": 4,
       "startSize": 0.3, "burstCount": 12, "rateOverTime": 0, "duration": 2, "looping": true, "playOnAwake": false}
    ]},
    {"name": "fragment", "components": [{"type": "MeshRenderer", "material": "3dpref/RotaterMat", "sortingOrder": -2}]},
    {"name": "cam", "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": [0, 0, 0, 1]}]}
  ]
})";

} // namespace

TEST(RenderTemplates, FieldsAndAssetsComeFromTemplates) {
    RenderApp r;
    auto tex = Texture::CreateSolid(64, 64, Color::White(), "image/ball1");
    auto sprite = Sprite::FromTexture(tex);
    sprite->setKey("image/ball1");
    auto mat = Material::Create({1, 1, 1, 0.5f});
    mat->setKey("3dpref/RotaterMat");
    auto t = Template::Parse(kTemplate, "piece.prefab");
    ASSERT_TRUE(t);
    // The strings must match the template's keys exactly. The checks below compare pointers, so an
    // equal copy of the sprite or material would not pass.
    t->AddAsset("image/ball1", sprite);
    t->AddAsset("3dpref/RotaterMat", mat);
    auto piece = Instantiate(*t);
    ASSERT_TRUE(piece);

    auto sr = piece->GetComponent<SpriteRenderer>();
    ASSERT_TRUE(sr);
    EXPECT_EQ(sr->sprite(), sprite);
    // These four channel values are exact in binary, so plain equality works. 0.1 is not, hence
    // the float comparison for endWidth below.
    EXPECT_EQ(sr->color, (Color{1, 0.5f, 0, 0.75f}));
    EXPECT_EQ(sr->sortingOrder, 3);
    EXPECT_TRUE(sr->flipX);

    auto lr = piece->GetComponent<LineRenderer>();
    ASSERT_EQ(lr->positionCount(), 2);
    EXPECT_EQ(lr->GetPosition(1), Vec3(1, 2, 0));
    EXPECT_FLOAT_EQ(lr->endWidth, 0.1f);
    EXPECT_FALSE(lr->useWorldSpace);
    EXPECT_EQ(lr->sharedMaterial(), mat);

    auto ps = piece->Find("fx")->GetComponent<ParticleSystem>();
    EXPECT_EQ(ps->burstCount, 12);
    EXPECT_TRUE(ps->looping);
    EXPECT_FALSE(ps->isPlaying()) << "playOnAwake false was read before Awake";
    EXPECT_FLOAT_EQ(ps->startSpeed, 4);

    auto mr = piece->Find("fragment")->GetComponent<MeshRenderer>();
    EXPECT_EQ(mr->sharedMaterial(), mat);
    EXPECT_EQ(mr->sortingOrder, -2);
    EXPECT_FLOAT_EQ(piece->Find("cam")->GetComponent<Camera>()->orthographicSize, 5);
}

TEST(RenderTemplates, AnUnknownSpriteKeyFailsTheInstance) {
    RenderApp r;
    LogCapture log;
    auto t = Template::Parse(R"({"name":"x","components":[{"type":"SpriteRenderer","sprite":"image/none"}]})", "x.prefab");
    // No AddAsset call came before, so the key finds nothing. The result is no object at all, not
    // an object that lacks its sprite.
    EXPECT_FALSE(Instantiate(*t));
    EXPECT_TRUE(log.Has("image/none"));
}

TEST(RenderTemplates, CopiesShareAssetsButNotOwnMaterials) {
    RenderApp r;
    auto go = GameObject::Create("fragment");
    auto mr = go->AddComponent<MeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->triangles = {0, 1, 2};
    mr->setMesh(mesh);
    auto shared = Material::Create();
    mr->setSharedMaterial(shared);
    mr->material()->color = {1, 1, 1, 0.25f}; // the fade of one fragment
    EXPECT_EQ(shared->color.a, 1.0f) << "material() copies before changing";
    // Once material() has made the private copy, sharedMaterial() returns that copy too, not the
    // material set above.
    EXPECT_NE(mr->sharedMaterial(), shared);

    auto copy = Instantiate(*go);
    ASSERT_TRUE(copy);
    auto cr = copy->GetComponent<MeshRenderer>();
    EXPECT_EQ(cr->mesh(), mesh);
    EXPECT_EQ(cr->sharedMaterial()->color.a, 0.25f);
    // The copy starts at the original's faded alpha of 0.25. Writing 0.5 through material() must
    // leave the original at 0.25, although both still use one mesh.
    cr->material()->color.a = 0.5f;
    EXPECT_EQ(mr->material()->color.a, 0.25f) << "the copy changes only its own";
}
