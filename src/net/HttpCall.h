#pragma once
#include <functional>
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class Object;
}

// One GET to the game server, watched by a routine of `owner` that resumes on the main thread
// once the transfer has ended; no retry, no queue. Ends silently when the owner goes first.
//
// A failed transfer or an HTTP error status gives the message: the request layer's reason, ":[",
// the URL with its token masked, "]". It goes to the engine's error log (never to the trace log,
// which may itself be forwarded here) and then to onError. Each request and answer is also
// reported to the run's event log ("request sent", "request answered": path and status).
class HttpCall {
public:
    using OnText = std::function<void(const std::string&)>;

    // `base` is the server's address ending in "/", `path` the request text after it. Without an
    // address nothing is sent: the drop is logged at info level and onError follows on the next
    // frame, so the game runs without a server.
    static void Start(engine::Ref<engine::Object> owner, const std::string& base, const std::string& path,
                      OnText onFinish, OnText onError);
};
