#pragma once
#include "engine/core/System.h"

namespace engine {

// Takes web requests into the frame: every frame, after Update and the frame's routines, it
// polls all transfers (WebRequest::PollAll), so a routine waiting on a request sees it done on
// the following frame. Add one to the Application.
class WebSystem : public System {
public:
    // waitMs > 0: while network transfers are pending, each frame waits up to that many
    // milliseconds for network activity — for headless runs on the virtual clock, where frames
    // would otherwise race far ahead of a server. Windowed runs pass 0.
    explicit WebSystem(int waitMs = 0) : waitMs_(waitMs) {}

    void OnPoll() override;

private:
    int waitMs_;
};

} // namespace engine
