/*
 * Turns a chapter record into live pieces and back again. Build drops the old pieces and walks the
 * records through BuildNext, where each creation callback starts the next record, and links by
 * name are resolved only after the last one. The counter _gen lets a callback from an abandoned
 * build drop out. Collect goes the other way: it puts each piece back at its recorded placement,
 * lets the piece write its record and has Merge trim the result. The order of _pieces is the
 * record order of the collected chapter, so adding and removing must keep it.
 */
#include "src/editor/EditorBoard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/BaseMotion.h"

namespace {
// Two Euler readings of one rotation: the transform may give back (180, 0, 180 − z) for
// (0, 180, z), or 342 for −18.
bool SameRotation(engine::Vec3 a, engine::Vec3 b) {
    // A quaternion and its negative are the same rotation, hence the absolute value: 342 and -18
    // degrees about z give a dot product of -1, which must count as equal.
    const engine::Quat qa = engine::QuatFromEuler(a), qb = engine::QuatFromEuler(b);
    return std::abs(glm::dot(qa, qb)) > 1.0f - 1e-6f;
}

// Brings an angle into the half turn either side of zero with four decimals: 342 becomes -18, and
// 540 first gives -180, then 180.
float Tidy(float degrees) {
    float d = std::remainder(degrees, 360.0f);
    if (d <= -180.0f) d += 360.0f;
    d = std::round(d * 10000.0f) / 10000.0f;
    // A tiny negative angle such as -0.00001 rounds to negative zero; the comparison holds for it
    // too, so a plain 0 is returned.
    return d == 0 ? 0.0f : d;
}
} // namespace

// Settings() and SettingsInto() dereference _settings unchecked, so this has to run before either
// is used.
void EditorBoard::Awake() {
    _settings = gameObject()->GetComponent<EditingObj>();
    if (!_settings) _settings = gameObject()->AddComponent<EditingObj>();
}

void EditorBoard::Build(const ChapterCfg& cfg, std::function<void()> onDone) {
    for (auto& p : _pieces)
        if (p) engine::DestroyImmediate(p->gameObject());
    _pieces.clear();
    SetSettings(cfg);
    // The callbacks share this copy, because the caller's cfg may be gone by the time a later
    // piece is made.
    auto copy = Copy(cfg);
    _building = true;
    // Raising _gen makes callbacks still pending from an earlier Build or AddPiece fail their
    // check.
    BuildNext(copy, 0, ++_gen, std::move(onDone));
}

void EditorBoard::BuildNext(std::shared_ptr<ChapterCfg> cfg, size_t index, uint64_t gen,
                            std::function<void()> onDone) {
    if (gen != _gen) return;
    if (index >= cfg->dataSet.size()) {
        // Links between pieces (a mover's linked objects, a switch's door) are found by name.
        for (auto& p : _pieces)
            if (p) p->DoLoadEnd(transform());
        _building = false;
        if (onDone) onDone();
        return;
    }
    engine::Ref<EditorBoard> self = engine::RefTo(this);
    // Each piece starts from its own copy of the record, so later edits to it cannot reach the
    // chapter being walked.
    auto rec = std::make_shared<ChapterData>(cfg->dataSet[index]);
    Create(rec, [self, cfg, index, gen, onDone](engine::Ref<BaseObject> piece) {
        if (!self || gen != self->_gen) return;
        if (piece)
            self->_pieces.push_back(piece);
        else
            engine::Log::Error("editor: record " + std::to_string(index) + " (kind " +
                               std::to_string(cfg->dataSet[index].nType) + ") could not be made; left out");
        // The index counts records, not pieces: if record 1 of three fails, record 2 ends up at
        // position 1 of _pieces.
        self->BuildNext(cfg, index + 1, gen, onDone);
    });
}

void EditorBoard::Create(std::shared_ptr<ChapterData> rec, std::function<void(engine::Ref<BaseObject>)> onDone) {
    // A refusal still calls onDone, with an empty reference; without that the chain in BuildNext
    // would stop here and never finish.
    if (rec->nType < 1 || rec->nType > 17 || !BaseObject::CanCreate()) {
        onDone({});
        return;
    }
    BaseObject::CreateNew(
        rec, transform(),
        [onDone](engine::Ref<engine::GameObject> go) {
            auto piece = go ? go->GetComponent<BaseObject>() : engine::Ref<BaseObject>();
            if (piece) {
                // Freeze follows Load so that bodies and motions which Load may add or switch on
                // are stopped as well.
                piece->Load(nullptr);
                Freeze(*piece);
            }
            onDone(piece);
        },
        kEditingDir);
}

void EditorBoard::Freeze(BaseObject& piece) {
    for (auto& body : piece.gameObject()->GetComponentsInChildren<engine::Rigidbody2D>(true))
        body->setSimulated(false);
    for (const char* name : {"Mover", "Rotater", "Animer"})
        if (BaseMotion* m = BaseMotion::Of(piece, name)) m->setEnabled(false);
}

int EditorBoard::IndexOf(const BaseObject* piece) const {
    for (size_t i = 0; i < _pieces.size(); ++i)
        if (_pieces[i].Get() == piece) return static_cast<int>(i);
    return -1;
}

// The links of the new piece alone are resolved here; the other pieces do not run DoLoadEnd again.
// If a Build starts before the piece exists, the callback returns early and onDone is not called.
void EditorBoard::AddPiece(ChapterData rec, size_t index, std::function<void(engine::Ref<BaseObject>)> onDone) {
    engine::Ref<EditorBoard> self = engine::RefTo(this);
    const uint64_t gen = _gen;
    Create(std::make_shared<ChapterData>(std::move(rec)), [self, index, gen, onDone](engine::Ref<BaseObject> piece) {
        if (!self || gen != self->_gen) return;
        if (piece) {
            piece->DoLoadEnd(self->transform());
            // Clamped when the piece arrives, not when it was asked for, since the list may have
            // changed meanwhile: index 9 with four pieces appends at 4.
            const size_t at = std::min(index, self->_pieces.size());
            self->_pieces.insert(self->_pieces.begin() + static_cast<std::ptrdiff_t>(at), piece);
        }
        if (onDone) onDone(piece);
    });
}

void EditorBoard::RemovePiece(const BaseObject* piece) {
    const int i = IndexOf(piece);
    if (i < 0) return;
    if (_pieces[i]) engine::DestroyImmediate(_pieces[i]->gameObject());
    _pieces.erase(_pieces.begin() + i);
}

void EditorBoard::ApplyPlacement(BaseObject& piece) {
    const auto& rec = piece.GetCfg();
    if (!rec) return;
    engine::Transform& t = piece.gameObject()->transform();
    t.setLocalPosition({rec->fXPos, rec->fYPos, 0});
    t.setLocalScale({rec->fXScale, rec->fYScale, 1});
    t.setLocalEulerAngles({0, rec->fYRotation, rec->fRotation});
}

// Expects the piece to have just written its record through GetData, with `before` and `live`
// taken ahead of that. With live keys a:1 and b:2 and a piece that writes a:5 and c:7, the result
// holds a:5 and b:2; c is dropped.
ChapterData EditorBoard::Merge(BaseObject& piece, const ChapterData& before, const ParamMap& live) {
    ChapterData out = *piece.GetCfg();
    const ParamMap written = ParamMap::Parse(out.szParams);
    ParamMap kept;
    for (const auto& [key, value] : live.items()) {
        const std::string* now = written.Find(key);
        kept.Set(key, now ? *now : value);
    }
    out.szParams = kept.ToString();
    // An unchanged rotation keeps its old numbers: a record with 342 stays 342 though the
    // transform reads back -18. Only a real change takes the new angles, tidied.
    if (SameRotation({0, before.fYRotation, before.fRotation}, {0, out.fYRotation, out.fRotation})) {
        out.fYRotation = before.fYRotation;
        out.fRotation = before.fRotation;
    } else {
        out.fYRotation = Tidy(out.fYRotation);
        out.fRotation = Tidy(out.fRotation);
    }
    // The piece keeps the kept keys as its parameters, so the next collection starts from them.
    *piece.GetCfg() = out;
    piece.ParsePm();
    return out;
}

namespace {
// Serves both directions between ChapterCfg and EditingObj, which name these fields alike. A new
// chapter-wide setting has to be added here, or Copy, SetSettings and SettingsInto all lose it.
template <class From, class To> void CopyNumbers(const From& from, To& to) {
    to.fWidthAdd = from.fWidthAdd;
    to.fHeightAdd = from.fHeightAdd;
    to.fCoinsCD = from.fCoinsCD;
    to.fBaseScore = from.fBaseScore;
    to.fCoinsScore = from.fCoinsScore;
}
} // namespace

void EditorBoard::SetSettings(const ChapterCfg& from) {
    id = from.id;
    CopyNumbers(from, Settings());
}

void EditorBoard::SettingsInto(ChapterCfg& to) const {
    to.id = id;
    CopyNumbers(*_settings, to);
}

std::shared_ptr<ChapterCfg> EditorBoard::Copy(const ChapterCfg& from) {
    auto cfg = std::make_shared<ChapterCfg>();
    cfg->id = from.id;
    CopyNumbers(from, *cfg);
    cfg->dataSet = from.dataSet;
    return cfg;
}

std::shared_ptr<ChapterCfg> EditorBoard::Collect() {
    auto out = std::make_shared<ChapterCfg>();
    ChapterCfg& cfg = *out;
    SettingsInto(cfg);
    for (auto& p : _pieces) {
        if (!p || !p->GetCfg()) continue;
        // Animations and physics may have moved the piece since; its record holds where it was put.
        ApplyPlacement(*p);
        // Both are copies taken before GetData, which rewrites the piece's record; Merge needs the
        // state from before that.
        const ChapterData before = *p->GetCfg();
        const ParamMap live = p->Params();
        if (!p->GetData()) {
            engine::Log::Error("editor: '" + p->GetObjName() + "' is not saved (its kind refuses it)");
            *p->GetCfg() = before;
            // After a refusal the old record is back, and the parameters are parsed again to match
            // it. The piece stays on the board but is absent from the result.
            p->ParsePm();
            continue;
        }
        cfg.dataSet.push_back(Merge(*p, before, live));
    }
    return out;
}

void EditorBoard::PickBox(const BaseObject& piece, engine::Vec2& lo, engine::Vec2& hi) {
    const engine::Vec3 at = piece.gameObject()->transform().position();
    lo = hi = engine::Vec2(at.x, at.y);
    bool any = false;
    for (auto& c : piece.gameObject()->GetComponentsInChildren<engine::Collider2D>()) {
        if (!c->enabled()) continue;
        engine::Bounds2D b = c->bounds();
        if (b.size.x <= 0 && b.size.y <= 0) continue;
        const engine::Vec2 blo = b.min(), bhi = b.max();
        // The first usable collider replaces the starting point and later ones widen the box, so
        // the piece's own position does not stretch it.
        lo = any ? glm::min(lo, blo) : blo;
        hi = any ? glm::max(hi, bhi) : bhi;
        any = true;
    }
    if (!any) {
        // A piece without a shape (a hint picture) is picked by a small square around it.
        lo -= engine::Vec2(0.4f);
        hi += engine::Vec2(0.4f);
    }
}

engine::Ref<BaseObject> EditorBoard::PieceAt(engine::Vec2 world) const {
    engine::Ref<BaseObject> best;
    float bestArea = 0;
    // The smallest box wins, so a coin on a shelf is picked rather than the shelf.
    for (auto& p : _pieces) {
        if (!p) continue;
        engine::Vec2 lo, hi;
        PickBox(*p, lo, hi);
        // Points on the edge count as inside.
        if (world.x < lo.x || world.x > hi.x || world.y < lo.y || world.y > hi.y) continue;
        const float area = (hi.x - lo.x) * (hi.y - lo.y);
        // The comparison is strict, so of two boxes with equal area the earlier piece in record
        // order is kept.
        if (!best || area < bestArea) {
            best = p;
            bestArea = area;
        }
    }
    return best;
}
