#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace adsdk {

// The layer's own thread: callbacks not asked for on the main thread run here, in the order posted.
class AdWorker {
public:
    AdWorker() = default;
    ~AdWorker() { Stop(); }
    AdWorker(const AdWorker&) = delete;
    AdWorker& operator=(const AdWorker&) = delete;

    void Post(std::function<void()> task);
    // Runs what is queued, then ends the thread. Post starts it again.
    void Stop();
    // Blocks until everything posted so far has run (tests).
    void Drain();

private:
    void Loop();

    std::mutex _mutex;
    std::condition_variable _cv, _idle;
    std::deque<std::function<void()>> _tasks;
    bool _stop = false, _busy = false;
    std::thread _thread;
};

} // namespace adsdk
