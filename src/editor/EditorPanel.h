#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "src/editor/EditorActions.h"

// The editor's screen, drawn with the UI toolkit over the board: a tool bar (save, undo, redo,
// play, delete, rotate, size, panel), the status line, the palette of kinds and shapes at the
// bottom, and the property panel on the right. The panel lists the selected piece's record
// fields, its free keys, a row to add one, then every parameter key of its kind (absent ones
// with their default in brackets); with nothing selected, the chapter-wide settings.
//
// A click on a row opens it for typing: text typed goes into it, Backspace takes back a
// character, Return hands it to the actions (a refused value is told in the status line and
// changes nothing), Escape closes it.
class EditorPanel {
public:
    // Tool bar buttons call `onTool` with their name ("Save", "Undo", "Redo", "Play", "Delete",
    // "RotL", "RotR", "Smaller", "Bigger", "Panel", "Motion").
    EditorPanel(EditorActions& actions, std::function<void(const std::string&)> onTool);

    // The kind and shape the next click on the board places; 0 when none is armed.
    int armedKind() const { return _armedKind; }
    int armedShape() const { return _armedShape; }
    void Disarm() { _armedKind = 0; }

    // Typing into the open row, and the rows' texts from the present selection.
    void Update();
    bool typing() const { return !_focus.empty(); }
    void Close() { _focus.clear(); }
    void ShowPanel(bool on);
    bool panelShown() const { return _panelShown; }
    // During a play-test only the tool bar and status line stay.
    void ShowEditing(bool on);

    // The UI object of this name ("btn_Save", "kind_Ball", "shape_1", "row_rec.fXPos", …).
    engine::GameObject* Find(const std::string& name) const;

    static constexpr int kRows = 50;

    // Where things are, in reference screen pixels (top-left origin): the top-left corner and
    // size of the tool bar's i-th button, the palette's kind (index in KindCatalog::Kinds())
    // and shape buttons, and the panel's i-th row. Centre() gives the middle of such a box.
    struct Place {
        engine::Vec2 topLeft, size;
        engine::Vec2 Centre() const { return topLeft + size * 0.5f; }
    };
    static Place Tool(int i);
    static Place Kind(int i);
    static Place ShapeButton(int shape);
    static Place RowAt(int i);
    static constexpr const char* kTools[] = {"Save", "Undo",    "Redo",   "Play",  "Delete", "RotL",
                                             "RotR", "Smaller", "Bigger", "Panel", "Motion"};

private:
    engine::Ref<engine::GameObject> Box(const std::string& name, engine::Transform* parent, engine::Vec2 topLeft,
                                        engine::Vec2 size, engine::Color colour);
    engine::Ref<engine::Text> Label(engine::GameObject& box, const std::string& text, int fontSize);
    engine::Ref<engine::GameObject> ButtonBox(const std::string& name, engine::Transform* parent,
                                              engine::Vec2 topLeft, engine::Vec2 size, const std::string& text,
                                              std::function<void()> onClick);
    void BuildToolbar();
    void BuildPalette();
    void BuildRows();
    std::vector<std::string> Fields() const;
    void Commit();

    struct Row {
        engine::Ref<engine::GameObject> box;
        engine::Ref<engine::Text> text;
        std::string field;
    };

    EditorActions& _actions;
    std::function<void(const std::string&)> _onTool;
    engine::Ref<engine::GameObject> _canvas, _panel, _palette;
    engine::Ref<engine::Text> _status;
    std::vector<Row> _rows;
    std::string _focus, _buffer;
    int _armedKind = 0, _armedShape = 0;
    bool _panelShown = true;
};
