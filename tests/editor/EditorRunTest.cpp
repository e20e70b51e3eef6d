// The editor as its user drives it: the real program, headless, on a scripted input.
#include "src/editor/EditorPanel.h"
#include "src/editor/KindCatalog.h"
#include "src/editor/LevelEditor.h"
#include "tests/editor/EditorFixture.h"
#include "tests/play/PlayRun.h"

namespace editortest {
namespace {
using playtest::GameRun;
using playtest::RunDir;
using playtest::RunGame;

// The screen point of a world point in the editing view.
engine::Vec2 OnBoard(engine::Vec2 world) {
    // World units per pixel on a screen 1920 pixels high. The view's centre, world (0, kViewY),
    // lands on pixel (540, 960); screen y grows downwards, so the world height is subtracted.
    const float upp = 2 * LevelEditor::kViewSize / 1920.0f;
    return {540 + world.x / upp, 960 - (world.y - LevelEditor::kViewY) / upp};
}

// Position in the catalogue, which the tests hand to EditorPanel::Kind to find the button; -1 for
// an unknown name.
int KindIndex(const std::string& name) {
    const auto& kinds = KindCatalog::Kinds();
    for (size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i].name == name) return static_cast<int>(i);
    return -1;
}

// The panel row of a field of the selected piece (which has no free keys): its record fields,
// the row to add a key, then its kind's keys.
int RowOf(int nType, const std::string& field) {
    const char* record[] = {"nType",   "szName",    "nShape",     "fXPos",     "fYPos",
                            "fXScale", "fYScale",   "fRotation",  "fYRotation", "bHelpObj"};
    // The ten record fields take rows 0 to 9 and the row for adding a key is 10, so the kind's
    // first key is row 11. For example fXScale is row 5 and fRotation row 7. The order of the
    // array has to match the panel.
    for (int i = 0; i < 10; ++i)
        if (field == record[i]) return i;
    const auto& keys = KindCatalog::Find(nType)->keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].name == field) return 11 + static_cast<int>(i);
    return -1;
}

// Collects input lines of the form "frame verb arguments". The tests add them in rising frame
// order and leave gaps between gestures.
class Script {
public:
    void Line(int64_t f, const std::string& rest) { text_ += std::to_string(f) + " " + rest + "\n"; }
    void At(int64_t f, const char* verb, engine::Vec2 p) {
        Line(f, std::string(verb) + " " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    // Takes two frames, f and f + 1.
    void Click(int64_t f, engine::Vec2 p) {
        At(f, "press", p);
        At(f + 1, "release", p);
    }
    // Takes four frames, f to f + 3, with a stop half way so the pointer is seen moving before it
    // arrives. A drag at 26 lets go at 29.
    void Drag(int64_t f, engine::Vec2 from, engine::Vec2 to) {
        At(f, "press", from);
        At(f + 1, "move", (from + to) * 0.5f);
        At(f + 2, "move", to);
        At(f + 3, "release", to);
    }
    // Both keys go down on the same frame, the modifier's line first.
    void Ctrl(int64_t f, const char* key) {
        Line(f, "key lctrl");
        Line(f, std::string("key ") + key);
    }
    // The text goes in on frame f and return follows on the next, so the row must have been
    // clicked before f.
    void Type(int64_t f, const std::string& text) {
        Line(f, "text " + text);
        Line(f + 1, "key return");
    }
    fs::path Write(const RunDir& dir) const {
        const fs::path p = dir.path() / "input.txt";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program is started.
        std::ofstream(p) << text_;
        return p;
    }

private:
    std::string text_;
};

// The callers pass a frame count beyond their script's quit line, such as 200 for a quit at 52, so
// the script and not the limit is meant to end the run.
GameRun Edit(const RunDir& dir, const fs::path& chapter, const Script& script, int64_t frames,
             const std::string& extra = "") {
    return RunGame(dir, "--edit-file " + chapter.string() + " --local " + (SourceDir() / "content").string() +
                            " --input " + script.Write(dir).string() + " --frames " + std::to_string(frames) + " " +
                            extra);
}

// An editor event without a status gives an empty string, so the list stays as long as the list of
// events.
std::vector<std::string> Statuses(const GameRun& r) {
    std::vector<std::string> out;
    for (const auto& e : r.Named("editor"))
        out.push_back(e.value("status", ""));
    return out;
}

// Looks for a part of any status, so neither the order nor the number of messages is checked.
bool SaidAny(const GameRun& r, const std::string& part) {
    for (const auto& s : Statuses(r))
        if (s.find(part) != std::string::npos) return true;
    return false;
}

// Gives an empty string when the file can't be opened, which then shows up as a mismatch in the
// comparison.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ball is placed at (-1.5, 2) and dragged by (2, 0.5), which gives the saved position (0.5,
// 2.5). Of the three typed values, "2" and "30" reach the record, while "abc" is refused and
// leaves no trace in it.
TEST(EditorRun, PlacingMovingAndEditingAPieceSavesTheExpectedRecord) {
    RunDir dir;
    const fs::path chapter = dir.path() / "ch0042.asset"; // not there yet: a new chapter 42
    Script s;
    s.Click(20, EditorPanel::Kind(KindIndex("Ball")).Centre());
    s.Click(23, OnBoard({-1.5f, 2}));
    s.Drag(26, OnBoard({-1.5f, 2}), OnBoard({0.5f, 2.5f}));
    // The 2 is the ball's nType, the same number the saved record carries. Placing a piece leaves
    // it selected, so its rows can be clicked straight away.
    s.Click(32, EditorPanel::RowAt(RowOf(2, "ballNum")).Centre());
    s.Type(34, "2");
    s.Click(38, EditorPanel::RowAt(RowOf(2, "fXScale")).Centre());
    s.Type(40, "abc");
    s.Click(44, EditorPanel::RowAt(RowOf(2, "fRotation")).Centre());
    s.Type(46, "30");
    s.Ctrl(50, "s");
    s.Line(52, "quit");
    GameRun r = Edit(dir, chapter, s, 200);
    ASSERT_EQ(r.code, 0) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "refused: fXScale: 'abc' is not a number")) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "saved " + chapter.string())) << r.Describe();
    // Compares the whole text, so field order and line breaks count as well. Record fields that
    // were not changed, such as the scales, nShape and bHelpObj, are absent from it.
    EXPECT_EQ(ReadText(chapter),
              "{\"$type\":\"ChapterCfg\",\"id\":42,\"fWidthAdd\":0,\"fHeightAdd\":0,\"fCoinsCD\":0,\"fBaseScore\":1,"
              "\"fCoinsScore\":2,\n \"dataSet\":[\n"
              "  {\"nType\":2,\"szName\":\"Ball_1\",\"fXPos\":0.5,\"fYPos\":2.5,\"fRotation\":30,\"szParams\":\"ballNum:2\"}\n"
              " ]}\n")
        << r.Describe();
}

TEST(EditorRun, ASaveThatFailsSaysSoAndKeepsTheEdit) {
    RunDir dir;
    // The parent folder is missing on purpose, so the file can't be written.
    const fs::path chapter = dir.path() / "no-such-folder" / "ch0042.asset";
    Script s;
    s.Click(20, EditorPanel::Kind(KindIndex("Stone")).Centre());
    s.Click(23, OnBoard({0, 0}));
    s.Ctrl(26, "s");
    s.Line(30, "key delete"); // the piece is still there to delete
    s.Line(32, "quit");
    GameRun r = Edit(dir, chapter, s, 100);
    ASSERT_EQ(r.code, 0) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "save failed")) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "(the edit is kept)")) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "deleted Stone_1")) << r.Describe();
    // The failed save must not have created the folder either.
    EXPECT_FALSE(fs::exists(chapter.parent_path()));
}

// Rotate the ball of chapter 1, drag it elsewhere, then go back and forth in the history.
struct HistoryCase {
    const char* name;
    std::vector<const char*> keys; // Ctrl+ each, in turn
    bool rotated;                  // the saved ball keeps the rotation (not the move)
};

class EditorHistory : public ::testing::TestWithParam<HistoryCase> {};

// The script makes two edits, first the rotation and then the move. Two undos bring back the
// original, a redo after them brings back the rotation alone, and a single undo takes off the move
// alone. The move is therefore undone in all the cases.
TEST_P(EditorHistory, UndoAndRedoRestoreTheExactRecords) {
    RunDir dir;
    const fs::path chapter = dir.path() / "ch0001.asset";
    fs::copy_file(ChapterDir() / "ch0001.asset", chapter);
    auto original = ReadChapter(chapter);
    ASSERT_TRUE(original);
    // Has to lie on the piece named "ball" in the copied chapter; the check for "moved ball"
    // further down catches a miss.
    const engine::Vec2 ball{-3, 5.54f};
    Script s;
    s.Click(20, OnBoard(ball));
    s.Line(24, "key q");
    s.Drag(28, OnBoard(ball), OnBoard({-1, 3}));
    int64_t f = 40;
    // History keys are ten frames apart. With three of them they fall on frames 40, 50 and 60, the
    // save on 70 and the quit on 72, within a limit of 120.
    for (const char* key : GetParam().keys) {
        s.Ctrl(f, key);
        f += 10;
    }
    s.Ctrl(f, "s");
    s.Line(f + 2, "quit");
    GameRun r = Edit(dir, chapter, s, f + 50);
    ASSERT_EQ(r.code, 0) << r.Describe();
    ASSERT_TRUE(SaidAny(r, "moved ball")) << r.Describe();
    ASSERT_TRUE(SaidAny(r, "saved")) << r.Describe();
    auto saved = ReadChapter(chapter);
    ASSERT_TRUE(saved);
    // The expectation is the original with one field changed. The step is assigned and not added,
    // so it relies on the ball starting unrotated.
    for (auto& d : original->dataSet)
        if (d.szName == "ball" && GetParam().rotated) d.fRotation = LevelEditor::kRotateStep;
    ExpectSameRecords(*original, *saved, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Cases, EditorHistory,
                         ::testing::Values(HistoryCase{"UndoBoth", {"z", "z"}, false},
                                           HistoryCase{"UndoBothRedoOne", {"z", "z", "y"}, true},
                                           HistoryCase{"UndoOnce", {"z"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// In a tree laid out as the source tree, the solution goes where the tests replay solutions.
TEST(EditorRun, APlayTestSolutionReplaysToWonInThePlayMode) {
    RunDir dir;
    const fs::path chapter = dir.path() / "content" / "resfile" / "chapter" / "ch0001.asset";
    const fs::path solution = dir.path() / "tests" / "play" / "solutions" / "ch0001.txt";
    // Both folders are made beforehand, so the run finds the source tree's layout around the
    // chapter.
    fs::create_directories(chapter.parent_path());
    fs::create_directories(solution.parent_path());
    fs::copy_file(ChapterDir() / "ch0001.asset", chapter);
    Script s;
    s.Line(20, "key p");
    s.Line(120, "tapworld -3 5"); // the shelf, as the chapter's own solution does
    // During the play-test Ctrl+S saves the solution. After the second "p" has ended the play, the
    // same keys save the chapter.
    s.Ctrl(700, "s");
    s.Line(702, "key p");
    s.Ctrl(706, "s"); // the layout, as it was before the play
    s.Line(708, "quit");
    GameRun r = Edit(dir, chapter, s, 800);
    ASSERT_EQ(r.code, 0) << r.Describe();
    EXPECT_TRUE(SaidAny(r, "play-test won")) << r.Describe();
    ASSERT_TRUE(SaidAny(r, "solution saved to " + solution.string())) << r.Describe();
    // Read from the checkout, because the copy has been overwritten by the second save.
    auto original = ReadChapter(ChapterDir() / "ch0001.asset");
    auto after = ReadChapter(chapter);
    ASSERT_TRUE(original && after);
    ExpectSameRecords(*original, *after, "after the play-test");

    RunDir play;
    // Runs in a folder of its own and picks the chapter by number, so only the solution file
    // carries over from the editing run.
    GameRun replay =
        RunGame(play, "--play-chapter 1 --input " + solution.string() + " --frames 800");
    ASSERT_EQ(replay.code, 0) << replay.Describe();
    auto won = replay.Named("won");
    ASSERT_EQ(won.size(), 1u) << ReadText(solution) << replay.Describe();
    // The default of -1 makes a missing star count fail instead of passing unnoticed.
    EXPECT_EQ(won[0].value("stars", -1), 3);
    EXPECT_FALSE(replay.Has("lost"));
}

} // namespace
} // namespace editortest
