/*
 * Swaps the engine's log sink for one that sorts errors and warnings into two lists, and puts the
 * former sink back at the end.
 */
#pragma once
#include <string>
#include <vector>

#include "engine/core/Log.h"

// Collects the engine's error and warning messages while it lives.
class ErrorLog {
public:
    // The sink holds this object's address, hence no copying; nested collectors must end in
    // reverse order.
    ErrorLog() {
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
            if (level == engine::LogLevel::Warning) warnings.push_back(msg);
        });
    }
    ~ErrorLog() { engine::Log::SetSink(old_); }
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Searches the errors only, not the warnings.
    bool Has(const std::string& part) const {
        for (const std::string& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;

private:
    engine::Log::Sink old_;
};
