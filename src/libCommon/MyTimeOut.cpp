/*
 * Measures periods by comparing DelayEvent's UTC clock with a stored start time at each poll.
 */
#include "src/libCommon/MyTimeOut.h"

#include "src/libCommon/DelayEvent.h"

namespace libCommon {

MyTimeOut::MyTimeOut(int64_t nInterval) {
    Start(nInterval);
}

bool MyTimeOut::Start(int64_t nInterval) {
    _nInterval = nInterval;
    _nStartTime = DelayEvent::GetCurUtcMSTime();
    return true;
}

void MyTimeOut::Stop() {
    _nInterval = -1;
}

bool MyTimeOut::IsTimeOut() {
    if (_nInterval == -1) return false;
    int64_t now = DelayEvent::GetCurUtcMSTime();
    if (now - _nStartTime < _nInterval) return false;
    // Missed periods are not made up: a 1000 ms interval first polled after 2500 ms gives true
    // once, then false until 3500.
    _nStartTime = now;
    return true;
}

} // namespace libCommon
