/*
 * Starts a GET and lets a routine of the owner poll it once a frame until it is done, then passes
 * the text to one of the two callbacks. Logs and error messages carry only the masked form of the
 * URL, while the request itself uses the full one.
 */
#include "src/net/HttpCall.h"

#include <memory>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/web/WebRequest.h"
#include "src/net/QueryText.h"

namespace {

// Callers may pass null callbacks, as the heartbeat does, and an empty std::function throws when
// called.
void Deliver(const HttpCall::OnText& callback, const std::string& text) {
    if (callback) callback(text);
}

// The request layer's reason may quote the URL it refused.
std::string Masked(std::string why, const std::string& url, const std::string& masked) {
    // The search resumes behind the inserted text. A URL without a token is its own masked form,
    // so resuming at the same position would find it again forever.
    for (size_t at = why.find(url); !url.empty() && at != std::string::npos;
         at = why.find(url, at + masked.size()))
        why.replace(at, url.size(), masked);
    return why;
}

} // namespace

void HttpCall::Start(engine::Ref<engine::Object> owner, const std::string& base, const std::string& path,
                     OnText onFinish, OnText onError) {
    std::string shown = QueryText::MaskToken(path);
    if (base.empty()) {
        engine::Log::Info("no game server, not sent: " + shown);
        std::string message = "no game server:[" + shown + "]";
        // Deferred to a routine so that onError does not run inside the caller's Start call,
        // matching the timing of a real request.
        engine::Routine::Start(owner, [onError = std::move(onError), message] {
            Deliver(onError, message);
            return engine::RoutineWait::Done;
        });
        return;
    }
    auto request = engine::WebRequest::Get(base + path);
    engine::EventLog::Write("request sent", {{"path", shown}});
    // The lambda keeps the request and both callbacks between frames; returning NextFrame asks for
    // another look, Done ends the routine.
    engine::Routine::Start(owner, [request, shown, onFinish = std::move(onFinish),
                                   onError = std::move(onError)] {
        if (!request->isDone()) return engine::RoutineWait::NextFrame;
        engine::EventLog::Write("request answered", {{"path", shown}, {"status", request->responseCode()}});
        if (!request->succeeded()) {
            std::string url = QueryText::MaskToken(request->url());
            std::string message = Masked(request->error(), request->url(), url) + ":[" + url + "]";
            engine::Log::Error(message);
            Deliver(onError, message);
        } else {
            Deliver(onFinish, request->text());
        }
        return engine::RoutineWait::Done;
    });
}
