#pragma once
// One line per request: time, method, path (never the query: it can hold an access token),
// status and milliseconds taken. Control characters in the path are shown as '?'.
#include <chrono>
#include <cstdio>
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

private:
    int fd_ = 2; // stderr
    bool owned_ = false;
};

} // namespace gamesvr
