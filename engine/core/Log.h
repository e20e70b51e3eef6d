#pragma once
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// The engine's own log. Messages go to stderr unless a sink is installed (tests install one
// to see what was reported). Never throws.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Debug(const std::string& msg) { Write(LogLevel::Debug, msg); }
    static void Info(const std::string& msg) { Write(LogLevel::Info, msg); }
    static void Warning(const std::string& msg) { Write(LogLevel::Warning, msg); }
    static void Error(const std::string& msg) { Write(LogLevel::Error, msg); }
    static void Write(LogLevel level, const std::string& msg);

    // Replaces the sink; an empty sink restores stderr. Returns the previous sink.
    static Sink SetSink(Sink sink);
    // Messages below this level are dropped (default: Info).
    static void SetMinLevel(LogLevel level);
};

} // namespace engine
