#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/LineRenderer.h"
#include "src/editor/EditorActions.h"
#include "src/editor/EditorBoard.h"
#include "src/editor/EditorPanel.h"
#include "src/editor/PlayTest.h"

// The editing scene's controller: the pointer on the board (a click places the armed kind or
// selects the piece under it, a drag moves it), the keys, the tool bar, and the play-test.
//
// Keys (while no panel row is open for typing): Ctrl+S save (during a play-test: save the
// recorded solution), Ctrl+Z undo, Ctrl+Y redo, P play-test on and off, Q / E rotate by 15°,
// - / = smaller / bigger, Delete removes the selected piece, arrow keys move the view, Escape
// drops the selection and the armed kind. The tool bar's Motion shows the pieces' motions.
//
class LevelEditor : public engine::Behaviour {
public:
    BP_TYPE_NAME("LevelEditor")

    // The board to edit, the chapter file it is saved to, and where a recorded solution goes
    // ("" = tests/play/solutions/<chapter>.txt for a chapter of the source tree's content,
    // else beside the chapter file with the extension .txt).
    void Open(engine::Ref<EditorBoard> board, std::string path, std::string solutionPath);
    void Update() override;

    EditorActions* actions() const { return _actions.get(); }
    EditorPanel* panel() const { return _panel.get(); }
    PlayTest& playTest() { return _play; }
    void TogglePlay();
    // The motion preview: every piece's Mover, Rotater and Animer run (EditingAnima); turned
    // off, the pieces go back to their records' placement.
    void ShowMotion(bool on);
    std::string solutionPath() const;

    static constexpr float kRotateStep = 15.0f; // degrees
    static constexpr float kScaleStep = 1.1f;
    static constexpr float kPanStep = 1.0f; // world units
    // The editing view: the whole screen's board between the tool bar and the palette.
    static constexpr float kViewSize = 12.2f; // orthographic size
    static constexpr float kViewY = -0.5f;    // camera y, world units
    void EditingView();

private:
    void OnTool(const std::string& tool);
    void BoardPointer();
    void Keys();
    void SaveSolution();
    engine::Vec2 PointerWorld() const;
    // A frame around the selected piece.
    void ShowSelection();

    engine::Ref<EditorBoard> _board;
    std::unique_ptr<EditorActions> _actions;
    std::unique_ptr<EditorPanel> _panel;
    PlayTest _play;
    engine::Ref<engine::LineRenderer> _outline;
    std::string _solutionPath;
    bool _dragging = false, _dragStarted = false;
    bool _outcomeShown = false;
    bool _motion = false;
    engine::Vec2 _grab{0, 0}, _pressAt{0, 0};
};
