#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// What happened during a run, for tests and tools that watch the program from outside
// (`--events FILE`): one JSON object per line, {"frame": F, "event": "…", …fields}, F being
// Time::frameCount() when the line was written. Every line is flushed at once, so a run that is
// killed or crashes still leaves everything it reported before.
//
// One log for the process; nothing is written while none is open. Safe to call from any thread
// (lines never interleave), although the game reports from the main thread only.
class EventLog {
public:
    // Opens `path` for writing (an existing file is emptied), closing a log already open.
    // False, logged, when the file cannot be created; the log is then closed.
    static bool Open(const std::string& path);
    static void Close();
    static bool IsOpen();
    // The path of the open log; "" when none is open.
    static std::string Path();

    // Writes one line: "frame", then "event", then the members of `fields` in their order.
    // `fields` must be a JSON object (or null for none); anything else is logged and the line is
    // written without it. A member named "frame" or "event" in `fields` is dropped (logged).
    // Nothing happens while no log is open. False when the line could not be written (logged).
    static bool Write(const std::string& event, const nlohmann::ordered_json& fields = nullptr);
};

} // namespace engine
