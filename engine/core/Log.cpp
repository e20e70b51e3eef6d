/*
 * Filters messages by level and hands them to the installed sink, or to stderr when there is none.
 * The sink and the minimum level are process-wide state.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
Log::Sink& CurrentSink() {
    // A function-local static is built on first use, so logging works even during static
    // initialisation.
    static Log::Sink sink;
    return sink;
}
LogLevel& MinLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* LevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}
} // namespace

void Log::Write(LogLevel level, const std::string& msg) {
    // Relies on LogLevel being declared in rising severity; dropped messages don't reach the sink
    // either.
    if (level < MinLevel()) return;
    if (CurrentSink()) {
        CurrentSink()(level, msg);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", LevelName(level), msg.c_str());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink old = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return old;
}

void Log::SetMinLevel(LogLevel level) { MinLevel() = level; }

} // namespace engine
