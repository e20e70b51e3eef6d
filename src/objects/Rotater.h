#pragma once
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "src/level/BaseMotion.h"

class BaseObject;

// Turns its level object about an anchor point in the plane once per frame: full turns either
// way, back and forth through its starting arc, or as a pendulum; the object keeps its
// orientation or turns with its arm, and a rope line may be drawn to the anchor. Angles are
// degrees about the world z axis (counter-clockwise positive); the anchor is in world units.
// Configured and saved through the parameters "rot_mt", "rot_time", "rot_at", "rot_line",
// "rot_obj", "rot_cachr"; an object whose "rot_mt" is absent or 0 has none. It starts once the
// chapter has finished loading. A body on the object follows the transform.
class Rotater : public BaseMotion {
public:
    BP_TYPE_NAME("Rotater")

    enum class MotionType : int32_t {
        None = 0,
        Circumference = 1,  // clockwise full turns
        BCircumference = 2, // counter-clockwise full turns
        Fixed = 3,          // back and forth through the starting arc
        Swing = 4,          // pendulum
    };
    enum class AngleType : int32_t {
        World = 0, // the object keeps its orientation
        Local = 1, // the object turns with its arm
    };

    // The rope's colour and width (world units).
    static constexpr engine::Color kLineColor{1.0f, 0.32283464f, 0.12992126f, 1.0f};
    static constexpr float kLineWidth = 0.05f;

    // Adds and configures a Rotater when "rot_mt" is non-zero; prepared at once when the anchor
    // is a point, at attach time when it is an object.
    static void Load(BaseObject& obj);
    // Writes the object's Rotater, or "rot_mt" 0 when it has none.
    static void Save(BaseObject& obj);
    // At the end of chapter loading: resolves "rot_obj" under tsParent, prepares, and starts.
    static void AttachObj(BaseObject& obj, engine::Transform* tsParent);

    // Anchor, arc, speed, and the line when one is wanted.
    void LoadData();
    // The anchor object by name among the children of tsParent.
    void Attach(engine::Transform* tsParent);
    // The signed angle (degrees) of the object seen from the anchor, from straight down;
    // negative left of the anchor.
    float GetRange() const;
    // Destroys the line at once.
    void RemoveData();
    // The per-frame step.
    void Update() override;

    MotionType motionType() const { return _MotionType; }
    AngleType angleType() const { return _AngleType; }
    engine::Vec2 anchor() const { return _ConnectedAnchor; }
    engine::GameObject* connectedObj() const { return _ConnectedObj.Get(); }
    float motionTime() const { return _MotionTime; }
    bool haveLine() const { return _bHaveLine; }
    float motionAngle() const { return _motionAngle; }
    // Radians per second (Swing).
    float swingW() const { return _SwingW; }
    float curDir() const { return _fCurDir; }
    engine::LineRenderer* liner() const { return _liner.Get(); }
    bool isStart() const { return _bIsStart; }

    // Name of the anchor object, kept from load until attach.
    std::string szTmpConnObj;
    // Degrees per second (Circumference, BCircumference, Fixed); the pendulum's pull (Swing).
    float motionSpeed = 0;

private:
    engine::Vec2 CurPos() const;

    AngleType _AngleType = AngleType::Local;
    MotionType _MotionType = MotionType::Swing;
    engine::Vec2 _ConnectedAnchor{0, 0};
    engine::Ref<engine::GameObject> _ConnectedObj;
    float _MotionTime = 1;
    bool _bHaveLine = false;
    float _motionAngle = 0;
    float _SwingW = 0;
    float _fCurDir = 1;
    engine::Ref<engine::LineRenderer> _liner;
    engine::Ref<BaseObject> _baseObj;
    bool _bIsStart = false;
};
