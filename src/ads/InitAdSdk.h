#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Behaviour.h"
#include "src/resmgr/ConfigTables.h"

// Runs the advertising layer's asynchronous start on a helper object of its own and hands the
// result, which comes on another thread, back to the main thread in its next frame.
class InitAdSdk : public engine::Behaviour {
public:
    BP_TYPE_NAME("InitAdSdk")
    using OnFinish = std::function<void(bool, const std::string&)>;

    static constexpr const char* kObjectName = "InitAdSdk";

    static void Create(const resmgr::AdConfig& cfg, OnFinish onFinish);
    // Destroys the helper object, if any.
    static void Destroy();

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // 0 idle, 1 starting, 2 the layer has answered.
    int InitState() const { return _result->nInitState; }

private:
    // What the layer's thread writes; shared so that a late answer never touches a gone component.
    struct Result {
        std::atomic<int> nInitState{0};
        std::mutex mutex;
        bool bInitSucess = false;
        std::string szInitMessage;
    };

    std::shared_ptr<Result> _result = std::make_shared<Result>();
    resmgr::AdConfig _cfg;
    OnFinish _onFinish;
    std::thread::id _mainThread;
};
