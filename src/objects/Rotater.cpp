/*
 * Turns an object by rotating its position round an anchor point each frame. Load prepares at once
 * for a point anchor; for a named anchor object it leaves that to Attach, which looks the name up
 * under the parent. LoadData measures arc and arm from where the object stands at that moment, so
 * it must run while the object is at its starting place. AttachObj then sets the start flag, and
 * Update chooses an angle by motion type, applies it and redraws the line.
 */
#include "src/objects/Rotater.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "src/level/BaseObject.h"
#include "src/level/LevelLog.h"

namespace {
Rotater* RotaterOf(const BaseObject& obj) {
    return dynamic_cast<Rotater*>(BaseMotion::Of(obj, Rotater::kTypeName));
}

// 4π²: with it the pendulum's pull swings through its arc in step with the motion time.
constexpr float kSwingPull = 39.47842f;
constexpr float kRad2DegApprox = 57.29578f;
} // namespace

void Rotater::Load(BaseObject& obj) {
    const int mt = obj.GetInt("rot_mt", 0);
    if (mt == 0) return;
    if (mt < 1 || mt > 4)
        LevelLog::Error("object '" + obj.GetObjName() + "' rot_mt " + std::to_string(mt) +
                        " is not 1 to 4, it does not turn by Load");
    // A second load (the editor re-applies parameters) reconfigures the Rotater already there.
    Rotater* r = RotaterOf(obj);
    if (!r) r = obj.gameObject()->AddComponent<Rotater>().Get();
    r->_MotionType = static_cast<MotionType>(mt);
    r->_MotionTime = obj.GetFloat("rot_time", 20);
    const int at = obj.GetInt("rot_at", 0);
    if (at != 0 && at != 1)
        LevelLog::Error("object '" + obj.GetObjName() + "' rot_at " + std::to_string(at) +
                        " is not 0 or 1, it keeps its orientation by Load");
    r->_AngleType = static_cast<AngleType>(at);
    r->_baseObj = engine::RefTo(&obj);
    r->_bHaveLine = obj.GetInt("rot_line", 0) == 1;
    // An anchor object left from an earlier load would otherwise override the new anchor point in
    // LoadData.
    r->_ConnectedObj.Reset();
    r->szTmpConnObj = obj.GetString("rot_obj", "");
    // The anchor is not known yet; Attach calls LoadData once the name has been looked up.
    if (!r->szTmpConnObj.empty()) return;
    r->_ConnectedAnchor = obj.GetVec2("rot_cachr", {0, 0});
    r->_bIsStart = false;
    r->LoadData();
}

void Rotater::AttachObj(BaseObject& obj, engine::Transform* tsParent) {
    Rotater* r = RotaterOf(obj);
    if (!r) return;
    r->Attach(tsParent);
    r->_bIsStart = true;
}

void Rotater::Attach(engine::Transform* tsParent) {
    if (szTmpConnObj.empty()) return;
    engine::Transform* found = tsParent ? tsParent->Find(szTmpConnObj) : nullptr;
    if (found)
        _ConnectedObj = engine::RefTo(found->gameObject());
    else
        LevelLog::Error("rotater of '" + gameObject()->name() + "': no object '" + szTmpConnObj +
                        "' to turn about, the anchor is 0,0 by Attach");
    // Runs even when the name was not found, so speed and line are still set up.
    LoadData();
}

engine::Vec2 Rotater::CurPos() const {
    const engine::Vec3 p = gameObject()->transform().position();
    return {p.x, p.y};
}

// From anchor (0, 0), an object at (1, -1) gives a cosine of 0.707 and so 45 degrees; at (-1, -1)
// the result is -45.
float Rotater::GetRange() const {
    const engine::Vec2 d = CurPos() - _ConnectedAnchor;
    const float len = glm::length(d);
    float theta = 0;
    if (len >= 1e-15f) {
        // Rounding can push the cosine just past 1 or -1, where acos returns NaN.
        const float c = std::clamp(glm::dot(engine::Vec2(0, -1), d) / len, -1.0f, 1.0f);
        theta = std::acos(c) * kRad2DegApprox;
    }
    return d.x >= 0 ? theta : -theta;
}

void Rotater::LoadData() {
    _SwingW = 0;
    _fCurDir = 1;
    if (_MotionType != MotionType::None) {
        if (_ConnectedObj) {
            const engine::Vec3 p = _ConnectedObj->transform().position();
            // The position is read once: an anchor object that moves later is not followed until
            // LoadData runs again.
            _ConnectedAnchor = {p.x, p.y};
        }
        _motionAngle = std::fabs(GetRange());
        if (_MotionTime == 0) {
            LevelLog::Error("rotater of '" + gameObject()->name() +
                            "': rot_time 0, it does not turn by LoadData");
            motionSpeed = 0;
        } else if (_MotionType == MotionType::Circumference || _MotionType == MotionType::BCircumference) {
            // A rot_time of 20 gives 18 degrees per second.
            motionSpeed = 360.0f / _MotionTime;
        } else if (_MotionType == MotionType::Fixed) {
            // The motion time covers one sweep from side to side: starting at 30 degrees with a
            // time of 2, the 60 degree arc is crossed at 30 degrees per second.
            motionSpeed = 2.0f * _motionAngle / _MotionTime;
        } else {
            // The pull grows with the arm: R 2 and time 1 give 39.48 * 2 / 4 = 19.74. Update
            // divides by R again, so the timing of the swing does not depend on the arm's length.
            const float R = glm::length(CurPos() - _ConnectedAnchor);
            const float twoT = 2.0f * _MotionTime;
            motionSpeed = kSwingPull * R / (twoT * twoT);
        }
    }
    // A line that already exists is kept, so loading again does not add a second one.
    if (_bHaveLine && !_liner) {
        _liner = gameObject()->AddComponent<engine::LineRenderer>();
        _liner->startColor = _liner->endColor = kLineColor;
        _liner->setWidth(kLineWidth);
        _liner->useWorldSpace = true;
        if (_baseObj) _baseObj->SetRotaterMat(_liner.Get());
        // Drawn where it belongs before the first turn, too.
        _liner->SetPositions(
            {gameObject()->transform().position(), {_ConnectedAnchor.x, _ConnectedAnchor.y, 0}});
    }
}

void Rotater::RemoveData() {
    if (_liner) engine::DestroyImmediate(_liner.Get());
    // An empty reference lets a later LoadData create the line again.
    _liner.Reset();
}

void Rotater::Update() {
    if (!_bIsStart) return;
    const float dt = engine::Time::deltaTime();
    engine::Transform& t = gameObject()->transform();
    float a = 0;
    switch (_MotionType) {
    case MotionType::Circumference:
        a = -motionSpeed * dt;
        break;
    case MotionType::BCircumference:
        a = motionSpeed * dt;
        break;
    case MotionType::Fixed: {
        const float r = GetRange();
        // The direction is set from the side the object is on, not toggled, so several frames
        // beyond the arc cannot make it jitter. With an arc of 30 and r at 30.4 it becomes -1 and
        // stays so until r drops below -30.
        if (std::fabs(r) > _motionAngle) _fCurDir = r > 0 ? -1.0f : 1.0f;
        a = _fCurDir * motionSpeed * dt;
        break;
    }
    case MotionType::Swing: {
        const engine::Vec2 d = CurPos() - _ConnectedAnchor;
        const float R = glm::length(d);
        // h / R is the sine of the angle from straight down; the sign below always pulls back
        // towards the vertical through the anchor.
        const float h = std::fabs(d.x);
        // On the anchor itself there is no arm to pull on.
        const float alpha = R > 0 ? motionSpeed * (d.x > 0 ? -h : h) / R / R : 0.0f;
        // The velocity is updated before it is used for the turn; the opposite order would make
        // the swing gain height over time.
        _SwingW += dt * alpha;
        // _SwingW is in radians, while a is in degrees for every motion type.
        a = dt * _SwingW * 180.0f / 3.1415927f * 0.5f;
        break;
    }
    default:
        break;
    }
    if (a != 0) {
        const engine::Vec3 pivot{_ConnectedAnchor.x, _ConnectedAnchor.y, 0};
        const engine::Quat turn = glm::angleAxis(a * engine::kDeg2Rad, engine::Vec3(0, 0, 1));
        // The turn is about the z axis, so the object keeps its own z.
        t.setPosition(pivot + turn * (t.position() - pivot));
        // World keeps the orientation as it was, mirrored objects included.
        if (_AngleType == AngleType::Local) t.setRotation(turn * t.rotation());
    }
    // Outside the test for a turn, so the line also follows an object that something else has
    // moved.
    if (_bHaveLine && _liner) {
        _liner->setPositionCount(2);
        _liner->SetPosition(0, t.position());
        _liner->SetPosition(1, {_ConnectedAnchor.x, _ConnectedAnchor.y, 0});
    }
}

void Rotater::Save(BaseObject& obj) {
    Rotater* r = RotaterOf(obj);
    if (!r) {
        obj.AddVal("rot_mt", 0);
        return;
    }
    obj.AddVal("rot_mt", static_cast<int>(r->_MotionType));
    obj.AddVal("rot_at", static_cast<int>(r->_AngleType));
    obj.AddVal("rot_time", r->_MotionTime);
    obj.AddVal("rot_line", r->_bHaveLine ? 1 : 0);
    // Writes either the object's name or the point, matching the two ways Load prepares. If the
    // anchor object is gone, its last known position is saved.
    if (r->_ConnectedObj)
        obj.AddString("rot_obj", r->_ConnectedObj->name());
    else
        obj.AddVec2("rot_cachr", r->_ConnectedAnchor);
}
