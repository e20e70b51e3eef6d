/*
 * Carries out the editor's commands on the board and keeps the selection, the undo history and the
 * status line in step with them. A command that alters the chapter first checks its input, then
 * calls Change to record the chapter as it stands, and only then alters it, so a refused command
 * leaves no undo step. Small changes are applied to the piece in place; others remove it and add
 * it again, after which a callback selects the new piece. Undo and Redo rebuild the whole board
 * through Restore.
 */
#include "src/editor/EditorActions.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "src/editor/ChapterWriter.h"
#include "src/editor/FieldCheck.h"
#include "src/level_records/ParamMap.h"
#include "src/level_records/enObjType.h"

namespace {
// Rounds to the nearest multiple of grid: 1.2344 on a grid of 0.001 becomes 1.234. Negative zero,
// and a value whose text cannot be read back, give plain 0.
float Snap(float v, float grid) {
    // Through the text form, so the value is the one a saved file gives back.
    float s = std::round(v / grid) * grid;
    if (s == 0 || !ParamMap::ParseFloat(ParamMap::FormatFloat(s), s)) return 0.0f;
    return s;
}
} // namespace

EditorActions::EditorActions(engine::Ref<EditorBoard> board, std::string path)
    : _board(std::move(board)), _path(std::move(path)) {}

// Keeps the text for display and also sends it to the log and the event log, so an editing session
// can be followed from outside.
void EditorActions::setStatus(std::string s) {
    _status = std::move(s);
    engine::Log::Info("editor: " + _status);
    nlohmann::ordered_json fields;
    fields["status"] = _status;
    engine::EventLog::Write("editor", fields);
}

void EditorActions::Select(BaseObject* piece) {
    _selected = engine::RefTo(piece);
}

// Must run before the alteration it belongs to, since it records the board as it is now. Calling
// it afterwards would make undo return to the changed state.
void EditorActions::Change() {
    _history.Record(_board->Collect());
}

// Takes the lowest free number: with Ball_1 and Ball_3 on the board, the kind "Ball" gives Ball_2.
// The search ends because the board holds finitely many pieces.
std::string EditorActions::UniqueName(const std::string& kind) const {
    for (int n = 1;; ++n) {
        std::string name = kind + "_" + std::to_string(n);
        if (!NameTaken(name, nullptr)) return name;
    }
}

// The except piece is skipped, so a piece may be given the name it already has; null compares all
// pieces.
bool EditorActions::NameTaken(const std::string& name, const BaseObject* except) const {
    for (const auto& p : _board->Pieces())
        if (p && p.Get() != except && p->GetCfg() && p->GetCfg()->szName == name) return true;
    return false;
}

void EditorActions::Place(int nType, int nShape, engine::Vec2 at) {
    const char* kind = ObjTypeClassName(nType);
    // An empty class name marks an unknown kind, which is refused before anything is recorded.
    if (!*kind) {
        setStatus("no kind " + std::to_string(nType));
        return;
    }
    Change();
    ChapterData rec = BaseObject::initData(nType);
    rec.nShape = nShape;
    rec.fXPos = Snap(at.x, kGrid);
    rec.fYPos = Snap(at.y, kGrid);
    rec.szName = UniqueName(kind);
    const std::string name = rec.szName;
    // The index is the present piece count, which puts the new record at the end. The name is
    // captured by value because the callback may run after this method has returned, and an empty
    // piece there means the placing failed.
    _board->AddPiece(rec, _board->Pieces().size(), [this, name](engine::Ref<BaseObject> piece) {
        Select(piece.Get());
        setStatus(piece ? "placed " + name : "could not place " + name);
    });
}

// Records once at the start of a drag. While _moving is set further calls do nothing, so the many
// MoveTo calls of one drag make a single undo step.
void EditorActions::BeginMove() {
    if (!_selected || _moving) return;
    Change();
    _moving = true;
}

// Records nothing itself, so BeginMove has to come first for the move to be undoable.
void EditorActions::MoveTo(engine::Vec2 world) {
    if (!_selected || !_selected->GetCfg()) return;
    auto& rec = *_selected->GetCfg();
    rec.fXPos = Snap(world.x, kGrid);
    rec.fYPos = Snap(world.y, kGrid);
    EditorBoard::ApplyPlacement(*_selected);
}

void EditorActions::Rotate(float degrees) {
    if (!_selected || !_selected->GetCfg()) return;
    Change();
    auto& rec = *_selected->GetCfg();
    // Brings the angle into -180 … 180: 170 turned by 15 is 185 and is stored as -175.
    rec.fRotation = std::remainder(rec.fRotation + degrees, 360.0f);
    if (rec.fRotation == 0) rec.fRotation = 0; // no "-0"
    EditorBoard::ApplyPlacement(*_selected);
}

void EditorActions::Scale(float factor) {
    if (!_selected || !_selected->GetCfg()) return;
    auto& rec = *_selected->GetCfg();
    // Both axes are worked out and checked before either is stored, so a refusal leaves the piece
    // as it was. A scale of 0.001 times 0.4 snaps to 0 and is refused. The limit is on the
    // absolute value, so mirrored pieces with a negative scale can be resized too.
    const float x = Snap(rec.fXScale * factor, 0.001f), y = Snap(rec.fYScale * factor, 0.001f);
    if (x == 0 || y == 0 || std::abs(x) > FieldCheck::kMaxScale || std::abs(y) > FieldCheck::kMaxScale) {
        setStatus("the scale stays within 0.001 … 100");
        return;
    }
    Change();
    rec.fXScale = x;
    rec.fYScale = y;
    EditorBoard::ApplyPlacement(*_selected);
}

void EditorActions::Rebuild(BaseObject& piece, ChapterData rec) {
    // The index is read before the removal, so the new piece takes the old one's place in the
    // order and the saved file keeps its sequence.
    const int index = _board->IndexOf(&piece);
    _board->RemovePiece(&piece);
    _board->AddPiece(std::move(rec), static_cast<size_t>(std::max(index, 0)),
                     [this](engine::Ref<BaseObject> made) { Select(made.Get()); });
}

// Returns "" on success and otherwise the message that was also shown as the status. The prefix
// picks the target: "set." the chapter's settings, "rec." the selected piece's record, "param."
// one of its parameters.
std::string EditorActions::SetField(const std::string& field, const std::string& text) {
    std::string error;
    auto refuse = [this](const std::string& message) {
        setStatus("refused: " + message);
        return message;
    };
    if (field.rfind("set.", 0) == 0) {
        // Starts from the present settings and changes one, so writing the whole set back leaves
        // the others alone.
        ChapterCfg s;
        _board->SettingsInto(s);
        error = FieldCheck::SetSetting(s, field.substr(4), text);
        if (!error.empty()) return refuse(error);
        Change();
        _board->SetSettings(s);
        setStatus(field.substr(4) + " = " + text);
        return "";
    }
    if (!_selected || !_selected->GetCfg()) return refuse("select a piece first");
    _board->Collect(); // the record as the piece stands
    // Works on a copy, so input that fails a check touches neither the piece nor the history.
    ChapterData rec = *_selected->GetCfg();
    std::string shown = field;
    if (field.rfind("rec.", 0) == 0) {
        error = FieldCheck::SetRecordField(rec, field.substr(4), text);
        if (error.empty() && field == "rec.szName" && NameTaken(rec.szName, _selected.Get()))
            error = "szName: another piece is called " + rec.szName;
    } else if (field.rfind("param.", 0) == 0) {
        error = FieldCheck::SetParam(rec, field.substr(6), text);
    } else if (field == "newparam") {
        // The first colon splits the text: "a:b:c" gives the key "a" and the value "b:c". An empty
        // key or an empty value is refused.
        const size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size())
            error = "a new parameter is written key:value";
        else
            error = FieldCheck::SetParam(rec, text.substr(0, colon), text.substr(colon + 1));
        shown = "parameter";
    } else {
        error = field + ": no such field";
    }
    if (!error.empty()) return refuse(error);
    Change();
    // These six fields can be applied to the living piece, which keeps the object and its
    // selection. Any other field goes through Rebuild.
    const bool placement = field == "rec.fXPos" || field == "rec.fYPos" || field == "rec.fXScale" ||
                           field == "rec.fYScale" || field == "rec.fRotation" || field == "rec.fYRotation";
    if (placement) {
        *_selected->GetCfg() = rec;
        EditorBoard::ApplyPlacement(*_selected);
    } else {
        // Parameters, shape and name are applied as the piece loads: it is made again.
        Rebuild(*_selected, rec);
    }
    setStatus(shown + (field == "newparam" ? " " + text : " = " + text));
    return "";
}

// The reading side of SetField, with the same prefixes. In both chains of choices the last one
// takes whatever name is left, so a new field needs a case of its own before it.
std::string EditorActions::FieldText(const std::string& field) const {
    if (field.rfind("set.", 0) == 0) {
        EditingObj& e = _board->Settings();
        const std::string f = field.substr(4);
        if (f == "id") return std::to_string(_board->id);
        const float v = f == "fWidthAdd" ? e.fWidthAdd
                        : f == "fHeightAdd" ? e.fHeightAdd
                        : f == "fCoinsCD" ? e.fCoinsCD
                        : f == "fBaseScore" ? e.fBaseScore
                                            : e.fCoinsScore;
        return ParamMap::FormatFloat(v);
    }
    if (!_selected || !_selected->GetCfg()) return "";
    const ChapterData& r = *_selected->GetCfg();
    if (field.rfind("param.", 0) == 0) {
        // A parameter the piece does not have reads as empty text.
        const std::string* v = _selected->Params().Find(field.substr(6));
        return v ? *v : "";
    }
    const std::string f = field.substr(4);
    if (f == "nType") return std::to_string(r.nType) + " " + ObjTypeClassName(r.nType);
    if (f == "szName") return r.szName;
    if (f == "nShape") return std::to_string(r.nShape);
    if (f == "bHelpObj") return r.bHelpObj ? "1" : "0";
    const float v = f == "fXPos" ? r.fXPos
                    : f == "fYPos" ? r.fYPos
                    : f == "fXScale" ? r.fXScale
                    : f == "fYScale" ? r.fYScale
                    : f == "fRotation" ? r.fRotation
                                       : r.fYRotation;
    return ParamMap::FormatFloat(v);
}

void EditorActions::Delete() {
    if (!_selected) {
        setStatus("nothing selected to delete");
        return;
    }
    Change();
    // The name is copied before the piece is removed, because the status line still needs it
    // afterwards.
    const std::string name = _selected->GetObjName();
    _board->RemovePiece(_selected.Get());
    _selected = {};
    setStatus("deleted " + name);
}

void EditorActions::Restore(const ChapterCfg& cfg) {
    // Building replaces the pieces, so the selection is remembered by name and looked up again
    // when the build is done. If the restored chapter has no piece of that name, nothing is
    // selected.
    const std::string keep = _selected && _selected->GetCfg() ? _selected->GetCfg()->szName : "";
    _selected = {};
    _board->Build(cfg, [this, keep] {
        for (const auto& p : _board->Pieces())
            if (p && p->GetCfg() && p->GetCfg()->szName == keep) Select(p.Get());
    });
}

bool EditorActions::Undo() {
    // The present chapter is collected and handed over so that Redo can return to it.
    auto back = _history.Undo(_board->Collect());
    if (!back) {
        setStatus("nothing to undo");
        return false;
    }
    Restore(*back);
    setStatus("undone");
    return true;
}

bool EditorActions::Redo() {
    auto next = _history.Redo(_board->Collect());
    if (!next) {
        setStatus("nothing to redo");
        return false;
    }
    Restore(*next);
    setStatus("redone");
    return true;
}

bool EditorActions::Save() {
    std::string error;
    // Collects the board afresh, so the file holds the pieces as they stand now. A failed save
    // changes neither the board nor the history, and can be tried again.
    if (!ChapterWriter::SaveFile(*_board->Collect(), _path, error)) {
        engine::Log::Error("editor: save failed: " + error);
        setStatus("save failed: " + error + " (the edit is kept)");
        return false;
    }
    setStatus("saved " + _path);
    return true;
}
