#include "server/lib/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace gamesvr {

namespace {
thread_local std::chrono::steady_clock::time_point tRequestStart;

std::string Printable(const std::string& text) {
    std::string out = text.substr(0, 512);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}
} // namespace

RequestLog::RequestLog(const std::string& file) {
    if (file.empty()) return;
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        fd_ = fd;
        owned_ = true;
    } else {
        std::fprintf(stderr, "gamesvr: cannot open log file %s, logging to stderr\n", file.c_str());
    }
}

RequestLog::~RequestLog() {
    if (owned_) ::close(fd_);
}

void RequestLog::Begin() {
    tRequestStart = std::chrono::steady_clock::now();
}

void RequestLog::Request(const httplib::Request& req, const httplib::Response& res) {
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - tRequestStart).count();
    char tail[64];
    std::snprintf(tail, sizeof tail, " %d %.2fms", res.status, ms);
    Line(Printable(req.method) + " " + Printable(req.path) + tail);
}

void RequestLog::Line(const std::string& text) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::string line = std::string(stamp) + " " + text + "\n";
    // One write per line, no lock: the file is opened for appending, so lines of concurrent
    // requests never interleave, and no request waits for another's write.
    const char* at = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // nowhere to log to: the request itself goes on
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace gamesvr
