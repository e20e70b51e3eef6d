/*
 * Keeps one process-wide log file behind a mutex and appends a JSON line to it per event. Opening
 * closes the previous file first, and the file pointer doubles as the open flag. Each public call
 * takes the lock for its whole duration, so a write cannot overlap a close or another write.
 */
#include "engine/core/EventLog.h"

#include <cstdio>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
struct State {
    std::mutex mutex;
    std::FILE* file = nullptr;
    std::string path;
};

State& Shared() {
    static State s;
    return s;
}

// The caller must already hold the mutex, which is not recursive, so locking again here would
// deadlock. Clearing the pointer makes a second close harmless.
void CloseLocked(State& s) {
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}
} // namespace

bool EventLog::Open(const std::string& path) {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    CloseLocked(s);
    if (path.empty()) {
        Log::Error("event log: no file name given");
        return false;
    }
    s.file = std::fopen(path.c_str(), "wb");
    if (!s.file) {
        Log::Error("event log: cannot write '" + path + "'");
        return false;
    }
    s.path = path;
    return true;
}

void EventLog::Close() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    CloseLocked(s);
}

bool EventLog::IsOpen() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.file != nullptr;
}

std::string EventLog::Path() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path;
}

bool EventLog::Write(const std::string& event, const nlohmann::ordered_json& fields) {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A closed log counts as success, so callers can report events without checking first.
    if (!s.file) return true;
    nlohmann::ordered_json line;
    line["frame"] = Time::frameCount();
    line["event"] = event;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // The two leading members are already set, and assigning the same key again would
            // overwrite them.
            if (it.key() == "frame" || it.key() == "event") {
                Log::Error("event log: field '" + it.key() + "' of event '" + event + "' is reserved, dropped");
                continue;
            }
            line[it.key()] = it.value();
        }
    } else if (!fields.is_null()) {
        Log::Error("event log: the fields of event '" + event + "' are not a JSON object, dropped");
    }
    // Text that is not valid UTF-8 is written with replacement characters rather than failing.
    const std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    // The flush result is checked too, since fwrite may only have filled the buffer and a full
    // disk can show up first here.
    if (std::fwrite(text.data(), 1, text.size(), s.file) != text.size() || std::fflush(s.file) != 0) {
        Log::Error("event log: writing to '" + s.path + "' failed");
        return false;
    }
    return true;
}

} // namespace engine
