#pragma once
// One line per request: time, method, path (never the query: it can hold an access token),
// status and milliseconds taken. Control characters in the path are shown as '?'.
// Concurrent requests do not each write: a line goes into a buffer, and the one thread writing
// (if none is, the one that added the line) writes everything buffered before it leaves, so the
// file's lock is never fought over and no request waits for another's write.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <httplib.h>

namespace gamesvr {

class RequestLog {
public:
    // file "" = stderr; falls back to stderr when the file cannot be opened.
    explicit RequestLog(const std::string& file);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Marks the start of a request on this thread.
    static void Begin();
    void Request(const httplib::Request& req, const httplib::Response& res);
    void Line(const std::string& text);

    static constexpr std::size_t kMaxBuffered = 1 << 20; // beyond this, lines are counted and dropped

private:
    void WriteAll(const std::string& text);

    int fd_ = 2; // stderr
    bool owned_ = false;
    std::mutex mutex_;
    std::string buffered_;
    bool writing_ = false;
    std::size_t dropped_ = 0;
};

} // namespace gamesvr
