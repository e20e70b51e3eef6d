#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"
#include "src/level/EditingObj.h"
#include "src/level_records/ChapterCfg.h"

// The chapter being edited, as live pieces in editing mode under this object. Pieces do not
// move by themselves here: their bodies are taken out of the simulation and their Mover,
// Rotater and Animer stay disabled; a piece's record holds its placement, which is put back
// on it before it is saved (a piece's own animation may pulse it meanwhile). The chapter-wide settings live in the EditingObj on the same
// object.
//
// Collect() turns the pieces back into a chapter through every piece's GetData(). Of the
// parameters a piece writes, the keys its record already held are kept (with the value the piece
// writes, or the record's own for a key no kind writes): what the piece writes beyond them
// is its template's state, which an absent key means anyway, so a chapter loaded and collected
// again gives the same records.
class EditorBoard : public engine::Behaviour {
public:
    BP_TYPE_NAME("EditorBoard")
    // Marks the pieces as being edited (BaseObject::CreateNew).
    static constexpr const char* kEditingDir = "image";

    void Awake() override;

    // Drops the pieces and builds those of `cfg` in record order; onDone once all exist (a record
    // whose piece cannot be made is logged and left out).
    void Build(const ChapterCfg& cfg, std::function<void()> onDone = nullptr);
    bool IsBuilding() const { return _building; }

    std::shared_ptr<ChapterCfg> Collect();
    // A chapter record of its own with the same values.
    static std::shared_ptr<ChapterCfg> Copy(const ChapterCfg& cfg);
    // id and the chapter-wide settings.
    int id = 0;
    EditingObj& Settings() { return *_settings; }
    // id and the settings from / into a chapter record (its dataSet untouched).
    void SetSettings(const ChapterCfg& from);
    void SettingsInto(ChapterCfg& to) const;

    const std::vector<engine::Ref<BaseObject>>& Pieces() const { return _pieces; }
    int IndexOf(const BaseObject* piece) const;
    // A new piece from `rec` at position `index` of the record order (the end when out of
    // range); onDone with it, or empty when it could not be made.
    void AddPiece(ChapterData rec, size_t index, std::function<void(engine::Ref<BaseObject>)> onDone = nullptr);
    void RemovePiece(const BaseObject* piece);
    // Puts the piece where its record says (position, scale, rotations).
    static void ApplyPlacement(BaseObject& piece);
    // The piece nearest the viewer whose outline's box holds the world point; empty when none.
    engine::Ref<BaseObject> PieceAt(engine::Vec2 world) const;
    // The world box a piece is picked by.
    static void PickBox(const BaseObject& piece, engine::Vec2& lo, engine::Vec2& hi);

private:
    void BuildNext(std::shared_ptr<ChapterCfg> cfg, size_t index, uint64_t gen, std::function<void()> onDone);
    void Create(std::shared_ptr<ChapterData> rec, std::function<void(engine::Ref<BaseObject>)> onDone);
    static void Freeze(BaseObject& piece);
    static ChapterData Merge(BaseObject& piece, const ChapterData& before, const ParamMap& live);

    engine::Ref<EditingObj> _settings;
    std::vector<engine::Ref<BaseObject>> _pieces;
    uint64_t _gen = 0;
    bool _building = false;
};
