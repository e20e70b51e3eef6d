/*
 * Creates the loading screen and drives its run from the first frame to the switch-off. Load hands
 * a screen to the owner, who registers steps with addEvent and then calls Init once. Init copies
 * the steps into one slot per frame and runs frame 0 itself; a routine calls RunCycle for the
 * rest. Completions from the steps and from the frame run meet in addStep, which calls Hide when
 * the count is reached. Owner callbacks may destroy the screen, so code that runs after them
 * checks a Ref before touching members.
 */
#include "src/app/Loading.h"

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/libCommon/MyDelay.h"
#include "src/libCommon/SafeCall.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"

using engine::GameObject;
using engine::Log;
using engine::Ref;

Loading::~Loading() = default;

void Loading::Load(engine::Transform* tsParent, std::function<void(Ref<Loading>)> onFinish,
                   const std::string& szLoadName) {
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    resmgr::ResLoader* loader = mgr ? mgr->Loader : nullptr;
    // Shared by the paths that end with a screen. The events are cleared before onFinish runs,
    // because that callback is where the owner registers its steps.
    auto handOver = [onFinish, loader](Ref<Loading> lo) {
        lo->Loader = loader;
        lo->_mapEvent.clear();
        if (onFinish) libCommon::SafeCall::Run("Loading.Load", [&] { onFinish(lo); });
    };
    if (!loader) {
        Log::Error("no resource loader by Loading.Load:" + szLoadName);
        handOver(CreateDefault(tsParent));
        return;
    }
    Ref<engine::Transform> parent = engine::RefTo(tsParent);
    // Tells a caller who passed no parent from one whose parent was destroyed during the load: the
    // Ref is empty in both cases, but only the second must drop the screen.
    const bool hadParent = tsParent != nullptr;
    loader->loadGameObj(
        szLoadName,
        [parent, hadParent, szLoadName, handOver](Ref<GameObject> go) {
            if (hadParent && !parent) {
                Log::Error("parent is gone by Loading.Load:" + szLoadName);
                if (go) engine::Destroy(go.Get());
                return;
            }
            if (!go) {
                Log::Error("loading screen template is missing by Loading.Load:" + szLoadName);
                handOver(CreateDefault(parent.Get()));
                return;
            }
            Ref<Loading> lo = go->GetComponent<Loading>();
            if (!lo) {
                Log::Error("template has no Loading by Loading.Load:" + szLoadName);
                lo = go->AddComponent<Loading>();
            }
            handOver(lo);
        },
        tsParent);
}

Ref<Loading> Loading::CreateDefault(engine::Transform* tsParent) {
    using engine::RectTransform;
    auto stretch = [](GameObject& go) {
        // The cast relies on CreateUIObject giving its objects a RectTransform; use this helper
        // only on those.
        auto& rt = static_cast<RectTransform&>(go.transform());
        rt.setAnchors({0, 0}, {1, 1});
        rt.setSizeDelta({0, 0});
    };
    Ref<GameObject> root = RectTransform::CreateUIObject("Loading", tsParent);
    stretch(*root);
    Ref<GameObject> bk = RectTransform::CreateUIObject("bk", &root->transform());
    stretch(*bk);
    bk->AddComponent<engine::Image>()->setColor({0.16f, 0.38f, 0.77f, 1});

    Ref<GameObject> prog = RectTransform::CreateUIObject("Prog", &root->transform());
    auto& progRect = static_cast<RectTransform&>(prog->transform());
    progRect.setSizeDelta({800, 60});
    progRect.setAnchoredPosition({0, -560});
    Ref<engine::Image> bar = prog->AddComponent<engine::Image>();
    bar->setColor({1.0f, 0.8f, 0.25f, 1});
    bar->setType(engine::Image::Type::Filled);
    bar->setFillMethod(engine::Image::FillMethod::Horizontal);
    bar->setFillOrigin(0);
    bar->setFillAmount(0);

    // The same slide upwards as the template's clip: past the top of screens up to 3000 canvas units
    // tall, finished well inside the 900 ms.
    auto clip = std::make_shared<engine::AnimationClip>("hide");
    clip->SetCurve("localPosition.y", engine::AnimationCurve({{0, 0, 0, 0}, {0.7f, 3000, 8500, 8500}}));
    Ref<engine::Animation> anim = root->AddComponent<engine::Animation>();
    // Hide starts the clip. Playing it automatically would slide the screen away while the steps
    // are still running.
    anim->setPlayAutomatically(false);
    anim->setClip(clip);
    return root->AddComponent<Loading>();
}

void Loading::addEvent(int nFrameId, StepFunc onFinish, bool bIsStep) {
    // A late step still goes into the map, but Init has already filled _frameSteps from it, so
    // nothing will call it.
    if (_bStarted) Log::Error("step registered after Init is not run by addEvent:" + std::to_string(nFrameId));
    _mapEvent[nFrameId] = sEventInfo{std::move(onFinish), bIsStep};
}

void Loading::Init(int nFreamCount, std::function<void(int)> onFinish) {
    if (_bStarted) {
        Log::Error("loading screen already started by Init");
        return;
    }
    if (nFreamCount < 0) {
        Log::Error("negative frame count by Init:" + std::to_string(nFreamCount));
        nFreamCount = 0;
    }
    // Must be set before the first RunCycle below: a step on frame 0 may call addStep at once, and
    // addStep ignores calls made before the start. The counters are reset ahead of that cycle for
    // the same reason.
    _bStarted = true;
    _nFrameCount = nFreamCount;
    _onFinish = std::move(onFinish);

    GameObject* prog = gameObject()->Find("Prog");
    _loadingProg = prog ? prog->GetComponent<engine::Image>() : Ref<engine::Image>();
    if (_loadingProg) _loadingProg->setFillAmount(0);
    else Log::Error("Prog is null by Loading.Init");
    _anima = gameObject()->GetComponent<engine::Animation>();
    gameObject()->SetActive(true);
    _myDelay = std::make_unique<libCommon::MyDelay>();

    _frameSteps.assign(static_cast<size_t>(_nFrameCount), StepFunc{});
    _nEventCount = 0;
    for (auto& [frame, info] : _mapEvent) {
        // A rejected step is left out of _nEventCount as well; counting it would make the screen
        // wait for a completion that cannot come.
        if (frame < 0 || frame >= _nFrameCount) {
            Log::Error("step frame outside the run is not run by Init:" + std::to_string(frame));
            continue;
        }
        _frameSteps[static_cast<size_t>(frame)] = info.on;
        if (info.bStep) ++_nEventCount;
    }
    _loadStep = 0;
    _nCurFrame = 0;
    _fProg = 0;

    Ref<Loading> self = engine::RefTo(this);
    // RunCycle returns false here only for a run of zero frames, which has then already counted
    // its completion. The Ref check covers a frame 0 step that destroyed the screen.
    if (!RunCycle() || !self) return;
    _routine = engine::Routine::Start(
        self,
        [self] {
            if (!self) return engine::RoutineWait::Done;
            ++self->_nCurFrame;
            return self->RunCycle() ? engine::RoutineWait::EndOfFrame : engine::RoutineWait::Done;
        },
        engine::RoutineWait::EndOfFrame);
}

bool Loading::RunCycle() {
    // The frame run's own completion. With 30 frames, cycles 0 to 29 run the slots and the cycle
    // at 30 ends here, so the bar has been full for a frame before hiding can start.
    if (_nCurFrame >= _nFrameCount) {
        addStep();
        return false;
    }
    // The last frame sets the bar to exactly full, whatever the float sum of the shares gives.
    _fProg = _nCurFrame + 1 == _nFrameCount ? 1.0f : _fProg + 1.0f / static_cast<float>(_nFrameCount);
    if (_loadingProg) _loadingProg->setFillAmount(_fProg);
    // Copied out of the slot so that the callable stays alive even if the step destroys this
    // screen and its vector.
    StepFunc step = _frameSteps[static_cast<size_t>(_nCurFrame)];
    if (step) libCommon::SafeCall::Run("Loading step", [&] { step(this); });
    return true;
}

void Loading::addStep() {
    if (!_bStarted) {
        Log::Error("addStep before Init is ignored");
        return;
    }
    if (_bHiding) {
        Log::Error("addStep after the screen began to hide is ignored");
        return;
    }
    ++_loadStep;
    // The extra one is the frame run: five counted steps need six calls. Only the total matters,
    // so one step calling twice would stand in for another that has not finished.
    if (_loadStep >= _nEventCount + 1) Hide();
}

void Loading::Hide() {
    // Set before _onFinish runs, so that an addStep made from inside it is ignored and cannot
    // start a second Hide.
    _bHiding = true;
    Ref<Loading> self = engine::RefTo(this);
    if (_onFinish) libCommon::SafeCall::Run("Loading finish", [&] { _onFinish(0); });
    if (!self) return;
    if (!_anima) Log::Error("no hiding animation by Loading.Hide");
    else if (!_anima->Play()) Log::Error("hiding animation has no default clip by Loading.Hide");
    // The switch-off depends on this delay and not on the clip, so the screen also goes away when
    // the animation is missing or does not play.
    _myDelay->AddEvent(
        [self] {
            if (!self) return;
            if (self->_onFinish) self->_onFinish(1);
            // Checked again because _onFinish(1) may have destroyed the screen.
            if (self) self->gameObject()->SetActive(false);
        },
        kHideMs);
}

void Loading::Update() {
    // The scheduler exists only from Init onwards. Hide's delay advances through this call alone.
    if (_myDelay) _myDelay->Update();
}
