#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/libCommon/MyDelay.h"

namespace engine {
class Animation;
class Image;
class Routine;
class Transform;
} // namespace engine
namespace resmgr {
class ResLoader;
}

class Loading;

// One registered preparation step: its callback and whether it reports back through addStep.
struct sEventInfo {
    std::function<void(Loading*)> on;
    bool bStep = false;
};

// The staged loading screen of the home and play scenes: runs a fixed number of frames, starts
// each registered step on its frame, fills the bar "Prog" by an equal share per frame, and hides
// once the last frame has passed and every counted step has called addStep, in any order.
//
// Frame k's step runs k frames after Init (frame 0 inside Init, the others at the end of each
// frame). Hiding: _onFinish(0), the template's default animation clip, and 900 ms later (on the
// screen's own scheduler, pumped by its Update) _onFinish(1) and the root object switched off.
// A step that never calls addStep keeps the screen up; nothing times out.
class Loading : public engine::Behaviour {
public:
    BP_TYPE_NAME("Loading")

    using StepFunc = std::function<void(Loading*)>;

    // Instantiates the template `szLoadName` under `tsParent` through the resource manager's
    // loader and hands its Loading over with Loader set. A missing template (or one without a
    // Loading) is logged and replaced by a plain screen built here, so the owner always gets a
    // screen; nothing is handed over when `tsParent` is gone by the time the loader answers.
    static void Load(engine::Transform* tsParent, std::function<void(engine::Ref<Loading>)> onFinish,
                     const std::string& szLoadName);
    // The plain screen: a root with this component, a filled bar "Prog" and a hiding clip.
    static engine::Ref<Loading> CreateDefault(engine::Transform* tsParent);

    // Registers `onFinish` for frame nFrameId (0 to the frame count − 1); a second registration
    // for the same frame replaces the first. Only steps registered before Init run.
    void addEvent(int nFrameId, StepFunc onFinish, bool bIsStep);
    // Starts the run of nFreamCount frames; onFinish gets 0 when hiding starts, 1 when gone.
    void Init(int nFreamCount, std::function<void(int)> onFinish);
    // One completion: of a counted step, or of the frame run itself.
    void addStep();
    void SetTitle(const std::string& /*szTitle*/) {}
    void LoadImage(const std::string& /*szBkImg*/, const std::string& /*szProgImg*/) {}

    // The resource manager's loader; owned by it.
    resmgr::ResLoader* Loader = nullptr;

    // Init has been called / hiding has begun.
    bool isStarted() const { return _bStarted; }
    bool isHiding() const { return _bHiding; }

    void Update() override;
    ~Loading() override;

    // Milliseconds between the start of hiding and the screen switching off.
    static constexpr int64_t kHideMs = 900;

private:
    // One cycle of the frame routine; false once it has passed all frames.
    bool RunCycle();
    void Hide();

    int _nFrameCount = 0;
    std::function<void(int)> _onFinish;
    engine::Ref<engine::Image> _loadingProg;
    engine::Ref<engine::Animation> _anima;
    std::unique_ptr<libCommon::MyDelay> _myDelay;
    std::map<int, sEventInfo> _mapEvent;
    int _loadStep = 0;
    int _nEventCount = 0;

    std::vector<StepFunc> _frameSteps; // slot per frame, taken from _mapEvent at the first cycle
    int _nCurFrame = 0;
    float _fProg = 0;
    bool _bStarted = false;
    bool _bHiding = false;
    std::shared_ptr<engine::Routine> _routine;
};
