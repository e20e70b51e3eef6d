/*
 * Formats request lines and appends them to a file or stderr, with one thread at a time doing the
 * writing. Begin stores a start time for the thread, Request turns it into a duration and passes
 * the finished text to Line, and Line either leaves it in the buffer for the current writer or
 * becomes the writer itself. mutex_ guards the buffer, the writing flag and the drop count, but is
 * not held during the write.
 */
#include "server/lib/RequestLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace gamesvr {

namespace {
// Per thread, so Begin and the matching Request must run on the same thread; otherwise the time is
// measured from some other start.
thread_local std::chrono::steady_clock::time_point tRequestStart;

// The time of day, formatted once a second per thread: gmtime_r takes a process-wide lock, which
// every request thread would otherwise queue for.
const char* Stamp() {
    thread_local std::time_t formatted = -1;
    thread_local char stamp[32];
    std::time_t now = std::time(nullptr);
    if (now != formatted) {
        std::tm tm{};
        gmtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
        formatted = now;
    }
    return stamp;
}

std::string Printable(const std::string& text) {
    // Cuts to 512 bytes, which bounds how much of the buffer one long path can take.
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
    // Closes only a descriptor opened here; the default, stderr, belongs to the process.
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
    // Points at this thread's own buffer, so it stays valid without the lock and in the loop
    // below.
    const char* stamp = Stamp();
    std::string batch;
    {
        std::lock_guard lock(mutex_);
        if (buffered_.size() + text.size() > kMaxBuffered) {
            ++dropped_;
            return;
        }
        buffered_.append(stamp).append(" ").append(text).append("\n");
        if (writing_) return; // the writing thread takes it along
        writing_ = true;
        batch.swap(buffered_);
    }
    // Each pass writes with the lock released, then collects what other threads added meanwhile.
    // The lock taken in the body is freed at the end of the pass, before the next write.
    for (;;) {
        WriteAll(batch);
        batch.clear();
        std::lock_guard lock(mutex_);
        if (dropped_ > 0) {
            batch = std::string(stamp) + " request log: " + std::to_string(dropped_) + " lines dropped\n";
            dropped_ = 0;
        }
        if (batch.empty()) {
            batch.swap(buffered_);
        } else {
            batch += buffered_;
            buffered_.clear();
        }
        if (batch.empty()) {
            // Cleared under the same lock that found the buffer empty. A thread adding a line
            // later sees false and writes it itself, so no line is left waiting without a writer.
            writing_ = false;
            return;
        }
    }
}

void RequestLog::WriteAll(const std::string& text) {
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // nowhere to log to: the request itself goes on
        // write may take only part of the text, so the rest is sent in further calls.
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace gamesvr
