#include "tests/level/LevelFixture.h"

#include "engine/input/Input.h"
#include "src/level/BaseMotion.h"
#include "src/level/EditingAnima.h"
#include "src/level/EditingObj.h"
#include "src/level_records/enObjType.h"

namespace leveltest {
namespace {

// Stand-ins of the three motion components, as the objects' module writes them: static hooks
// that add the component when their type key is set, and instance operations the base calls.
template <const char* Name, const char* Key> class TraceMotion : public BaseMotion {
public:
    static constexpr const char* kTypeName = Name;
    const char* TypeName() const override { return kTypeName; }

    // Being a static of a template, there is a separate flag for each instantiation, which is why
    // the fixture sets three.
    static inline bool tracing = false; // the registry outlives the test that registers

    static void Load(BaseObject& obj) {
        if (!tracing) return;
        // Logged before the key is read, so the line appears for objects that get no component as
        // well.
        KindLog::events.push_back(std::string("load ") + Name);
        if (obj.GetInt(Key, 0) != 0) obj.gameObject()->AddComponent<TraceMotion>();
    }
    static void Save(BaseObject& obj) {
        if (!tracing) return;
        KindLog::events.push_back(std::string("save ") + Name);
        // Saves whether the component is present, not the number it was loaded from: anima_tp:2
        // comes back as anima_tp:1, and a component that is absent is written as 0.
        obj.AddVal(Key, BaseMotion::Of(obj, Name) ? 1 : 0);
    }
    // Takes no look at the object, so "attach Rotater" is logged for a stone without a Rotater.
    static void AttachObj(BaseObject&, engine::Transform*) {
        if (tracing) KindLog::events.push_back(std::string("attach ") + Name);
    }
    void Update() override { KindLog::events.push_back(std::string("step ") + Name); }
    void MoveLinkObjs(const engine::Vec3& d) override {
        // The x shift is cut to a whole number to keep the expected text simple: {3, 0, 0} gives
        // "links Mover 3".
        KindLog::events.push_back(std::string("links ") + Name + " " + std::to_string(int(d.x)));
    }
    void ResetPirthPoint() override { KindLog::events.push_back(std::string("reset ") + Name); }
    void MoveToBirthPoint() override { KindLog::events.push_back(std::string("home ") + Name); }
    void onTouch() override { KindLog::events.push_back(std::string("touched ") + Name); }
};
// Pointers used as template arguments need objects with static storage, so these are named arrays
// and not string literals.
constexpr char kMover[] = "Mover", kMoverKey[] = "move_tp";
constexpr char kRotater[] = "Rotater", kRotaterKey[] = "rot_mt";
constexpr char kAnimer[] = "Animer", kAnimerKey[] = "anima_tp";
using Mover = TraceMotion<kMover, kMoverKey>;
using Rotater = TraceMotion<kRotater, kRotaterKey>;
// Registered without AttachObj, as the Animer has none.
using AnimerBase = TraceMotion<kAnimer, kAnimerKey>;

class Motion_ : public LevelFixture {
protected:
    // The order of registration decides the order of the load and save hooks, and thus the order
    // of the saved keys.
    Motion_() {
        BaseMotion::Register<Mover>();
        BaseMotion::Register<Rotater>();
        // Hooks are filled in by hand to leave AttachObj empty; the base has to skip it when
        // attaching.
        BaseMotion::Hooks animer;
        animer.Load = [](BaseObject& o) { AnimerBase::Load(o); };
        animer.Save = [](BaseObject& o) { AnimerBase::Save(o); };
        BaseMotion::Register("Animer", animer);
        Mover::tracing = Rotater::tracing = AnimerBase::tracing = true;
    }
    ~Motion_() override { Mover::tracing = Rotater::tracing = AnimerBase::tracing = false; }
};

TEST_F(Motion_, LoadSaveAndAttachInTheirOrder) {
    auto cfg = MakeCfg({Rec(EOT_Stone, "s", 0, 0, "move_tp:1|anima_tp:2")});
    ASSERT_TRUE(LoadAndWait(cfg));
    // Load hooks run in registration order before the object's own load end. Attaching follows
    // after it and in reverse, Rotater before Mover, with nothing for Animer.
    EXPECT_EQ(KindLog::events,
              (std::vector<std::string>{"load Mover", "load Rotater", "load Animer",
                                        "loadend s under Chapter", "attach Rotater", "attach Mover"}));
    auto s = Obj<Stone>("s");
    EXPECT_TRUE(BaseMotion::Of(*s, "Mover"));
    EXPECT_FALSE(BaseMotion::Of(*s, "Rotater")) << "a zero type key adds no component";
    EXPECT_TRUE(BaseMotion::Of(*s, "Animer"));

    KindLog::events.clear();
    auto rec = s->GetData();
    ASSERT_TRUE(rec);
    EXPECT_EQ(KindLog::events, (std::vector<std::string>{"save Mover", "save Rotater", "save Animer"}));
    // The collider part describes the template's 1 by 1 box, which the record did not mention.
    EXPECT_EQ(rec->szParams, "colltype:1|collw:1|colly:1|pymater:|move_tp:1|rot_mt:0|anima_tp:1");
}

TEST_F(Motion_, TouchLinksAndHomeReachTheComponents) {
    ASSERT_TRUE(LoadAndWait(MakeCfg({Rec(EOT_Stone, "s", 1, 1, "move_tp:1|anima_tp:2")})));
    auto s = Obj<Stone>("s");
    // The engine runs the components' own steps while they are enabled; switch them off to
    // watch the base alone.
    for (auto& m : s->gameObject()->GetComponents<BaseMotion>())
        m->setEnabled(false);
    KindLog::events.clear();

    // The stone has both a Mover and an Animer, yet the touch reaches the Animer alone, while
    // links, reset and home reach the Mover alone.
    s->onTouch();
    s->onLinkMove({3, 0, 0});
    EXPECT_EQ(s->gameObject()->transform().position(), engine::Vec3(4, 1, 0));
    // Takes the present place (1 + 3, 1) as the new birth point; the object is then moved away so
    // that the return can be seen.
    s->ResetPirthPoint();
    EXPECT_EQ(s->GetBirthPoint(), engine::Vec3(4, 1, 0));
    s->gameObject()->transform().setLocalPosition({9, 9, 0});
    s->MoveToBirthPoint();
    EXPECT_EQ(s->gameObject()->transform().localPosition(), engine::Vec3(4, 1, 0));
    EXPECT_EQ(KindLog::events, (std::vector<std::string>{"touch s", "touched Animer", "links Mover 3",
                                                         "reset Mover", "home Mover"}));

    // The editing preview runs one frame of each motion, then the object's own frame.
    KindLog::events.clear();
    // The components are still disabled, so these steps can come only from EditingAnima and not
    // from the engine.
    s->gameObject()->AddComponent<EditingAnima>();
    Frames(1);
    EXPECT_EQ(KindLog::events, (std::vector<std::string>{"step Mover", "step Animer"}));
}

TEST_F(Motion_, EditingPumpWatchesControlS) {
    auto go = engine::GameObject::Create("Editing");
    auto ed = go->AddComponent<EditingObj>();
    std::vector<std::string> infos;
    // Replaces the fixture's sink for Info messages. It captures a local by reference, so it is
    // taken out again before the test ends.
    auto sink = engine::Log::SetSink([&](engine::LogLevel l, const std::string& m) {
        if (l == engine::LogLevel::Info) infos.push_back(m);
    });
    bool fired = false;
    libCommon::DelayEvent::AddEvent([&] { fired = true; }, 10);

    engine::Input::BeginFrame();
    engine::Input::PressKey(engine::KeyCode::S); // S without Control: nothing
    ed->Update();
    // S is let go in the same step in which Control goes down, so this pair must not count as
    // Control+S.
    engine::Input::BeginFrame();
    engine::Input::ReleaseKey(engine::KeyCode::S);
    engine::Input::PressKey(engine::KeyCode::LeftControl);
    ed->Update();
    EXPECT_TRUE(ed->bCtrlDown);
    engine::Input::BeginFrame();
    engine::Input::PressKey(engine::KeyCode::S);
    ed->Update();
    EXPECT_TRUE(ed->bCSDown);
    // Pressing S with Control held just sets the flag; the save message comes when S is released.
    EXPECT_TRUE(infos.empty());
    engine::Input::BeginFrame();
    engine::Input::ReleaseKey(engine::KeyCode::S);
    ed->Update();
    EXPECT_EQ(infos, std::vector<std::string>{"save!!!!"});
    engine::Input::BeginFrame();
    engine::Input::ReleaseKey(engine::KeyCode::LeftControl);
    ed->Update();
    EXPECT_FALSE(ed->bCtrlDown);
    engine::Log::SetSink(sink);

    // No application frame runs in this test, so the event can be fired only by ed->Update().
    engine::Clock::Advance(20000);
    ed->Update();
    EXPECT_TRUE(fired) << "the editing scene pumps the shared delayed events";
}

} // namespace
} // namespace leveltest
