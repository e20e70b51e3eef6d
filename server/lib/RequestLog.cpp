#include "server/lib/RequestLog.h"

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
    if (std::FILE* f = std::fopen(file.c_str(), "a")) {
        out_ = f;
        owned_ = true;
    } else {
        std::fprintf(stderr, "gamesvr: cannot open log file %s, logging to stderr\n", file.c_str());
    }
}

RequestLog::~RequestLog() {
    if (owned_) std::fclose(out_);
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
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "%s %s\n", stamp, text.c_str());
    std::fflush(out_);
}

} // namespace gamesvr
