#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "src/level_records/ChapterCfg.h"

// Undo and redo over whole chapter states: before each change the editor records the chapter as
// it stood; undoing hands back that state and keeps the present one for redo.
class EditHistory {
public:
    using State = std::shared_ptr<const ChapterCfg>;
    // Oldest states are dropped beyond this many.
    static constexpr size_t kLimit = 200;

    // `before` is the chapter as it stood before a change; the redo states are dropped.
    void Record(State before);
    // The state to go back to, given the present one; null when there is nothing to undo.
    State Undo(State present);
    State Redo(State present);
    bool CanUndo() const { return !_undo.empty(); }
    bool CanRedo() const { return !_redo.empty(); }

private:
    std::vector<State> _undo, _redo;
};
