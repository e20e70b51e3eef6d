#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/CompositeFormat.h"
#include "src/libCommon/MySingleinst.h"
#include "src/libCommon/ObjectArray.h"
#include "src/net/HttpCall.h"
#include "src/net/QueryText.h"
#include "src/resmgr/UserCfgDataGetter.h"

// The game-server client: a persistent singleton (T1 is the derived class) that logs on with
// "Start/Init", keeps the session record T2 the server returns, sends heartbeats on frame time,
// takes over the trace log's sinks and forwards its messages when the session asks for them.
// Derived classes send their own requests with Get. Main thread only.
template <class T1, class T2> class BaseHttp : public libCommon::MySingleinst<T1> {
public:
    using OnOK = std::function<void(const T2&)>;
    using OnError = std::function<void(const std::string&)>;
    using OnText = std::function<void(const std::string&)>;

    // Logs on to the server at szSvrurl (ending in "/") with the account token and profile JSON
    // texts (each "" when absent). onOK gets the session record, then OnCreate runs; a failed
    // request or a reply that is not a session record goes to onError and no record is kept.
    void Create(const std::string& szSvrurl, const std::string& szTk, const std::string& szPf, OnOK onOK,
                OnError onError) {
        InstallSinks();
        _svrUrl = szSvrurl;
        const UserCfgData* cfg = UserCfgDataGetter::GetCfgData();
        _bIsDebug = cfg && cfg->showDebug;
        GetJson<T2>(
            QueryText::Format("Start/Init?tk={0}&pf={1}", {szTk, szPf}),
            [this, onOK = std::move(onOK)](const T2& record) {
                _info = record;
                _fheartbeat = static_cast<float>(record.hbInterval);
                SendHb();
                if (onOK) onOK(*_info);
                OnCreate();
            },
            std::move(onError));
    }

    // The session record; null before the Init reply.
    const T2* Svrinfo() const { return _info ? &*_info : nullptr; }

    // One heartbeat now; nothing without a session.
    void SendHb() {
        if (!_info) return;
        Get(QueryText::Format("Start/Heartbeat?userID={0}", {std::to_string(_info->qwUserID)}), nullptr,
            nullptr);
    }

    // One server log line; pm is `param` in text form joined with "|". Nothing without a session.
    void WriteLog(int nType, const std::string& Msg, const libCommon::ObjectArray& param) {
        if (!_info) return;
        std::string pm;
        for (size_t i = 0; i < param.size(); ++i) {
            if (i) pm += '|';
            pm += libCommon::CompositeFormat::Format("{0}", {param[i]});
        }
        Get(QueryText::Format("Start/Log?userID={0}&nType={1}&Msg={2}&pm={3}",
                              {std::to_string(_info->qwUserID), std::to_string(nType), Msg, pm}),
            nullptr, nullptr);
    }

    // Heartbeat countdown on frame time. A period below one second sends no further heartbeat
    // after the first: the server asked for none, not for one per frame.
    void Update() override {
        _fheartbeat -= engine::Time::deltaTime();
        if (_fheartbeat > 0 || !_info || _info->hbInterval <= 0) return;
        Get(QueryText::Format("Start/Heartbeat?userID={0}", {std::to_string(_info->qwUserID)}), nullptr,
            nullptr);
        _fheartbeat = static_cast<float>(_info->hbInterval);
    }

protected:
    // Sends `szUrl` (path and query after the server address, values already put in with
    // QueryText::Format) and delivers the reply text, or the error text.
    // The request's routine belongs to this client: callbacks that use it run only while it lives.
    void Get(const std::string& szUrl, OnText onFinish, OnError onError) {
        HttpCall::Start(engine::RefTo<engine::Object>(this), _svrUrl, szUrl, std::move(onFinish),
                        std::move(onError));
    }

    // The JSON form: the reply read as a record of type T (field names are keys, see Read).
    template <class T>
    void GetJson(const std::string& szUrl, std::function<void(const T&)> onFinish, OnError onError) {
        Get(
            szUrl,
            [this, szUrl, onFinish = std::move(onFinish), onError](const std::string& body) {
                T record;
                std::string why;
                nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
                if (reply.is_discarded())
                    why = "the reply is not JSON";
                else if (!record.Read(reply, why) && why.empty())
                    why = "the reply is not a record";
                if (!why.empty()) {
                    std::string message =
                        "bad reply: " + why + ":[" + QueryText::MaskToken(_svrUrl + szUrl) + "]";
                    engine::Log::Error(message);
                    if (onError) onError(message);
                    return;
                }
                if (onFinish) onFinish(record);
            },
            onError);
    }

    // Runs once after the Init reply has been handled.
    virtual void OnCreate() {}

    std::string _svrUrl;
    std::optional<T2> _info;
    bool _bIsDebug = false;
    float _fheartbeat = 0;

private:
    // The sinks hold the client by reference: once it has gone they only echo.
    void InstallSinks() {
        engine::Ref<BaseHttp> self = engine::RefTo(this);
        libCommon::CommTrace::OnDebug = [](const std::string& m) { engine::Log::Info(m); };
        libCommon::CommTrace::OnLog = [self](const std::string& m) {
            Sink(self, m, 1, engine::LogLevel::Info);
        };
        libCommon::CommTrace::OnInfo = [self](const std::string& m) {
            Sink(self, m, 2, engine::LogLevel::Info);
        };
        libCommon::CommTrace::OnError = [self](const std::string& m) {
            Sink(self, m, 3, engine::LogLevel::Error);
        };
    }

    static void Sink(const engine::Ref<BaseHttp>& self, const std::string& msg, int nType,
                     engine::LogLevel echo) {
        BaseHttp* client = self.Get();
        if (!client) return;
        if (client->_bIsDebug) engine::Log::Write(echo, msg);
        if (client->_info && client->RecordFlag(nType) == 1) client->WriteLog(nType, msg, {});
    }

    int RecordFlag(int nType) const {
        switch (nType) {
        case 1:
            return _info->recordLog;
        case 2:
            return _info->recordInfo;
        default:
            return _info->recordError;
        }
    }
};
