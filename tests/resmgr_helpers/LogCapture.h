/*
 * Swaps in a log sink that gathers error messages for a test to search, and restores the previous
 * sink at the end of its scope.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

// Collects the errors logged while it lives.
class LogCapture {
public:
    LogCapture() {
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    ~LogCapture() { engine::Log::SetSink(old_); }
    // The sink points at this object, so a copy would restore the old sink a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Has(const std::string& part) const {
        for (const std::string& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> errors;

private:
    engine::Log::Sink old_;
};
