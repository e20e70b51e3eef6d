#pragma once
#include <cstdint>

namespace libCommon {

// A periodic time-out checked by polling: IsTimeOut reports true at most once per interval and
// re-arms itself when it does. Intervals in milliseconds of wall-clock time.
class MyTimeOut {
public:
    // Starts at once.
    explicit MyTimeOut(int64_t nInterval);

    // Restarts with a new interval from now; always true. An interval of -1 means stopped.
    bool Start(int64_t nInterval);
    void Stop();
    bool IsTimeOut();

private:
    int64_t _nInterval = -1; // ms; -1 = stopped
    int64_t _nStartTime = 0; // start of the current period, ms since the epoch (UTC)
};

} // namespace libCommon
