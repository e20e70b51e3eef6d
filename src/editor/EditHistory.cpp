/*
 * Keeps two stacks of shared, unchangeable states. Undo and Redo move one state across and put the
 * present one on the other stack; on an empty stack they change nothing.
 */
#include "src/editor/EditHistory.h"

void EditHistory::Record(State before) {
    _undo.push_back(std::move(before));
    if (_undo.size() > kLimit) _undo.erase(_undo.begin());
    // A new change starts another branch, which the undone states no longer follow from.
    _redo.clear();
}

EditHistory::State EditHistory::Undo(State present) {
    if (_undo.empty()) return nullptr;
    State back = std::move(_undo.back());
    _undo.pop_back();
    _redo.push_back(std::move(present));
    return back;
}

EditHistory::State EditHistory::Redo(State present) {
    if (_redo.empty()) return nullptr;
    State next = std::move(_redo.back());
    _redo.pop_back();
    _undo.push_back(std::move(present));
    return next;
}
