#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/level/BaseMotion.h"

class BaseObject;

// Moves its level object along a straight segment at constant speed, once per frame, by moving
// the transform in world space (a body on the object follows the transform), and carries its
// linked objects by the same displacement. Configured and saved through the object's parameters
// ("move_tp", "move_len", "move_time", "move_dir", "move_st", "move_stm", "linkObjs"); an object
// whose "move_tp" is absent or 0 has none. It starts once the chapter has finished loading.
class Mover : public BaseMotion {
public:
    BP_TYPE_NAME("Mover")

    enum enObjMoveType : int32_t {
        EOMT_None = 0,
        EOMT_Loop = 1,     // one direction only
        EOMT_Pingpang = 2, // reversed at each end
    };
    // Declared for the data; motion is always uniform.
    enum enObjSpeedType : int32_t {
        EOST_Uniform = 0,
        EOST_Accelerated = 1,
    };

    // Adds and configures a Mover when "move_tp" is non-zero (not started yet).
    static void Load(BaseObject& obj);
    // Writes the object's Mover, or "move_tp" 0 when it has none.
    static void Save(BaseObject& obj);
    // At the end of chapter loading: resolves "linkObjs" under tsParent and starts the motion.
    static void AttachObj(BaseObject& obj, engine::Transform* tsParent);

    // Speed, velocity and the two end points from the loaded fields and the birth point.
    void LoadData();
    // Names joined by "&", looked up among the children of tsParent; stops at the first name
    // that is not there; children without a level object are skipped.
    void LoadLinkObjs(const std::string& szLinkObs, engine::Transform* tsParent);
    // onLinkMove(vecDir) on every linked object that still exists.
    void MoveLinkObjs(const engine::Vec3& vecDir) override;
    // The level object base's operation of the same name on every linked object that exists.
    void ResetPirthPoint() override;
    void MoveToBirthPoint() override;
    // The per-frame step.
    void Update() override;

    // The linked objects, in the order of "linkObjs"; not owned.
    std::vector<engine::Ref<BaseObject>> linkObjs;

    enObjMoveType moveType() const { return _eMoveType; }
    float moveLen() const { return _fMoveLen; }
    float moveTime() const { return _fMoveTime; }
    engine::Vec2 dir() const { return _vecDir; }
    float stopType() const { return _fStopType; }
    float stopTime() const { return _fStopTime; }
    // Units per second.
    engine::Vec2 vecSpeed() const { return _vecSpeed; }
    float speed() const { return _fSpeed; }
    float stopTimer() const { return _fStopTimer; }
    engine::Vec2 startMovePoint() const { return _startMovePoint; }
    engine::Vec2 targetPoint() const { return _TargetPoint; }
    bool isStart() const { return _bIsStart; }

private:
    std::string SaveLinkObjs() const;
    // True: move this frame.
    bool UpdateAnima();
    // 1 past the far end moving away from the start, 2 past the start moving away from the
    // far end, 0 otherwise.
    int isReturnPoint() const;
    // True: pause now.
    bool isStopPoint(int nPintId);
    engine::Vec2 CurPos() const;
    void ForEachLink(const char* op, const std::function<void(BaseObject&)>& action);

    enObjMoveType _eMoveType = EOMT_Pingpang;
    float _fMoveLen = 1;
    float _fMoveTime = 1;
    engine::Vec2 _vecDir{2, 3};
    float _fStopType = 1;
    float _fStopTime = 1;
    engine::Vec2 _vecSpeed{0, 0};
    float _fStopTimer = 0;
    engine::Vec2 _startMovePoint{0, 0};
    engine::Vec2 _TargetPoint{0, 0};
    bool _bIsStoped = false;
    float _fSpeed = 0;
    bool _bIsStart = false;

    engine::Ref<BaseObject> _baseObj; // the object that carries this component
    bool _bInLinks = false;           // passing something on to the links right now
    bool _bCycleReported = false;     // a cycle of links is reported once
};
