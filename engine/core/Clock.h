#pragma once
#include <cstdint>

namespace engine {

// The one source of wall-clock time. Real mode reads the system clock; virtual mode (headless
// runs and tests) starts at a fixed UTC instant and moves only when told to, so every run sees
// the same times. All other time in the engine and the game is derived from here.
class Clock {
public:
    // The instant a virtual clock starts at: 2026-01-01 00:00:00 UTC, in ms since the epoch.
    static constexpr int64_t kVirtualEpochMs = 1767225600000LL;

    static void UseVirtual(bool on);
    static bool IsVirtual();

    // Wall clock, microseconds since 1970-01-01 00:00 UTC.
    static int64_t UtcMicros();
    static int64_t UtcMillis() { return UtcMicros() / 1000; }
    // Offset of local time from UTC in seconds at the current instant (0 on a virtual clock,
    // so virtual runs do not depend on the machine's time zone).
    static int64_t LocalOffsetSeconds();

    // Monotonic seconds since the clock was set up (real mode) or since the virtual start.
    static double SecondsSinceStart();

    // Virtual mode only: moves time on by this many microseconds (ignored in real mode).
    static void Advance(int64_t micros);
    // Virtual mode only: moves time on by exactly one 1/60 s frame, without drift.
    static void AdvanceFrame();

    // Back to the state at process start: virtual time at its epoch, start instant now.
    static void Reset();
};

} // namespace engine
