#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"

// Every test starts as a fresh process would: virtual clock at its epoch, no pending delayed
// events or tweens, no trace sinks. Engine log errors are collected instead of printed.
class LibCommonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        oldSink_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    void TearDown() override {
        Clean();
        engine::Log::SetSink(std::move(oldSink_));
    }

    static void AdvanceMs(int64_t ms) { engine::Clock::Advance(ms * 1000); }

    bool LoggedError(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> errors;

private:
    static void Clean() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        libCommon::DelayEvent::ResetForTests();
        libCommon::MyTween::ResetForTests();
        libCommon::CommTrace::OnDebug = nullptr;
        libCommon::CommTrace::OnLog = nullptr;
        libCommon::CommTrace::OnInfo = nullptr;
        libCommon::CommTrace::OnError = nullptr;
    }
    engine::Log::Sink oldSink_;
};
