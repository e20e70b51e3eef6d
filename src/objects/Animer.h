#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Math.h"
#include "src/level/BaseMotion.h"

class BaseObject;

// Makes its level object pulse: the local x scale, the local y scale and the opacity of its own
// picture each swing from a resting value to a turning value and back over an interval
// (seconds), repeated; from load on, or from each tap on the object. Configured and saved through
// the parameters "anima_tp", "anima_len", "anima_alpha", "anima_xs", "anima_ys" (a swing is
// written turning value "," resting value); an object whose "anima_tp" is absent or 0 has none.
class Animer : public BaseMotion {
public:
    BP_TYPE_NAME("Animer")

    enum enAnimaType : int32_t {
        EAT_None = 0,
        EAT_Loop = 1,  // plays from load on
        EAT_Touch = 2, // each tap adds a play
    };

    // One running track: the value at the start, at half time and at the end of a swing, the
    // seconds into the current swing, and where the value goes.
    struct SAniInfo {
        float begin = 0;
        float mid = 0;
        float end = 0;
        float ftime = 0;
        std::function<void(float)> setFunc;
    };

    // Adds and configures an Animer when "anima_tp" is non-zero; a loop plays at once.
    static void Load(BaseObject& obj);
    // Writes the object's Animer, or "anima_tp" 0 when it has none.
    static void Save(BaseObject& obj);
    // A tap on the object: plays its Animer when that is of the touch kind.
    static void onTouch(BaseObject& obj);
    void onTouch() override;

    // A fresh, empty track list; plays at once for EAT_Loop.
    void LoadData();
    // Adds the tracks of one play (opacity, x scale, y scale, as the settings ask).
    void PlayAnim();
    // Advances one track by fTime seconds and applies its value; returns its new time.
    float UpdateAnima(float fTime, SAniInfo& info);
    // Opacity and the swung scales back to 1; the tracks keep running.
    void Reset();
    // The per-frame step.
    void Update() override;

    enAnimaType animaType() const { return _AnimaType; }
    float interval() const { return _fInterval; }
    float alpha() const { return _fAlpha; }
    engine::Vec2 xSize() const { return _vecXSize; }
    engine::Vec2 ySize() const { return _vecYSize; }

    // Missing until LoadData; tracks are only ever added.
    std::optional<std::vector<SAniInfo>> animaList;

private:
    float _fInterval = 0;
    enAnimaType _AnimaType = EAT_Loop;
    float _fAlpha = 1;
    engine::Vec2 _vecXSize{1, 1};
    engine::Vec2 _vecYSize{1, 1};
};
