/*
 * Runs posted tasks one by one on a single thread, which the first Post starts. The mutex guards
 * the queue and both flags.
 */
#include "sdk/ads/AdWorker.h"

namespace adsdk {

void AdWorker::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(_mutex);
    _tasks.push_back(std::move(task));
    if (!_thread.joinable()) {
        _stop = false;
        _thread = std::thread([this] { Loop(); });
    }
    _cv.notify_one();
}

void AdWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _cv.notify_one();
    if (_thread.joinable() && _thread.get_id() != std::this_thread::get_id()) _thread.join();
}

void AdWorker::Drain() {
    std::unique_lock<std::mutex> lock(_mutex);
    // `_busy` covers the task already taken off the queue. A task must not call Drain, as it would
    // wait for itself.
    _idle.wait(lock, [this] { return _tasks.empty() && !_busy; });
}

void AdWorker::Loop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _cv.wait(lock, [this] { return _stop || !_tasks.empty(); });
        // Stop ends the loop only once the queue is empty.
        if (_tasks.empty()) break;
        std::function<void()> task = std::move(_tasks.front());
        _tasks.pop_front();
        _busy = true;
        lock.unlock();
        task();
        // Frees the task's captures before Drain can return.
        task = nullptr;
        lock.lock();
        _busy = false;
        if (_tasks.empty()) _idle.notify_all();
    }
    _idle.notify_all();
}

} // namespace adsdk
