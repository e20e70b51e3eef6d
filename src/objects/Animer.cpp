/*
 * Swings opacity and local scale between a resting and a turning value by running a list of
 * tracks. Load reads the settings and calls LoadData, which empties the list and, for a loop, has
 * PlayAnim fill it; a tap reaches PlayAnim through onTouch. Update moves the tracks on by one
 * frame in list order, so when two tracks drive the same property the later one decides what is
 * seen.
 */
#include "src/objects/Animer.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/SpriteRenderer.h"
#include "src/level/BaseObject.h"
#include "src/level/LevelLog.h"
#include "src/level_records/ParamMap.h"

namespace {
Animer* AnimerOf(const BaseObject& obj) {
    return dynamic_cast<Animer*>(BaseMotion::Of(obj, Animer::kTypeName));
}
} // namespace

void Animer::Load(BaseObject& obj) {
    const int tp = obj.GetInt("anima_tp", 0);
    if (tp == EAT_None) return;
    if (tp != EAT_Loop && tp != EAT_Touch)
        LevelLog::Error("object '" + obj.GetObjName() + "' anima_tp " + std::to_string(tp) +
                        " is not 1 or 2, it never plays by Load");
    // A second load (the editor re-applies parameters) reconfigures the Animer already there.
    Animer* a = AnimerOf(obj);
    if (!a) a = obj.gameObject()->AddComponent<Animer>().Get();
    a->_AnimaType = static_cast<enAnimaType>(tp);
    a->_fInterval = obj.GetFloat("anima_len", 20);
    a->_fAlpha = obj.GetFloat("anima_alpha", 0);
    a->_vecXSize = obj.GetVec2("anima_xs", {1, 1});
    a->_vecYSize = obj.GetVec2("anima_ys", {1, 1});
    if (!(a->_fInterval > 0))
        LevelLog::Error("object '" + obj.GetObjName() + "' anima_len " +
                        ParamMap::FormatFloat(a->_fInterval) + " is not above 0, it never plays by Load");
    // Comes after the settings are stored, because a loop starts playing inside this call and
    // PlayAnim picks its tracks from them.
    a->LoadData();
}

void Animer::LoadData() {
    // Replaces the list, so tracks from an earlier load do not run on beside the new ones.
    animaList.emplace();
    if (_AnimaType == EAT_Loop) PlayAnim();
}

void Animer::PlayAnim() {
    // A swing needs a length of time to run over.
    if (!(_fInterval > 0)) return;
    if (!animaList) animaList.emplace();
    engine::GameObject* go = gameObject();
    if (_fAlpha < 1) {
        if (auto sr = go->GetComponent<engine::SpriteRenderer>()) {
            // The colour is taken once, when the play starts: each step writes back its red, green
            // and blue, and only the opacity moves.
            const engine::Color captured = sr->color;
            animaList->push_back({1, _fAlpha, 1, 0, [sr, captured](float v) {
                                      if (!sr) return;
                                      engine::Color c = captured;
                                      c.a = v;
                                      sr->color = c;
                                  }});
        }
    }
    engine::Ref<engine::Transform> ts = engine::RefTo(&go->transform());
    if (_vecXSize.y > 1 || _vecXSize.x < 1)
        animaList->push_back({_vecXSize.y, _vecXSize.x, _vecXSize.y, 0, [ts](float v) {
                                  if (!ts) return;
                                  // The scale is read anew at each step, so the x track leaves y
                                  // as the other track set it.
                                  engine::Vec3 s = ts->localScale();
                                  s.x = v;
                                  ts->setLocalScale(s);
                              }});
    if (_vecYSize.y > 1 || _vecYSize.x < 1)
        animaList->push_back({_vecYSize.y, _vecYSize.x, _vecYSize.y, 0, [ts](float v) {
                                  if (!ts) return;
                                  engine::Vec3 s = ts->localScale();
                                  s.y = v;
                                  ts->setLocalScale(s);
                              }});
}

float Animer::UpdateAnima(float fTime, SAniInfo& info) {
    const float T = _fInterval;
    const float h = T * 0.5f;
    float t0 = info.ftime;
    // A finished loop starts again from 0 in the same frame and the overshoot is dropped: at T 20
    // a time of 20.2 becomes 0, not 0.2. Any other kind returns 0 without applying a value.
    if (t0 >= T) {
        if (_AnimaType != EAT_Loop) return 0;
        info.ftime = 0;
        t0 = 0;
    }
    const float t1 = t0 + fTime;
    float value;
    // The half is chosen by the time before the step and the fraction is clamped, so a step across
    // the middle lands exactly on mid. With T 20, begin 1 and mid 0, t0 9.9 plus 0.3 gives 10.2 /
    // 10, clamped to 1, hence 0; t0 4 plus 1 gives 0.5.
    if (t0 <= h) {
        const float f = h > 0 ? std::clamp(t1 / h, 0.0f, 1.0f) : 1.0f;
        value = info.begin + (info.mid - info.begin) * f;
    } else {
        const float f = h > 0 ? std::clamp((t1 - h) / h, 0.0f, 1.0f) : 1.0f;
        value = info.mid + (info.end - info.mid) * f;
    }
    if (info.setFunc) info.setFunc(value);
    return info.ftime + fTime;
}

void Animer::Update() {
    if (!animaList || animaList->empty()) return;
    const float dt = engine::Time::deltaTime();
    for (size_t i = 0; i < animaList->size(); ++i) {
        SAniInfo& info = (*animaList)[i];
        info.ftime = UpdateAnima(dt, info);
    }
}

void Animer::Reset() {
    engine::GameObject* go = gameObject();
    if (_fAlpha < 1)
        if (auto sr = go->GetComponent<engine::SpriteRenderer>()) sr->color.a = 1;
    engine::Transform& t = go->transform();
    engine::Vec3 s = t.localScale();
    if (_vecXSize.x > 1 || _vecXSize.y < 1) s.x = 1;
    if (_vecYSize.x > 1 || _vecYSize.y < 1) s.y = 1;
    t.setLocalScale(s);
}

void Animer::onTouch(BaseObject& obj) {
    if (Animer* a = AnimerOf(obj)) a->onTouch();
}

void Animer::onTouch() {
    if (_AnimaType == EAT_Touch) PlayAnim();
}

void Animer::Save(BaseObject& obj) {
    Animer* a = AnimerOf(obj);
    if (!a) {
        // The type 0 alone is enough: Load stops at it before reading the other keys.
        obj.AddVal("anima_tp", 0);
        return;
    }
    obj.AddVal("anima_tp", static_cast<int>(a->_AnimaType));
    obj.AddVal("anima_len", a->_fInterval);
    obj.AddVal("anima_alpha", a->_fAlpha);
    obj.AddVec2("anima_xs", a->_vecXSize);
    obj.AddVec2("anima_ys", a->_vecYSize);
}
