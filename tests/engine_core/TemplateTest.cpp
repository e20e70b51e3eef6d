/*
 * Exercises the path from JSON text through Template::Parse and Instantiate to live objects, and
 * the loading of whole scenes from files. Component types have to be in the registry before a
 * template naming them is built, so the tests construct Registered first. Broken input is expected
 * to leave an error in the log and no object behind, and a broken scene entry must not take its
 * neighbours with it. The scene test installs a loader and clears it again at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "engine/core/SceneManager.h"
#include "engine/serialize/ComponentRegistry.h"
#include "engine/serialize/Instantiate.h"
#include "engine/serialize/SceneFile.h"

using namespace engine;

namespace {
struct Probe : Recorder {
    BP_TYPE_NAME("Probe")
    void Awake() override { speedAtAwake = speed; }
    float speedAtAwake = 0;
};
} // namespace

namespace {
struct Registered {
    Registered() { ComponentRegistry::Register<Recorder>(); }
};

// target is a path from the template's root to an object that the children list creates, so it can
// be resolved only once the tree stands. Head is inactive and must still be found.
const char* kGood = R"({
  "name": "Piece", "tag": "Obj",
  "transform": {"position": [1, 2, 0], "rotation": [0, 0, 90], "scale": [2, 2, 1]},
  "components": [{"type": "Recorder", "speed": 3.5, "label": "hi", "points": [[0,0],[1,1]], "target": "Body/Head"}],
  "children": [{"name": "Body", "children": [{"name": "Head", "active": false}]}]
})";
} // namespace

TEST(Template, InstantiateSetsEveryFieldBeforeAwake) {
    Headless h;
    Registered reg;
    ComponentRegistry::Register<Probe>();
    auto t = Template::Parse(R"({"name":"x","components":[{"type":"Probe","speed":7}]})", "probe.prefab");
    ASSERT_TRUE(t);
    auto go = Instantiate(*t);
    ASSERT_TRUE(go);
    EXPECT_EQ(go->GetComponent<Probe>()->speedAtAwake, 7);
}

TEST(Template, BuildsTreeWithTransformsAndReferences) {
    Headless h;
    Registered reg;
    auto t = Template::Parse(kGood, "piece.prefab");
    ASSERT_TRUE(t);
    auto parent = GameObject::Create("board");
    auto go = Instantiate(*t, &parent->transform());
    ASSERT_TRUE(go);
    EXPECT_EQ(go->parent(), parent.Get());
    EXPECT_EQ(go->tag(), "Obj");
    EXPECT_NEAR(go->transform().localEulerAngles().z, 90, 1e-3);
    auto rec = go->GetComponent<Recorder>();
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->speed, 3.5f);
    EXPECT_EQ(rec->label, "hi");
    ASSERT_EQ(rec->points.size(), 2u);
    EXPECT_EQ(rec->target.Get(), go->Find("Body/Head"));
    EXPECT_FALSE(go->Find("Body/Head")->activeSelf());
    EXPECT_TRUE(h.errors.empty());
}

TEST(Template, CopyOfLiveObjectIsDeepAndReferencesPointIntoTheCopy) {
    Headless h;
    Registered reg;
    auto t = Template::Parse(kGood, "piece.prefab");
    auto original = Instantiate(*t);
    auto rec = original->GetComponent<Recorder>();
    rec->speed = 9;
    rec->points.push_back({5, 5});
    auto outside = GameObject::Create("outside");

    auto copy = Instantiate(*original);
    ASSERT_TRUE(copy);
    auto crec = copy->GetComponent<Recorder>();
    EXPECT_EQ(crec->speed, 9);
    EXPECT_EQ(crec->points.size(), 3u);
    EXPECT_EQ(crec->target.Get(), copy->Find("Body/Head"));
    // A member-by-member copy would still point at the original's Head.
    EXPECT_NE(crec->target.Get(), original->Find("Body/Head"));

    rec->target = outside;
    auto copy2 = Instantiate(*original);
    EXPECT_EQ(copy2->GetComponent<Recorder>()->target.Get(), outside.Get()) << "outside references are kept";
}

TEST(Template, MalformedInputLogsFileAndFieldAndYieldsNothing) {
    struct Case {
        const char* text;
        const char* expectInLog;
    } cases[] = {
        {"{not json", "bad.prefab: not valid JSON"},
        {"[1,2]", "a template is a JSON object"},
        {R"({"name":"x","components":[{"type":"Nope"}]})", "unknown component type 'Nope'"},
        {R"({"name":"x","components":[{"type":"Recorder","speed":"fast"}]})", "Recorder.speed"},
        {R"({"name":"x","components":[{"type":"Recorder","target":"No/Where"}]})", "no object at path 'No/Where'"},
        {R"({"name":"x","transform":{"position":"here"}})", "x.transform.position"},
        {R"({"name":5})", "name"},
        {R"({"name":"x","children":[{"name":"y","active":"yes"}]})", "x/y.active"},
    };
    for (auto& c : cases) {
        // A new Headless per case clears the journal and the collected errors, so one case cannot
        // satisfy the checks of another.
        Headless h;
        Registered reg;
        size_t before = h.app.activeScene().roots().size();
        auto t = Template::Parse(c.text, "bad.prefab");
        Ref<GameObject> go = t ? Instantiate(*t) : Ref<GameObject>();
        EXPECT_FALSE(go) << c.text;
        EXPECT_EQ(h.app.activeScene().roots().size(), before) << c.text;
        EXPECT_TRUE(h.Logged(c.expectInLog)) << c.text << " → " << (h.errors.empty() ? "" : h.errors[0]);
        EXPECT_TRUE(Recorder::Journal().empty()) << "no lifecycle call for a rejected tree";
    }
}

TEST(SceneFile, LoadsObjectsAndSkipsBrokenOnes) {
    Headless h;
    Registered reg;
    auto dir = std::filesystem::temp_directory_path() / ("bp_scene_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(dir / "Main.json") << R"({"name":"Main","objects":[
        {"name":"Canvas","children":[{"name":"ui","components":[{"type":"Recorder"}]}]},
        {"name":"Broken","components":[{"type":"Missing"}]},
        {"name":"Camera"}]})";
    std::ofstream(dir / "Bad.json") << "{]";
    SceneFile::Install(dir.string());

    SceneManager::LoadScene("Main");
    h.Frames(2);
    EXPECT_NE(GameObject::FindByPath("Canvas/ui"), nullptr);
    EXPECT_NE(GameObject::FindByPath("Camera"), nullptr);
    EXPECT_EQ(GameObject::FindByPath("Broken"), nullptr);
    EXPECT_TRUE(h.Logged("Main.json"));
    // Two frames ran but ui saw one Update: the load takes up the other frame.
    EXPECT_EQ(GameObject::FindByPath("Canvas/ui")->GetComponent<Recorder>()->updates, 1);

    SceneManager::LoadScene("Bad");
    h.Frames(1);
    // The old scene goes even though the new file cannot be read as one.
    EXPECT_EQ(GameObject::FindByPath("Canvas"), nullptr);
    EXPECT_TRUE(h.Logged("Bad.json: not a scene"));
    SceneManager::LoadScene("Absent");
    h.Frames(1);
    EXPECT_TRUE(h.Logged("Absent.json: scene file not found"));
    std::filesystem::remove_all(dir);
    // The loader is set on SceneManager itself, not on h, so it has to be cleared or later tests
    // could look in the removed directory.
    SceneManager::SetLoader(nullptr);
}
