/*
 * Starts the advertising SDK and reports its answer from the engine's frame loop. Create puts the
 * component on a helper object, Start calls the SDK, whose callback fills the shared result, and
 * Update polls the state, removes the helper and calls onFinish. The state goes from 0 to 1, then
 * 2, and back to 0.
 */
#include "src/ads/InitAdSdk.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "sdk/ads/AdSdk.h"
#include "src/libCommon/CommTrace.h"

namespace {
engine::Ref<engine::GameObject> g_helper;
}

void InitAdSdk::Create(const resmgr::AdConfig& cfg, OnFinish onFinish) {
    g_helper = engine::GameObject::Create(kObjectName);
    engine::DontDestroyOnLoad(g_helper.Get());
    engine::Ref<InitAdSdk> init = g_helper->AddComponent<InitAdSdk>();
    // Start reads _cfg, so the engine must not call it before these fields are filled.
    init->_cfg = cfg;
    init->_onFinish = std::move(onFinish);
    init->_mainThread = std::this_thread::get_id();
}

void InitAdSdk::Destroy() {
    if (g_helper) engine::Destroy(g_helper.Get());
    g_helper = nullptr;
}

void InitAdSdk::Start() {
    // Set before Init: if the answer came during that call, its 2 would otherwise be overwritten
    // by 1 and Update would wait for ever.
    _result->nInitState = 1;
    adsdk::SdkConfig c;
    c.debug = _cfg.bIsDebug;
    c.appId = _cfg.szAppID;
    c.appName = _cfg.szName;
    c.canUseLocation = _cfg.bCanUseLocation;
    c.canReadAppList = _cfg.bCanReadAppList;
    c.canUsePhoneState = _cfg.bCanUsePhoneState;
    c.canUseWifiState = _cfg.bCanUseWifiState;
    c.canUseWriteExternal = _cfg.bCanUseWriteExternal;
    c.macAddress = c.imei = c.oaid = "";
    c.latitude = 35.23;
    c.longitude = 139.12;
    std::shared_ptr<Result> result = _result;
    adsdk::AdSdk::Init(c, [result](bool success, const std::string& message) {
        {
            std::lock_guard<std::mutex> lock(result->mutex);
            result->bInitSucess = success;
            result->szInitMessage = message;
        }
        // Comes last, so that Update sees 2 only when both fields are written.
        result->nInitState = 2;
    });
}

void InitAdSdk::Update() {
    if (_result->nInitState != 2) return;
    // Back to 0, so that a further Update does not hand over the same answer again.
    _result->nInitState = 0;
    bool success;
    std::string message;
    {
        std::lock_guard<std::mutex> lock(_result->mutex);
        success = _result->bInitSucess;
        message = _result->szInitMessage;
    }
    // Comes before the callback: if onFinish calls Create again, a later Destroy would remove the
    // new helper. The component has to survive this call, as its members are still read below.
    Destroy();
    libCommon::CommTrace::Log(std::string("DoInitEnd: ") + (success ? "True" : "False") + ">>" + message +
                              ",th:" + (std::this_thread::get_id() == _mainThread ? "True" : "False"));
    OnFinish onFinish = std::move(_onFinish);
    if (onFinish) onFinish(success, message);
}

void InitAdSdk::OnDestroy() {
    engine::Log::Info("obj destroy!!!!!");
}
