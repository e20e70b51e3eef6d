#pragma once
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "src/editor/EditHistory.h"
#include "src/editor/EditorBoard.h"

// The editing operations on the board: each change records the chapter as it stood for undo,
// then changes the pieces. Values typed into the panel are checked first (FieldCheck) and a
// refused one changes nothing; every outcome is told in status() and written to the event log
// as {"event":"editor","status":…}.
//
// Fields are named "rec.<field>" (the selected piece's record), "param.<key>" (its parameter
// string; an empty value removes the key), "set.<field>" (the chapter-wide settings) and
// "newparam" (a "key:value" to add to the selected piece).
class EditorActions {
public:
    EditorActions(engine::Ref<EditorBoard> board, std::string path);

    BaseObject* Selected() const { return _selected.Get(); }
    void Select(BaseObject* piece);

    // A new piece of the kind at a world point, named after its kind, selected once it exists.
    void Place(int nType, int nShape, engine::Vec2 at);
    // Dragging the selected piece: one undo step from the press to the release.
    void BeginMove();
    void MoveTo(engine::Vec2 world);
    void EndMove() { _moving = false; }
    // The selected piece about z (degrees) and in size (a factor on both axes).
    void Rotate(float degrees);
    void Scale(float factor);
    std::string SetField(const std::string& field, const std::string& text);
    // The text a field shows; "" for an absent parameter.
    std::string FieldText(const std::string& field) const;
    void Delete();
    bool Undo();
    bool Redo();
    // Writes the chapter to the file; a failure is told and the edit stays as it is.
    bool Save();

    const std::string& status() const { return _status; }
    void setStatus(std::string s);
    const std::string& path() const { return _path; }
    EditorBoard& board() { return *_board; }

    // Positions and sizes are kept to this grid, so saved files stay readable.
    static constexpr float kGrid = 0.01f;

private:
    void Change(); // records the present state for undo
    void Restore(const ChapterCfg& cfg);
    void Rebuild(BaseObject& piece, ChapterData rec);
    std::string UniqueName(const std::string& kind) const;
    bool NameTaken(const std::string& name, const BaseObject* except) const;

    engine::Ref<EditorBoard> _board;
    std::string _path;
    EditHistory _history;
    engine::Ref<BaseObject> _selected;
    bool _moving = false;
    std::string _status;
};
