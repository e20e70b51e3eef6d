/*
 * Passes the wait chosen at construction to WebRequest::PollAll on each poll.
 */
#include "engine/web/WebSystem.h"

#include "engine/web/WebRequest.h"

namespace engine {

void WebSystem::OnPoll() {
    WebRequest::PollAll(waitMs_);
}

} // namespace engine
