#include "src/net/HttpCall.h"

#include <memory>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"
#include "src/net/QueryText.h"

namespace {

void Deliver(const HttpCall::OnText& callback, const std::string& text) {
    if (callback) callback(text);
}

} // namespace

void HttpCall::Start(engine::Ref<engine::Object> owner, const std::string& base, const std::string& path,
                     OnText onFinish, OnText onError) {
    std::string shown = QueryText::MaskToken(path);
    if (base.empty()) {
        engine::Log::Info("no game server, not sent: " + shown);
        std::string message = "no game server:[" + shown + "]";
        engine::Routine::Start(owner, [onError = std::move(onError), message] {
            Deliver(onError, message);
            return engine::RoutineWait::Done;
        });
        return;
    }
    auto request = engine::WebRequest::Get(base + path);
    engine::EventLog::Write("request sent", {{"path", shown}});
    engine::Routine::Start(owner, [request, shown, onFinish = std::move(onFinish),
                                   onError = std::move(onError)] {
        if (!request->isDone()) return engine::RoutineWait::NextFrame;
        engine::EventLog::Write("request answered", {{"path", shown}, {"status", request->responseCode()}});
        if (!request->succeeded()) {
            std::string message = request->error() + ":[" + QueryText::MaskToken(request->url()) + "]";
            engine::Log::Error(message);
            Deliver(onError, message);
        } else {
            Deliver(onFinish, request->text());
        }
        return engine::RoutineWait::Done;
    });
}
