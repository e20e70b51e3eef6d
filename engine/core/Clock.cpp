/*
 * Answers time queries from one process-wide state, with a flag that picks the source on each
 * call. Real mode reads the system and steady clocks. Virtual mode computes time from a frame
 * count plus extra microseconds, which the two advance calls move on.
 */
#include "engine/core/Clock.h"

#include <chrono>
#include <ctime>

namespace engine {
namespace {
struct ClockState {
    bool isVirtual = false;
    int64_t virtualFrames = 0;     // whole 1/60 s frames since the virtual start
    int64_t virtualExtraMicros = 0; // anything advanced apart from frames
    std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
};
ClockState& State() {
    static ClockState state;
    return state;
}
// Multiplying before dividing keeps the rounding from piling up: one frame gives 16666, but 60
// give 1000000, where adding 16666 sixty times would give 999960.
int64_t VirtualMicrosSinceStart() {
    // Frames are counted rather than summed so that 60 frames are exactly one second.
    return State().virtualFrames * 1000000 / 60 + State().virtualExtraMicros;
}
} // namespace

void Clock::UseVirtual(bool on) { State().isVirtual = on; }
bool Clock::IsVirtual() { return State().isVirtual; }

int64_t Clock::UtcMicros() {
    if (State().isVirtual) return kVirtualEpochMs * 1000 + VirtualMicrosSinceStart();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t Clock::LocalOffsetSeconds() {
    if (State().isVirtual) return 0;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
    // mktime reads both as local time; clearing the daylight flag on both keeps their difference
    // the true offset, such as 7200 for UTC+2.
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    return static_cast<int64_t>(std::difftime(std::mktime(&local), std::mktime(&utc)));
}

double Clock::SecondsSinceStart() {
    if (State().isVirtual) return static_cast<double>(VirtualMicrosSinceStart()) / 1e6;
    using namespace std::chrono;
    return duration<double>(steady_clock::now() - State().realStart).count();
}

void Clock::Advance(int64_t micros) {
    if (State().isVirtual) State().virtualExtraMicros += micros;
}

void Clock::AdvanceFrame() {
    if (State().isVirtual) ++State().virtualFrames;
}

void Clock::Reset() {
    bool wasVirtual = State().isVirtual;
    State() = ClockState{};
    State().isVirtual = wasVirtual;
}

} // namespace engine
