/*
 * Swaps in a log sink that sorts messages by level into two lists for tests to check.
 */
#pragma once
#include "engine/core/Log.h"

#include <string>
#include <vector>

// Collects the engine's error and warning messages while it lives.
class ErrorLog {
public:
    ErrorLog() {
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
            if (level == engine::LogLevel::Warning) warnings.push_back(msg);
        });
    }
    // Nested collectors must end in reverse order, so that each restores the sink it replaced.
    ~ErrorLog() { engine::Log::SetSink(old_); }
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    engine::Log::Sink old_;
};
