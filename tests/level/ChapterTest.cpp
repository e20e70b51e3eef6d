/*
 * Loads small boards built from record lists and checks what the chapter makes of them: load
 * order, names, lists by kind, stars, win timing, restart, the fall-out line and the handling of
 * bad records. A test typically builds a config with MakeCfg, loads it, steps the game with Frames
 * or RunMs, then looks objects up by name. The fixture's requests, sent, errors and app->opened
 * collect what the chapter asked for, reported, logged and opened, and the checks read them
 * afterwards. Objects are removed and delayed work runs only as frames pass, so the frame steps
 * between calls are part of what is tested.
 */
#include "tests/level/LevelFixture.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/DownPanel.h"
#include "src/level_records/enObjType.h"

namespace leveltest {
namespace {

using Chapter_ = LevelFixture;

TEST_F(Chapter_, LoadsRecordByRecordAndWiresOnceAllExist) {
    asyncTemplates = true; // each template answers on a later frame, as bundles do
    auto cfg = MakeCfg({Rec(EOT_Stone, "s1", 0, 0), Rec(EOT_Stone, "", 2, 0), Rec(EOT_Ball, "", 4, 3)});
    bool done = false;
    chapter->Load(cfg, [&] { done = true; });

    // No frame has run since Load, so the first template is still unanswered and a second request
    // here would mean records load in parallel.
    EXPECT_EQ(requests, std::vector<std::string>{"obj/Stone"})
        << "the next record waits for the previous object";
    EXPECT_TRUE(chapter->IsLoading());
    Frames(1);
    // The same frame that delivers s1's template also sends the next request, so a record costs no
    // extra idle frame.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(Obj<Stone>("s1")) << "the first object exists before the second is asked for";
    // The limit of ten frames makes a load that never finishes fail at the assert below instead of
    // hanging the run.
    for (int i = 0; i < 10 && !done; ++i)
        Frames(1);
    ASSERT_TRUE(done);
    EXPECT_EQ(requests, (std::vector<std::string>{"obj/Stone", "obj/Stone", "obj/Ball"}));

    // Generated names: class, "_", the number of objects already under the chapter.
    EXPECT_EQ(cfg->dataSet[1].szName, "Stone_1");
    // The made-up name is written back into the record, which is why it can be read from cfg. Two
    // objects stood under the chapter when the ball was made, hence the 2.
    EXPECT_EQ(cfg->dataSet[2].szName, "Ball_2");
    ASSERT_TRUE(Obj<Ball>("Ball_2"));

    // Placement from the record.
    auto ball = Obj<Ball>("Ball_2");
    EXPECT_EQ(ball->gameObject()->transform().localPosition(), engine::Vec3(4, 3, 0));
    EXPECT_EQ(ball->GetBirthPoint(), engine::Vec3(4, 3, 0));
    // This compares addresses, not contents: a copy of the record with equal values would fail.
    EXPECT_EQ(ball->GetCfg().get(), &cfg->dataSet[2]) << "the object writes into the chapter's own record";

    // Wiring ran after every object was loaded, in record order, with the chapter's transform.
    auto s1 = Obj<Stone>("s1");
    // s1 is the first object made, yet it sees three at its load-end call. Wiring during the load
    // would have shown it fewer.
    EXPECT_EQ(s1->objectsAtLoadEnd, 3u);
    EXPECT_EQ(KindLog::events,
              (std::vector<std::string>{"loadend s1 under Chapter", "loadend Stone_1 under Chapter"}));
    EXPECT_EQ(chapter->GetAllObj().size(), 3u);
    EXPECT_EQ(chapter->BallList().size(), 1u);
    EXPECT_EQ(sent, std::vector<std::string>{"Start/AddChCount?userID=0&chID=0"});
    // The streamed message is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Chapter_, SortsByKindAndNumbersCoinsAndTeleportsAgainOnRestart) {
    auto cfg =
        MakeCfg({Rec(EOT_Teleport, "t1", 0, 0), Rec(EOT_Bonus, "c1", 1, 0), Rec(EOT_Aim, "a1", 2, 0),
                 Rec(EOT_Teleport, "t2", 3, 0), Rec(EOT_Helper, "h1", 4, 0), Rec(EOT_Bonus, "c2", 5, 0),
                 Rec(EOT_Ball, "b1", 6, 0), Rec(EOT_Teleport, "t3", 7, 0)});
    // The first pass loads the board and the second restarts it, with the same expectations.
    // Counters that were not reset would give t1 the id 4 and c1 the id 3 on the second pass, and
    // lists that were not cleared would double in size.
    for (int play = 0; play < 2; ++play) {
        if (play == 0)
            ASSERT_TRUE(LoadAndWait(cfg));
        else {
            chapter->Restart();
            // The rebuild comes 300 ms after Restart, so 320 ms leaves about one frame to spare.
            RunMs(320);
        }
        SCOPED_TRACE(play);
        EXPECT_EQ(Obj<Teleport>("t1")->myId, 1);
        EXPECT_EQ(Obj<Teleport>("t2")->myId, 2);
        // Ids count within a kind, in record order: t3 is the eighth record but the third
        // teleport.
        EXPECT_EQ(Obj<Teleport>("t3")->myId, 3);
        EXPECT_EQ(Obj<Bonus>("c1")->Id(), 1);
        EXPECT_EQ(Obj<Bonus>("c2")->Id(), 2);
        EXPECT_EQ(chapter->AimList().size(), 1u);
        EXPECT_EQ(chapter->BallList().size(), 1u);
        EXPECT_EQ(chapter->BonusList().size(), 2u);
        EXPECT_EQ(chapter->HelpList().size(), 1u);
    }
    chapter->HideHelps();
    EXPECT_EQ(Obj<Helper>("h1")->hides, std::vector<bool>{true});
    EXPECT_EQ(sent.size(), 2u) << "every build of the board is reported";
}

// Stars are (base + collected scores) / (base + scores of the board's coins) × 3, rounded down.
// With base 2 and three coins of 1, collecting two gives 4/5 × 3 = 2.4, so 2 stars. A board
// without coins gives base/base × 3 = 3.
TEST_F(Chapter_, StarsFromCollectedCoins) {
    struct Case {
        float base;
        std::vector<float> coinScores; // 0: the chapter's fBaseScore counts
        std::vector<int> collected;    // coin ids, in order of collection
        int stars;
        std::vector<int> ids;
    } cases[] = {
        {1, {}, {}, 3, {}},
        {1, {2, 2}, {}, 0, {}},   // 1/5 × 3 = 0.6
        {1, {2, 2}, {2}, 1, {2}}, // 3/5 × 3 = 1.8
        {1, {2, 2}, {2, 1}, 3, {2, 1}},
        {1, {0, 4}, {1}, 1, {1}},          // a coin of score 0 counts fBaseScore: (1+1)/6 × 3 = 1
        {2, {1, 1, 1}, {1, 2}, 2, {1, 2}}, // 4/5 × 3 = 2.4
    };
    for (auto& c : cases) {
        std::vector<ChapterData> recs;
        for (size_t i = 0; i < c.coinScores.size(); ++i) {
            std::string p =
                c.coinScores[i] == 0 ? "bscore:0" : "bscore:" + ParamMap::FormatFloat(c.coinScores[i]);
            // Names count from 1 in record order, as coin ids do, so id 2 in a case's list is the
            // object named coin2.
            recs.push_back(Rec(EOT_Bonus, "coin" + std::to_string(i + 1), float(i), 0, p));
        }
        auto cfg = MakeCfg(recs);
        cfg->fBaseScore = c.base;
        // The cases reuse the names coin1, coin2 and so on, so the previous board is closed and
        // given a frame to disappear before the next lookup by name.
        chapter->CloseCh();
        Frames(1);
        ASSERT_TRUE(LoadAndWait(cfg));
        for (int id : c.collected)
            chapter->UseCoins(*Obj<Bonus>("coin" + std::to_string(id)));
        // DoSucess writes the stars through this argument. Starting at -1 keeps an untouched value
        // apart from a real result of 0.
        int stars = -1;
        auto ids = chapter->DoSucess(stars);
        EXPECT_EQ(stars, c.stars) << "base " << c.base << ", " << c.coinScores.size() << " coins, "
                                  << c.collected.size() << " collected";
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(Chapter_, EmptyChapterStillGetsLineCameraAndScore) {
    auto cfg = MakeCfg({});
    cfg->fBaseScore = 2;
    ASSERT_TRUE(LoadAndWait(cfg, 0)) << "finishes within the call";
    // With no coins the total is the base score alone, so the result below is 2/2 × 3 = 3 stars.
    EXPECT_FLOAT_EQ(chapter->TotalScore(), 2);
    EXPECT_NE(chapter->gameObject()->Find("DownPanel"), nullptr);
    int stars = 0;
    EXPECT_TRUE(chapter->DoSucess(stars).empty());
    EXPECT_EQ(stars, 3);
}

TEST_F(Chapter_, WonOneSecondAfterArrivalsReachAims) {
    // Aims above the balls: only the arrivals the test reports count.
    auto cfg = MakeCfg({Rec(EOT_Aim, "a1", -2, 5), Rec(EOT_Aim, "a2", 2, 5), Rec(EOT_Ball, "b1", -2, 0),
                        Rec(EOT_Ball, "b2", 2, 0)});
    ASSERT_TRUE(LoadAndWait(cfg));
    auto a1 = Obj<Aim>("a1");
    chapter->onSucess(*a1, *Obj<Ball>("b1"));
    // Two seconds is twice the win delay, so a win wrongly started by the first arrival would have
    // opened its window by now.
    RunMs(2000);
    EXPECT_TRUE(app->opened.empty()) << "one arrival of two";

    chapter->onSucess(*a1, *Obj<Ball>("b2")); // two balls in the same aim count twice
    // The wait is measured from the arrival that completes the count, not from the first one.
    int64_t arrivedAt = engine::Time::frameCount();
    chapter->onSucess(*a1, *Obj<Ball>("b2")); // a further arrival does not open it again
    RunMs(1100);
    ASSERT_EQ(app->opened.size(), 1u);
    EXPECT_EQ(app->opened[0].name, "UISucess");
    EXPECT_FLOAT_EQ(app->opened[0].fade, 0.5f);
    int64_t waited = app->opened[0].frame - arrivedAt;
    // One second is 60 frames. The range allows one frame less and two more for where in a frame
    // the timer starts and fires.
    EXPECT_GE(waited, 59);
    EXPECT_LE(waited, 62) << "1000 ms at 60 frames a second";
    // The extra arrival is still counted, giving 3 for two aims, although it opens no second
    // window.
    EXPECT_EQ(chapter->SucessCount(), 3);
}

TEST_F(Chapter_, BallsFallIntoAimsThroughPhysics) {
    auto cfg = MakeCfg({Rec(EOT_Aim, "a1", 0, 0), Rec(EOT_Ball, "b1", 0, 2)});
    ASSERT_TRUE(LoadAndWait(cfg));
    RunMs(1000); // ~0.64 s to fall 2 units
    auto ball = Obj<Ball>("b1");
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->arrivals, 1);
    // A static body is no longer moved by gravity, so the ball stays where it arrived.
    EXPECT_EQ(ball->GetRigidbody()->bodyType(), engine::RigidbodyType2D::Static);
    // The ball lands at about 0.64 s and the win follows a second later, at about 1.64 s. The two
    // runs together reach 2.1 s.
    RunMs(1100);
    ASSERT_EQ(app->opened.size(), 1u) << "one aim, one arrival";
}

TEST_F(Chapter_, WinAndOneBallForTwoAimsAndRestartCancelsAPendingWin) {
    auto cfg = MakeCfg({Rec(EOT_Aim, "a1", 0, 5), Rec(EOT_Ball, "b1", 0, 0)});
    ASSERT_TRUE(LoadAndWait(cfg));
    chapter->onSucess(*Obj<Aim>("a1"), *Obj<Ball>("b1"));
    // This stops halfway through the one-second delay, so the win is still pending when Restart is
    // called.
    RunMs(500);
    chapter->Restart();
    // Long enough for the old win's remaining 500 ms and for the rebuild at 300 ms, so a timer
    // that survived the restart would show itself.
    RunMs(1500);
    EXPECT_TRUE(app->opened.empty()) << "the board that was won is gone";
    EXPECT_EQ(chapter->SucessCount(), 0);

    // The ball starts at x = 10, far from both aims, so physics adds no arrival to the one
    // reported by hand.
    auto two = MakeCfg({Rec(EOT_Aim, "a1", 0, 0), Rec(EOT_Aim, "a2", 3, 0), Rec(EOT_Ball, "b1", 10, 2)});
    chapter->CloseCh();
    Frames(1);
    ASSERT_TRUE(LoadAndWait(two));
    chapter->onSucess(*Obj<Aim>("a1"), *Obj<Ball>("b1"));
    RunMs(3000);
    EXPECT_TRUE(app->opened.empty()) << "two aims and one ball is never won";
}

TEST_F(Chapter_, CloseAndRestart) {
    auto cfg = MakeCfg({Rec(EOT_Stone, "s1", 0, 0), Rec(EOT_Ball, "b1", 1, 1)});
    ASSERT_TRUE(LoadAndWait(cfg));
    // A shattering fragment lying outside the chapter's object.
    auto fragment = engine::GameObject::Create("fragment");
    // The fragment is not a child of the chapter, so clearing the children would miss it; the tag
    // is what marks it for removal.
    fragment->setTag("destpiece");
    auto oldBall = Obj<Ball>("b1");

    chapter->Restart();
    Frames(1);
    EXPECT_FALSE(fragment) << "fragments go wherever they are";
    EXPECT_FALSE(oldBall);
    EXPECT_EQ(chapter->gameObject()->children().size(), 0u);
    // One frame plus 250 ms is about 267 ms, still short of the 300 ms delay. The next 100 ms
    // carry the clock past it.
    RunMs(250);
    EXPECT_EQ(chapter->gameObject()->children().size(), 0u) << "rebuilt only 300 ms later";
    RunMs(100);
    ASSERT_TRUE(Obj<Ball>("b1"));
    EXPECT_TRUE(Obj<Stone>("s1"));
    EXPECT_NE(chapter->gameObject()->Find("DownPanel"), nullptr);
    EXPECT_EQ(sent.size(), 2u);

    // A restart replaced by a load of another chapter does not build on top of it.
    chapter->Restart();
    // The new load starts while the restart is pending and without a CloseCh, so Load itself must
    // make the pending rebuild harmless.
    auto next = MakeCfg({Rec(EOT_Stone, "other", 0, 0)});
    Frames(1);
    ASSERT_TRUE(LoadAndWait(next));
    // Runs past the 300 ms at which the abandoned restart would have rebuilt its board.
    RunMs(500);
    EXPECT_TRUE(Obj<Stone>("other"));
    EXPECT_FALSE(Obj<Ball>("b1"));
    EXPECT_EQ(chapter->GetAllObj().size(), 1u);
}

TEST_F(Chapter_, AnAnswerForAClosedLoadIsDroppedAndDoesNotAdvanceTheNextLoad) {
    asyncTemplates = true;
    auto first = MakeCfg({Rec(EOT_Stone, "old1", 0, 0), Rec(EOT_Ball, "old2", 1, 0), Rec(EOT_Ball, "old3", 2, 0)});
    bool firstDone = false;
    chapter->Load(first, [&] { firstDone = true; });
    Frames(1);
    ASSERT_TRUE(Obj<Stone>("old1"));
    ASSERT_EQ(requests.size(), 2u) << "old2's template is on its way";

    // Another chapter replaces the board before old2's template arrives: its answer comes first.
    chapter->CloseCh();
    // No frame runs between CloseCh and the next Load, so old2's answer is still outstanding when
    // the new load begins.
    auto second = MakeCfg({Rec(EOT_Stone, "new1", 0, 0), Rec(EOT_Ball, "new2", 1, 0)});
    bool secondDone = false;
    chapter->Load(second, [&] { secondDone = true; });
    Frames(1);
    EXPECT_FALSE(Obj<Ball>("old2")) << "the late object is destroyed";
    // The three requests are for old1, old2 and new1. Asking for old3, or moving on to new2 too
    // early, would make a fourth.
    EXPECT_EQ(requests.size(), 3u) << "the late answer neither asks for old3 nor moves the new load on";
    for (int i = 0; i < 10 && !secondDone; ++i)
        Frames(1);
    ASSERT_TRUE(secondDone);
    // The callback of a load that was closed is not called, even after the next load completes.
    EXPECT_FALSE(firstDone);
    EXPECT_EQ(requests, (std::vector<std::string>{"obj/Stone", "obj/Ball", "obj/Stone", "obj/Ball"}));
    ASSERT_EQ(chapter->GetAllObj().size(), 2u);
    // Address checks again: the objects must point into the second config's records, not the
    // first's.
    EXPECT_EQ(chapter->GetAllObj()[0]->GetCfg().get(), &second->dataSet[0]);
    EXPECT_EQ(chapter->GetAllObj()[1]->GetCfg().get(), &second->dataSet[1]);
    EXPECT_EQ(chapter->BallList().size(), 1u);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Chapter_, DelObjAndFailDropTheObject) {
    auto cfg = MakeCfg({Rec(EOT_Stone, "s1", 0, 0), Rec(EOT_Ball, "keep", 1, 1, "ballfail:1")});
    ASSERT_TRUE(LoadAndWait(cfg));
    chapter->DelObj(Obj<Stone>("s1")->gameObject());
    // The object leaves the chapter's list at once, while the object itself is checked only after
    // a frame has passed.
    EXPECT_EQ(chapter->GetAllObj().size(), 1u);
    Frames(1);
    EXPECT_FALSE(Obj<Stone>("s1"));
    int seen = 0;
    chapter->ForEach([&](BaseObject&) { ++seen; });
    EXPECT_EQ(seen, 1);
}

TEST_F(Chapter_, FallOutLineBelowTheBoard) {
    // The rows fit y = -(ortho + heightAdd / 2 + 5.5). For 5 and 4 that is -(5 + 2 + 5.5) = -12.5,
    // and for 9.6 and 2 it is -(9.6 + 1 + 5.5) = -16.1.
    struct Case {
        float ortho, heightAdd, y;
    } cases[] = {{5, 4, -12.5f}, {5, 0, -10.5f}, {9.6f, 2, -16.1f}};
    for (auto& c : cases) {
        // Set before the load, because the line is placed from the camera's size while the board
        // is built.
        camera->orthographicSize = c.ortho;
        auto cfg = MakeCfg({});
        cfg->fHeightAdd = c.heightAdd;
        chapter->CloseCh();
        Frames(1);
        ASSERT_TRUE(LoadAndWait(cfg));
        auto* line = chapter->gameObject()->Find("DownPanel");
        ASSERT_NE(line, nullptr);
        EXPECT_FLOAT_EQ(line->transform().localPosition().y, c.y) << c.ortho << " " << c.heightAdd;
        auto box = line->GetComponent<engine::BoxCollider2D>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isTrigger());
        // Five of the 5.5 units in the line's offset are half of this height, so the top edge of a
        // centred box lies half a unit below ortho + heightAdd / 2.
        EXPECT_EQ(box->size(), engine::Vec2(1000, 10));
        EXPECT_TRUE(line->GetComponent<DownPanel>());
    }
}

TEST_F(Chapter_, BallsFallingOffTheBoardAreLost) {
    auto cfg = MakeCfg({Rec(EOT_Ball, "lost", 0, 0), Rec(EOT_Ball, "spare", 3, 0, "ballfail:1"),
                        Rec(EOT_Stone, "rock", -3, 0, "rigType:0")});
    cfg->fHeightAdd = 4; // line at y = -12.5
    ASSERT_TRUE(LoadAndWait(cfg));
    auto lost = Obj<Ball>("lost");
    auto spare = Obj<Ball>("spare");
    RunMs(2500); // 12.5 units take about 1.6 s
    ASSERT_TRUE(lost);
    // The ball is told of its loss exactly once and still exists afterwards, unlike the spare one.
    EXPECT_EQ(lost->fails, std::vector<int>{1});
    EXPECT_FALSE(spare) << "a ball marked ballfail is only removed";
    // The lost ball and the rock remain; the spare ball has left the list as well as the scene.
    EXPECT_EQ(chapter->GetAllObj().size(), 2u);
}

TEST_F(Chapter_, MalformedRecordsAreSkippedAndNamed) {
    // Records as stored: one broken record inside the list, the rest good.
    const char* text = R"({"$type":"ChapterCfg","id":9,"dataSet":[
        {"nType":10,"szName":"first","fXPos":0},
        {"nType":"ball","szName":"brokenRecord"},
        {"nType":0,"szName":"nothing"},
        {"nType":99,"szName":"farAway"},
        {"nType":3,"szName":"woodNoTemplate"},
        {"nType":4,"szName":"blockNoComponent"},
        {"nType":2,"szName":"badParams","szParams":"rigMass:heavy|rigGs:0.5|move_dir:x,1"},
        {"nType":10,"szName":"last","fXPos":2}]})";
    auto cfg = engine::DataAsset::ParseAs<ChapterCfg>(text, "ch0009.asset");
    ASSERT_TRUE(cfg);
    ASSERT_EQ(cfg->dataSet.size(), 7u) << "the broken record is dropped when read";
    // Records are numbered from 0 in the message, so record 1 is the second entry, whose nType is
    // text instead of a number.
    EXPECT_TRUE(ErrorMentions("ch0009.asset", "record 1"));

    ASSERT_TRUE(LoadAndWait(cfg)) << "a load with bad records still finishes";
    EXPECT_TRUE(Obj<Stone>("first"));
    EXPECT_TRUE(Obj<Stone>("last"));
    EXPECT_TRUE(ErrorMentions("'nothing'", "unknown kind"));
    EXPECT_TRUE(ErrorMentions("'farAway'", "unknown kind"));
    // A failed creation logs two errors: one naming the record, and one giving the reason together
    // with the template's path.
    EXPECT_TRUE(ErrorMentions("BaseObject.CreateNew null", "'woodNoTemplate'"));
    EXPECT_TRUE(ErrorMentions("obj/Wood", "template not found"));
    EXPECT_TRUE(ErrorMentions("BaseObject.CreateNew null", "'blockNoComponent'"));
    EXPECT_TRUE(ErrorMentions("obj/Block", "no Block component"));
    // Here the template did exist, so an instance was made before the missing component was
    // noticed, and it must not stay on the board.
    EXPECT_EQ(chapter->gameObject()->Find("blockNoComponent"), nullptr) << "the unusable instance is removed";

    // A value that is not a number: logged with the object and key, the template's value kept.
    auto bad = Obj<Ball>("badParams");
    ASSERT_TRUE(bad);
    EXPECT_TRUE(ErrorMentions("'badParams'", "'rigMass'"));
    EXPECT_FLOAT_EQ(bad->GetRigidbody()->mass(), 1);
    // The bad rigMass does not stop the rest of the parameter string: rigGs, which follows it, is
    // still applied.
    EXPECT_FLOAT_EQ(bad->GetRigidbody()->gravityScale(), 0.5f);
    // One unreadable part rejects the whole vector. The caller's default (-1, 0) comes back, not a
    // mix that keeps the valid 1 as y.
    EXPECT_EQ(bad->GetVec2("move_dir", {-1, 0}), engine::Vec2(-1, 0));
    EXPECT_TRUE(ErrorMentions("'move_dir'", "GetVec2"));
    // Of the seven records read, two have unknown kinds and two could not be created, which leaves
    // first, badParams and last.
    EXPECT_EQ(chapter->GetAllObj().size(), 3u);
}

TEST_F(Chapter_, WithoutATemplateSourceTheLoadStillFinishes) {
    BaseObject::SetTemplateSource(nullptr);
    auto cfg = MakeCfg({Rec(EOT_Stone, "s1", 0, 0)});
    // With no source there is nothing to wait for, so the load must complete within the call, and
    // the record is logged as an error instead of blocking it.
    ASSERT_TRUE(LoadAndWait(cfg, 0));
    EXPECT_TRUE(ErrorMentions("'s1'", "no template source"));
}

} // namespace
} // namespace leveltest
