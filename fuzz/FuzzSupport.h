#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"

// Harnesses share one quiet set-up: logged errors are the expected answer to most inputs, so the
// sink drops them instead of filling the terminal.
namespace fuzz {
inline void Quiet() {
    engine::Log::SetSink([](engine::LogLevel, const std::string&) {});
}
inline std::string Text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
} // namespace fuzz
