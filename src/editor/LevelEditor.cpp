/*
 * Turns keys, tool bar clicks and pointer gestures into calls on the editing actions, and switches
 * the scene between editing and a play-test. Each frame handles keys first, then either the
 * running play-test or the pointer on the board, then the panel, and last the selection frame, so
 * the frame is drawn around the piece where this frame's input left it. Open must come before
 * anything else takes effect, because it creates the actions and the panel that the rest relies
 * on. Changes to the layout are held back while the board is rebuilding or a play-test runs.
 */
#include "src/editor/LevelEditor.h"

#include <filesystem>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/EventSystem.h"
#include "src/level/EditingAnima.h"

using engine::Input;
using engine::KeyCode;

void LevelEditor::Open(engine::Ref<EditorBoard> board, std::string path, std::string solutionPath) {
    _board = std::move(board);
    _solutionPath = std::move(solutionPath);
    // The actions are created before the panel because the panel is given a reference to them.
    _actions = std::make_unique<EditorActions>(_board, std::move(path));
    _panel = std::make_unique<EditorPanel>(*_actions, [this](const std::string& tool) { OnTool(tool); });
    EditingView();
}

// Also undoes the camera change of a play-test, which centres the view and sets another size. The
// camera keeps its z; any panning is lost.
void LevelEditor::EditingView() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Transform& t = cam->gameObject()->transform();
    t.setPosition({0, kViewY, t.position().z});
    cam->orthographicSize = kViewSize;
}

std::string LevelEditor::solutionPath() const {
    namespace fs = std::filesystem;
    // A path given to Open wins. Before Open there is no chapter path to derive one from, so the
    // result is empty.
    if (!_solutionPath.empty() || !_actions) return _solutionPath;
    const fs::path chapter(_actions->path());
    // A chapter of the source tree's content/resfile/chapter: the solutions' folder of the tests,
    // so no script lands among the content's chapter files.
    const fs::path tests = chapter.parent_path() / ".." / ".." / ".." / "tests" / "play" / "solutions";
    // With an error code, is_directory reports a missing or unreadable folder as false instead of
    // throwing. For root/content/resfile/chapter/5.json the three steps up lead to root, giving
    // root/tests/play/solutions/5.txt; if that folder does not exist, the result is 5.txt beside
    // the chapter file.
    std::error_code ec;
    if (fs::is_directory(tests, ec)) return (tests.lexically_normal() / chapter.stem()).string() + ".txt";
    return fs::path(chapter).replace_extension(".txt").string();
}

// Without a main camera the result is the world origin, which callers cannot tell from a real
// point there.
engine::Vec2 LevelEditor::PointerWorld() const {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return {0, 0};
    const engine::Vec3 w = cam->ScreenToWorldPoint(Input::mousePosition());
    return {w.x, w.y};
}

void LevelEditor::Update() {
    if (!_actions || !_board) return;
    // Runs before the check below, so a play-test started or stopped by a key already decides
    // which branch this frame takes.
    Keys();
    if (_play.running()) {
        _play.Update();
        // The flag limits this to one message per play-test; otherwise it would overwrite any
        // later status, such as the result of saving the solution, on every frame.
        if (!_outcomeShown && !_play.outcome().empty()) {
            _outcomeShown = true;
            _actions->setStatus("play-test " + _play.outcome() + " (P: back to editing, Ctrl+S: save the solution)");
        }
    } else if (!_board->IsBuilding()) {
        BoardPointer();
    }
    _panel->Update();
    ShowSelection();
}

// The outline object is created on the first call and afterwards only switched on or off and
// moved.
void LevelEditor::ShowSelection() {
    if (!_outline) {
        auto go = engine::GameObject::Create("Selection");
        _outline = go->AddComponent<engine::LineRenderer>();
        _outline->setWidth(0.05f);
        _outline->startColor = _outline->endColor = engine::Color{1.0f, 0.8f, 0.2f, 1.0f};
        _outline->sortingOrder = 1000; // over the pieces
    }
    BaseObject* sel = _play.running() ? nullptr : _actions->Selected();
    _outline->gameObject()->SetActive(sel != nullptr);
    if (!sel) return;
    engine::Vec2 lo, hi;
    EditorBoard::PickBox(*sel, lo, hi);
    // Five points for four corners: the first is repeated to close the frame.
    _outline->SetPositions({{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {hi.x, hi.y, 0}, {lo.x, hi.y, 0}, {lo.x, lo.y, 0}});
}

void LevelEditor::Keys() {
    // While undo or redo rebuilds the board, the pieces are not all there to be changed or saved.
    if (_board->IsBuilding()) return;
    const bool ctrl = Input::GetKey(KeyCode::LeftControl);
    // Stands before the typing check, so Ctrl+S also works while a panel row is open. Returning
    // here keeps the other keys out of the same frame.
    if (ctrl && Input::GetKeyDown(KeyCode::S)) {
        if (_play.running())
            SaveSolution();
        else
            _actions->Save();
        return;
    }
    if (_panel->typing()) return;
    if (Input::GetKeyDown(KeyCode::P)) TogglePlay();
    // Reached after P as well: a play-test that has just started blocks the editing keys at once,
    // while one that has just ended lets them through in this frame.
    if (_play.running()) return;
    if (ctrl && Input::GetKeyDown(KeyCode::Z)) _actions->Undo();
    if (ctrl && Input::GetKeyDown(KeyCode::Y)) _actions->Redo();
    if (Input::GetKeyDown(KeyCode::Q)) _actions->Rotate(kRotateStep);
    if (Input::GetKeyDown(KeyCode::E)) _actions->Rotate(-kRotateStep);
    if (Input::GetKeyDown(KeyCode::Minus)) _actions->Scale(1.0f / kScaleStep);
    if (Input::GetKeyDown(KeyCode::Equals)) _actions->Scale(kScaleStep);
    if (Input::GetKeyDown(KeyCode::Delete)) _actions->Delete();
    if (Input::GetKeyDown(KeyCode::Escape)) {
        _actions->Select(nullptr);
        _panel->Disarm();
    }
    // Steps are summed, so opposite arrows pressed in one frame cancel out and two neighbouring
    // ones move the view diagonally. GetKeyDown gives one step for each press, not a glide while
    // the key is held.
    engine::Vec3 pan{0, 0, 0};
    if (Input::GetKeyDown(KeyCode::Left)) pan.x -= kPanStep;
    if (Input::GetKeyDown(KeyCode::Right)) pan.x += kPanStep;
    if (Input::GetKeyDown(KeyCode::Up)) pan.y += kPanStep;
    if (Input::GetKeyDown(KeyCode::Down)) pan.y -= kPanStep;
    if (pan != engine::Vec3(0, 0, 0))
        if (engine::Camera* cam = engine::Camera::main())
            cam->gameObject()->transform().setPosition(cam->gameObject()->transform().position() + pan);
}

// Play and Save are handled before the play-test check because both have a meaning during a
// play-test; the tools below it would change the layout or its preview and are ignored then.
void LevelEditor::OnTool(const std::string& tool) {
    if (_board->IsBuilding()) return;
    if (tool == "Play") {
        TogglePlay();
        return;
    }
    if (tool == "Save") {
        if (_play.running())
            SaveSolution();
        else
            _actions->Save();
        return;
    }
    if (_play.running()) return;
    if (tool == "Undo") _actions->Undo();
    else if (tool == "Redo") _actions->Redo();
    else if (tool == "Delete") _actions->Delete();
    else if (tool == "RotL") _actions->Rotate(kRotateStep);
    else if (tool == "RotR") _actions->Rotate(-kRotateStep);
    else if (tool == "Smaller") _actions->Scale(1.0f / kScaleStep);
    else if (tool == "Bigger") _actions->Scale(kScaleStep);
    else if (tool == "Panel") _panel->ShowPanel(!_panel->panelShown());
    else if (tool == "Motion") ShowMotion(!_motion);
}

// Turning the preview on twice is harmless, since a piece that already has the component gets no
// second one. Slots without a piece are skipped.
void LevelEditor::ShowMotion(bool on) {
    _motion = on;
    for (const auto& piece : _board->Pieces()) {
        if (!piece) continue;
        engine::GameObject* go = piece->gameObject();
        if (on) {
            if (!go->GetComponent<EditingAnima>()) go->AddComponent<EditingAnima>();
        } else {
            // The component is removed at once, before the placement is restored, so it cannot
            // move the piece again afterwards.
            if (auto anima = go->GetComponent<EditingAnima>()) engine::DestroyImmediate(anima.Get());
            EditorBoard::ApplyPlacement(*piece);
        }
    }
    _actions->setStatus(on ? "motion preview on" : "motion preview off");
}

// Follows one gesture over several frames: the press selects or places, holding moves the piece,
// and the release ends the move. _dragging means a piece was pressed, _dragStarted that the
// pointer has since left the point of the press.
void LevelEditor::BoardPointer() {
    if (Input::GetMouseButtonDown(0)) {
        if (engine::EventSystem::IsPointerOverUI()) return;
        _panel->Close();
        const engine::Vec2 at = PointerWorld();
        // An armed kind of 0 means none is armed. Placing disarms it, so each click places one
        // piece, and returns before a drag could begin.
        if (_panel->armedKind()) {
            _actions->Place(_panel->armedKind(), _panel->armedShape(), at);
            _panel->Disarm();
            return;
        }
        BaseObject* piece = _board->PieceAt(at).Get();
        _actions->Select(piece);
        _dragging = piece != nullptr;
        _dragStarted = false;
        _pressAt = at;
        if (piece) {
            const engine::Vec3 p = piece->gameObject()->transform().localPosition();
            // The offset from pointer to piece keeps the piece from jumping to the pointer. A
            // piece at (3, 2) pressed at (3.5, 2.25) gives (-0.5, -0.25); with the pointer at (5,
            // 4) it then stands at (4.5, 3.75).
            _grab = engine::Vec2(p.x, p.y) - at;
            _actions->setStatus("selected " + piece->GetObjName());
        }
    }
    if (_dragging && Input::GetMouseButton(0)) {
        const engine::Vec2 at = PointerWorld();
        // BeginMove waits until the pointer has really moved, so a plain click selects without
        // opening a move.
        if (!_dragStarted && at != _pressAt) {
            _actions->BeginMove();
            _dragStarted = true;
        }
        if (_dragStarted) _actions->MoveTo(at + _grab);
    }
    if (Input::GetMouseButtonUp(0) && _dragging) {
        if (_dragStarted) {
            // The last position is applied before EndMove, because the branch above does not run
            // on a frame where the button is no longer held.
            _actions->MoveTo(PointerWorld() + _grab);
            _actions->EndMove();
            if (BaseObject* p = _actions->Selected())
                _actions->setStatus("moved " + p->GetObjName() + " to " + _actions->FieldText("rec.fXPos") + ", " +
                                    _actions->FieldText("rec.fYPos"));
        }
        _dragging = _dragStarted = false;
    }
}

void LevelEditor::TogglePlay() {
    if (_play.running()) {
        _play.Stop();
        // Comes after Stop and puts back the camera that PlayTest::Start had changed.
        EditingView();
        _board->gameObject()->SetActive(true);
        _panel->ShowEditing(true);
        _actions->setStatus(_play.steps().empty() ? "editing"
                                                  : "editing (" + std::to_string(_play.steps().size()) +
                                                        " pointer events recorded; Ctrl+S in a play-test saves them)");
        return;
    }
    // A drag still open would otherwise go on after the play-test, with a stale grab offset.
    _dragging = _dragStarted = false;
    // Ends the preview first, so the pieces are back at their records' placement before the layout
    // is collected.
    if (_motion) ShowMotion(false);
    auto cfg = _board->Collect();
    _board->gameObject()->SetActive(false);
    _panel->ShowEditing(false);
    _play.Start(*cfg, true);
    _outcomeShown = false;
    _actions->setStatus("play-test (recording); P: back to editing");
}

void LevelEditor::SaveSolution() {
    std::string error;
    const std::string path = solutionPath();
    if (_play.SaveSolution(path, error))
        _actions->setStatus("solution saved to " + path);
    else
        _actions->setStatus("solution not saved: " + error);
}
