/*
 * Slides an object back and forth, or one way, along a straight segment and hands each step to its
 * linked objects. Load copies the parameters and LoadData derives velocity and end points from
 * them; AttachObj must follow, because Update does nothing until the start flag is set. Each frame
 * Update either counts down a pause or lets UpdateAnima reverse the velocity or begin a pause,
 * then shifts the transform. The sign of the velocity is the record of which way the object is
 * heading, so the end and stop tests compare it with the offset from the end points.
 */
#include "src/objects/Mover.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "src/level/BaseObject.h"
#include "src/level/LevelLog.h"
#include "src/level_records/ParamMap.h"

namespace {
// Below this length a direction counts as none, as a normalised zero vector would.
constexpr float kMinDirLength = 1e-5f;

Mover* MoverOf(const BaseObject& obj) {
    return dynamic_cast<Mover*>(BaseMotion::Of(obj, Mover::kTypeName));
}
} // namespace

void Mover::Load(BaseObject& obj) {
    const int tp = obj.GetInt("move_tp", 0);
    if (tp == EOMT_None) return;
    if (tp != EOMT_Loop && tp != EOMT_Pingpang)
        LevelLog::Error("object '" + obj.GetObjName() + "' move_tp " + std::to_string(tp) +
                        " is not 1 or 2, it never turns back by Load");
    // A second load (the editor re-applies parameters) reconfigures the Mover already there.
    Mover* m = MoverOf(obj);
    if (!m) m = obj.gameObject()->AddComponent<Mover>().Get();
    m->_baseObj = engine::RefTo(&obj);
    // An unknown type is kept as it is: only EOMT_Pingpang reverses the velocity, so such an
    // object moves one way, and Save writes the same number back.
    m->_eMoveType = static_cast<enObjMoveType>(tp);
    m->_fMoveLen = obj.GetFloat("move_len", 10);
    m->_fMoveTime = obj.GetFloat("move_time", 1);
    m->_vecDir = obj.GetVec2("move_dir", {-1, 0});
    m->_fStopType = obj.GetFloat("move_st", 0);
    m->_fStopTime = obj.GetFloat("move_stm", 0);
    // Holds the object still until AttachObj has resolved the links.
    m->_bIsStart = false;
    m->LoadData();
}

// With birth point (5, 3), move_dir (-1, 0), move_len 10 and move_time 2, the speed is 5, the
// velocity (-5, 0) and the target (-5, 3).
void Mover::LoadData() {
    const float len = glm::length(_vecDir);
    // Dividing by a near-zero length would give huge or NaN components; a zero direction instead
    // puts both ends on the start.
    const engine::Vec2 u = len >= kMinDirLength ? _vecDir / len : engine::Vec2(0, 0);
    if (_fMoveTime == 0) {
        // A zero time would make the speed infinite; such a mover stays where it is.
        LevelLog::Error("mover of '" + (_baseObj ? _baseObj->GetObjName() : gameObject()->name()) +
                        "': move_time 0, it does not move by LoadData");
        _fSpeed = 0;
    } else {
        _fSpeed = _fMoveLen / _fMoveTime;
        // An infinite or NaN speed would spread into the position; 0 makes UpdateAnima refuse to
        // move.
        if (!std::isfinite(_fSpeed)) _fSpeed = 0;
    }
    _vecSpeed = u * _fSpeed;
    if (_baseObj) {
        const engine::Vec3 bp = _baseObj->GetBirthPoint();
        _startMovePoint = {bp.x, bp.y};
    } else {
        const engine::Vec3 p = gameObject()->transform().localPosition();
        _startMovePoint = {p.x, p.y};
    }
    _TargetPoint = _startMovePoint + u * _fMoveLen;
    _bIsStoped = false;
}

void Mover::AttachObj(BaseObject& obj, engine::Transform* tsParent) {
    Mover* m = MoverOf(obj);
    if (!m) return;
    m->LoadLinkObjs(obj.GetString("linkObjs", ""), tsParent);
    m->_bIsStart = true;
}

void Mover::LoadLinkObjs(const std::string& szLinkObs, engine::Transform* tsParent) {
    if (szLinkObs.empty()) return;
    const std::string owner = _baseObj ? _baseObj->GetObjName() : gameObject()->name();
    if (!tsParent) {
        LevelLog::Error("mover of '" + owner + "' has no chapter to find its links in by LoadLinkObjs");
        return;
    }
    size_t start = 0;
    // For "a&b" the first pass takes "a" and sets start to 2, the second finds no further "&" and
    // takes "b". The <= gives a trailing "&" one more pass with an empty name, which is logged as
    // not found. Links found before a failing name stay in the list.
    while (start <= szLinkObs.size()) {
        size_t at = szLinkObs.find('&', start);
        const std::string name =
            szLinkObs.substr(start, at == std::string::npos ? std::string::npos : at - start);
        engine::Transform* child = name.empty() ? nullptr : tsParent->Find(name);
        if (!child) {
            LevelLog::Error("mover of '" + owner + "': no object '" + name + "' to link, '" +
                            szLinkObs.substr(start) + "' ignored by LoadLinkObjs");
            return;
        }
        if (auto link = child->gameObject()->GetComponent<BaseObject>()) linkObjs.push_back(link);
        if (at == std::string::npos) return;
        start = at + 1;
    }
}

void Mover::MoveLinkObjs(const engine::Vec3& vecDir) {
    ForEachLink("MoveLinkObjs", [&](BaseObject& link) { link.onLinkMove(vecDir); });
}

void Mover::ResetPirthPoint() {
    ForEachLink("ResetPirthPoint", [](BaseObject& link) { link.ResetPirthPoint(); });
}

void Mover::MoveToBirthPoint() {
    ForEachLink("MoveToBirthPoint", [](BaseObject& link) { link.MoveToBirthPoint(); });
}

void Mover::ForEachLink(const char* op, const std::function<void(BaseObject&)>& action) {
    // Links that lead back here would recurse without end; the second visit stops the chain.
    if (_bInLinks) {
        if (!_bCycleReported)
            LevelLog::Error("mover of '" + gameObject()->name() + "': its links lead back to it by " + op);
        _bCycleReported = true;
        return;
    }
    _bInLinks = true;
    // Works on a copy, so an action that changes linkObjs cannot invalidate the loop.
    const std::vector<engine::Ref<BaseObject>> links = linkObjs;
    for (const auto& link : links)
        if (link) action(*link);
    _bInLinks = false;
}

void Mover::Update() {
    if (!_bIsStart) return;
    const float dt = engine::Time::deltaTime();
    // The frame that brings the timer to zero or below still stands still. With 0.05 left and
    // frames of 0.02, three frames are skipped and the fourth moves.
    if (_fStopTimer > 0) {
        _fStopTimer -= dt;
        return;
    }
    // Must come before the displacement is computed, since it may turn _vecSpeed round.
    if (!UpdateAnima()) return;
    const engine::Vec2 d = dt * _vecSpeed;
    const engine::Vec3 d3{d.x, d.y, 0};
    engine::Transform& t = gameObject()->transform();
    t.setPosition(t.position() + d3);
    MoveLinkObjs(d3);
}

bool Mover::UpdateAnima() {
    // A negative speed, from a negative length with a positive time for example, counts as
    // standing still too.
    if (_eMoveType == EOMT_None || !(_fSpeed > 0)) return false;
    const int p = isReturnPoint();
    // Reversing before the pause is set means the object already heads back when the pause ends,
    // so the same end is not reported again.
    if (p != 0 && _eMoveType == EOMT_Pingpang) _vecSpeed = -_vecSpeed;
    if (isStopPoint(p)) {
        _fStopTimer = _fStopTime;
        return false;
    }
    return true;
}

engine::Vec2 Mover::CurPos() const {
    const engine::Vec3 p = gameObject()->transform().position();
    return {p.x, p.y};
}

// Distance alone would stay true after an overshoot and flip the velocity every frame, so the
// object must also be moving outward. With start (0, 0), target (10, 0) and position (10.2, 0), a
// velocity to the right gives 1; once reversed, the dot product is negative and the result is 0.
int Mover::isReturnPoint() const {
    const engine::Vec2 P = CurPos();
    const engine::Vec2 a = P - _startMovePoint;
    if (glm::length(a) >= _fMoveLen && glm::dot(a, _vecSpeed) > 0) return 1;
    const engine::Vec2 b = P - _TargetPoint;
    if (glm::length(b) >= _fMoveLen && glm::dot(b, _vecSpeed) > 0) return 2;
    return 0;
}

// Stop type 1 pauses at the start, 2 at the far end, 3 at both. A value between 0 and 1 pauses at
// that fraction of the length in both directions, a negative one only on the way out. _bIsStoped
// lets a fractional stop fire once per leg.
bool Mover::isStopPoint(int nPintId) {
    const float st = _fStopType;
    if ((nPintId == 2 && st == 1) || (nPintId == 1 && st == 2) || (nPintId != 0 && st == 3)) {
        _bIsStoped = false;
        return true;
    }
    bool result = false;
    if (!_bIsStoped) {
        const engine::Vec2 a = CurPos() - _startMovePoint;
        const float dist = glm::length(a);
        const float along = glm::dot(a, _vecSpeed);
        const float L = _fMoveLen;
        if (st < 0) {
            // With type -0.5 and length 10 this fires once the object is 5 or more from the start
            // and still moving away.
            if (dist >= -st * L && along > 0) {
                _bIsStoped = true;
                result = true;
            }
        } else if (st > 0 && st < 1) {
            if (dist >= st * L && along > 0) {
                _bIsStoped = true;
                result = true;
            }
            if (dist <= st * L && along < 0) {
                _bIsStoped = true;
                result = true;
            }
        }
    }
    // Either end arms the fractional stop again for the next leg.
    if (nPintId != 0) _bIsStoped = false;
    return result;
}

// Uses the game object names, which LoadLinkObjs looks up again; skipped links leave no stray "&".
std::string Mover::SaveLinkObjs() const {
    std::string out;
    for (const auto& link : linkObjs) {
        if (!link) continue;
        if (!out.empty()) out += "&";
        out += link->gameObject()->name();
    }
    return out;
}

void Mover::Save(BaseObject& obj) {
    Mover* m = MoverOf(obj);
    if (!m) {
        obj.AddVal("move_tp", 0);
        return;
    }
    // With every link gone there is nothing left to name.
    const std::string links = m->SaveLinkObjs();
    if (!links.empty()) obj.AddString("linkObjs", links);
    // Only the loaded settings are written; LoadData derives speed and end points anew.
    obj.AddVal("move_tp", static_cast<int>(m->_eMoveType));
    obj.AddVal("move_len", m->_fMoveLen);
    obj.AddVal("move_time", m->_fMoveTime);
    obj.AddVec2("move_dir", m->_vecDir);
    obj.AddVal("move_st", m->_fStopType);
    obj.AddVal("move_stm", m->_fStopTime);
}
