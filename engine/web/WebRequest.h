#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One HTTP(S) GET into memory, or one read of a file:// URL, driven by libcurl's multi interface.
//
// Nothing runs in the background: WebRequest::PollAll(), called once per frame on the main thread
// (WebSystem does it in the frame loop, after the frame's routines), moves every transfer on and
// updates the fields read below. Between two polls the fields do not change. Every call belongs on
// the main thread; nothing here locks. A request is started by Get() and is done, at the earliest,
// after the next PollAll() — file:// reads included, so both kinds behave the same to a waiting
// routine.
//
// The owner holds the shared_ptr; when the last one goes, the transfer is aborted and its curl
// handle removed. A request that is done keeps its results until it is destroyed.
//
// Certificates of https servers are checked the standard way (chain to a trusted root, host name,
// validity period); a failed check is a connection error. Every network request has a connect
// time-out and a stall limit (see Limits): a server that accepts and then sends nothing, or
// trickles, fails as a connection error; there is no limit on the whole transfer, so a big download
// that keeps moving is never cut. Redirects are followed (http and https only). Only http, https and
// file URLs are accepted. The URL text is passed through Url::Normalize first, so spaces, quotes,
// braces and non-ASCII text in it are percent-encoded as UTF-8.
class WebRequest {
    struct Private {};

public:
    enum class Result {
        InProgress,
        Success,         // transfer complete, HTTP status below 400 (0 for file://)
        ConnectionError, // no answer, refused, dropped, certificate rejected, file unreadable, ...
        ProtocolError,   // the server answered with a status of 400 or more
        Aborted,         // Abort() was called
    };

    // Largest body kept in memory; a longer answer fails as a connection error.
    static constexpr uint64_t kMaxBodyBytes = uint64_t(1) << 30;

    // When a network transfer is given up. Values below 1 are taken as 1.
    struct Limits {
        long connectTimeoutMs = 15000; // from the start until the connection (TLS included) stands
        long stallBytesPerSecond = 8;  // a transfer slower than this ...
        long stallSeconds = 30;        // ... for this many seconds in a row is abandoned
    };

    // Starts a GET of url. Never null; a request that cannot even be set up is returned done,
    // with result ConnectionError and the reason in error().
    static std::shared_ptr<WebRequest> Get(const std::string& url);
    // The same with extra request header lines ("Name: value"), e.g. an Authorization header.
    // Header lines with CR or LF are refused (the request is returned done, ConnectionError).
    static std::shared_ptr<WebRequest> Get(const std::string& url, const std::vector<std::string>& headers);

    // Moves every transfer on; call once per frame on the main thread. With waitMs > 0 and only
    // network transfers pending, first waits up to that many milliseconds for network activity
    // (returns as soon as there is some) — for headless tools and tests that have nothing else
    // to do; the frame loop passes 0.
    static void PollAll(int waitMs = 0);
    // Requests not done yet.
    static size_t ActiveCount();
    // Trust these CA certificates (PEM file) instead of the system's for requests started from
    // now on; "" goes back to the system store. Checking itself cannot be turned off.
    static void SetCaFile(const std::string& pemPath);
    // Limits for requests started from now on (tests shorten them).
    static void SetLimits(const Limits& limits);
    static Limits limits();
    // Aborts every request and releases curl; the next Get() sets it up again. For the end of the
    // process.
    static void Shutdown();

    // Cookies: every http(s) request shares one cookie store (libcurl's cookie engine), so a
    // cookie a server sets comes back with the following requests to it. With a jar file, the
    // store starts from the file's lasting cookies and, whenever a request has ended, rewrites the
    // file (mode 0600, replaced atomically) with the lasting ones; cookies without an expiry live
    // in memory only. "" keeps cookies in memory. The store is replaced, so call this before any
    // request runs: false, logged, while requests are in flight. A jar that cannot be written is
    // logged at each try; requests go on.
    static bool SetCookieJar(const std::string& jarPath);

    WebRequest(Private, std::string url);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // The URL as sent (normalised).
    const std::string& url() const { return url_; }
    bool isDone() const { return result_ != Result::InProgress; }
    Result result() const { return result_; }
    // Done with Result::Success.
    bool succeeded() const { return result_ == Result::Success; }
    // "" unless the request failed: curl's reason for a connection error (e.g. "Failed to
    // connect to 127.0.0.1 port 9: Connection refused"), the status line for a protocol error
    // (e.g. "HTTP/1.1 404 Not Found"), "aborted" after Abort().
    const std::string& error() const { return error_; }
    // HTTP status of the last response; 0 before the headers arrive, on connection errors and for
    // file:// reads.
    long responseCode() const { return responseCode_; }

    // Fraction of the body received, 0 to 1, from the announced content length; stays 0 while the
    // length is unknown. 1 once done with a complete body (success or protocol error); after a
    // connection error it keeps the last fraction reached.
    float progress() const { return progress_; }
    uint64_t bytesReceived() const { return body_.size(); }
    // Announced body length in bytes, -1 while unknown.
    int64_t contentLength() const { return contentLength_; }

    // The body received so far (for a protocol error, the server's error page).
    const std::vector<uint8_t>& data() const { return body_; }
    std::string text() const { return std::string(body_.begin(), body_.end()); }
    // Moves the body out (bytesReceived() is 0 afterwards), e.g. to write a download to a file.
    std::vector<uint8_t> TakeData() { return std::move(body_); }

    // Stops the transfer; the request is done with Result::Aborted. No effect once done.
    void Abort();

private:
    struct Transfer; // curl side, alive while the transfer runs
    friend struct WebRequestAccess;

    void Start();
    void Finish(Result result, std::string error);
    void ReadFile();
    void UpdateProgress();

    std::string url_;
    std::vector<std::string> headers_;
    Result result_ = Result::InProgress;
    std::string error_;
    long responseCode_ = 0;
    float progress_ = 0.0f;
    int64_t contentLength_ = -1;
    std::vector<uint8_t> body_;
    std::string statusLine_;
    bool isFile_ = false;
    std::unique_ptr<Transfer> transfer_;
};

} // namespace engine
