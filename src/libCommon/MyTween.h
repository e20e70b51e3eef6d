#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace libCommon {

// Moves one float from a start value to a target over a time (seconds of frame time,
// engine::Time), calling a setter each frame. All running tweens sit in one list that the play
// scene's application object pumps once per frame; at most one tween ends per pump. Tweens live
// across scene changes: setters must test their engine::Ref and return false when it has gone.
class MyTween {
public:
    using SetFunc = std::function<bool(float)>;

    // Starts a tween. The setter either returns nothing or returns bool (false stops the tween,
    // without its completion). It is called with fStartVal at once. A missing setter is logged and
    // replaced by one that does nothing, so the completion still comes on time.
    template <class F>
    static std::shared_ptr<MyTween> To(F&& onSet, float fStartVal, float fTargetVal, float fTime) {
        using R = std::invoke_result_t<F&, float>;
        if constexpr (std::is_void_v<R>) {
            std::function<void(float)> action(std::forward<F>(onSet));
            SetFunc func;
            if (action)
                func = [action = std::move(action)](float v) {
                    action(v);
                    return true;
                };
            return Start(std::move(func), fStartVal, fTargetVal, fTime);
        } else {
            static_assert(std::is_convertible_v<R, bool>, "a tween setter returns nothing or bool");
            return Start(SetFunc(std::forward<F>(onSet)), fStartVal, fTargetVal, fTime);
        }
    }

    // Sets the completion callback (called once, when the target is reached).
    MyTween& OnComplete(std::function<void()> onFinish);

    // The per-frame pump: steps the tweens in the order they were started, stopping after the
    // first one that ends. Tweens started during the pump are first stepped in the next one.
    static void Update();

    static size_t RunningCount();
    // Tests only: drops every running tween without calling it. The game never does this.
    static void ResetForTests();

    std::function<void()> _onComplete; // may be set right after To

private:
    MyTween() = default;
    static std::shared_ptr<MyTween> Start(SetFunc onSet, float fStartVal, float fTargetVal, float fTime);
    // One frame's step; true when the tween has finished (and left the list).
    bool Process(float dt);
    bool CallSetter(float v);
    void RemoveFromList();

    float _fStartVal = 0; // the current value
    SetFunc _onSetFunc;
    float _fTarget = 0;
    float _fTime = 0;        // seconds left
    float _fIntervalVal = 0; // target − start
    float _fTotalTime = 0;   // seconds
};

} // namespace libCommon
