#include "src/libCommon/MyTween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "src/libCommon/SafeCall.h"

namespace libCommon {
namespace {

// Steps of 1/60 s stored as float do not add up to whole durations exactly (60 of them leave
// about 2e-7 s of a 1 s tween); time this close to zero counts as run out, so a tween ends on
// the frame its time is up rather than one frame later.
constexpr float kEndSlack = 1e-4f;

std::vector<std::shared_ptr<MyTween>>& List() {
    static std::vector<std::shared_ptr<MyTween>> list;
    return list;
}

} // namespace

std::shared_ptr<MyTween> MyTween::Start(SetFunc onSet, float fStartVal, float fTargetVal, float fTime) {
    if (!onSet) {
        engine::Log::Error("no setter given by MyTween.To");
        onSet = [](float) { return true; };
    }
    if (!std::isfinite(fTime)) {
        engine::Log::Error("tween time is not a number by MyTween.To; it ends at once");
        fTime = 0;
    }
    auto tw = std::shared_ptr<MyTween>(new MyTween());
    tw->_fStartVal = fStartVal;
    tw->_onSetFunc = std::move(onSet);
    tw->_fTarget = fTargetVal;
    tw->_fTime = tw->_fTotalTime = fTime;
    tw->_fIntervalVal = fTargetVal - fStartVal;
    tw->CallSetter(fStartVal);
    List().push_back(tw);
    return tw;
}

MyTween& MyTween::OnComplete(std::function<void()> onFinish) {
    _onComplete = std::move(onFinish);
    return *this;
}

bool MyTween::CallSetter(float v) {
    bool keep = false;
    if (!SafeCall::Run("MyTween.Update", [&] { keep = _onSetFunc(v); })) return false;
    return keep;
}

void MyTween::RemoveFromList() {
    auto& list = List();
    auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
    if (it != list.end()) list.erase(it);
}

bool MyTween::Process(float dt) {
    _fTime -= dt;
    if (_fTime <= kEndSlack) {
        bool ok = CallSetter(_fTarget);
        RemoveFromList();
        if (ok && _onComplete) SafeCall::Run("MyTween.OnComplete", _onComplete);
        return true;
    }
    _fStartVal += _fIntervalVal * (dt / _fTotalTime);
    if (CallSetter(_fStartVal)) return false;
    RemoveFromList();
    return true;
}

void MyTween::Update() {
    auto& list = List();
    if (list.empty()) return;
    const float dt = engine::Time::deltaTime();
    const size_t n = list.size();
    for (size_t i = 0; i < n && i < list.size(); ++i) {
        std::shared_ptr<MyTween> tw = list[i]; // keeps it alive while it removes itself
        if (tw->Process(dt)) break;
    }
}

size_t MyTween::RunningCount() {
    return List().size();
}

void MyTween::ResetForTests() {
    std::vector<std::shared_ptr<MyTween>> dropped;
    dropped.swap(List());
}

} // namespace libCommon
