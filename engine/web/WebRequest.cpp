/*
 * Runs HTTP requests through one libcurl multi handle and reads file URLs, all without threads of
 * its own. Start only checks, sets up and lists a request; the work happens in PollAll, which
 * reads the listed files, lets curl move its transfers and hands each finished one to Finished.
 * Every ending goes through Finish, which frees the curl handles and takes the request off the
 * active list. That list, the limits and the cookie store are shared by all requests and carry no
 * locks, so calls must not overlap across threads.
 */
#include "engine/web/WebRequest.h"

#include "engine/core/Log.h"
#include "engine/web/Url.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <curl/curl.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// What exists only while curl works on the request. Finish releases the two raw handles itself, as
// this struct has no destructor to do it.
struct WebRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl keeps a pointer to this buffer, so it has to live as long as the easy handle does.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Lets Finished name the real cause instead of curl's general write error.
    bool bodyTooLarge = false;
};

namespace {
// State shared by all requests. The active pointers do not own; a request takes itself off the
// list in Finish, which its destructor runs if it is not done.
struct WebSystem {
    CURLM* multi = nullptr;
    std::vector<WebRequest*> active; // started and not done, in start order
    std::string caFile;
    WebRequest::Limits limits;
};

// Never destroyed: requests held by other static objects may outlive any destructor order.
WebSystem& Sys() {
    static WebSystem* system = new WebSystem;
    return *system;
}

// The global setup runs once per process and its result is remembered, so a failure is reported to
// each later caller too. The multi handle is tested separately, because Shutdown clears it and the
// next request then makes a new one.
bool EnsureCurl(std::string& why) {
    static std::once_flag once;
    static CURLcode initResult = CURLE_OK;
    std::call_once(once, [] { initResult = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initResult != CURLE_OK) {
        why = std::string("curl_global_init failed: ") + curl_easy_strerror(initResult);
        return false;
    }
    if (Sys().multi == nullptr) Sys().multi = curl_multi_init();
    if (Sys().multi == nullptr) {
        why = "curl_multi_init failed";
        return false;
    }
    return true;
}

void Unlist(WebRequest* request) {
    auto& active = Sys().active;
    active.erase(std::remove(active.begin(), active.end(), request), active.end());
}

std::string Trimmed(const char* data, size_t size) {
    std::string s(data, size);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// The one cookie store of all requests, and the jar that keeps its lasting cookies.
struct CookieStore {
    CURLSH* share = nullptr;
    std::string jarPath;
    std::string written; // the jar's text as last read or written
};

CookieStore& Cookies() {
    static CookieStore* store = new CookieStore;
    return *store;
}

// A jar line of Netscape's format: domain, subdomains, path, secure, expiry, name, value. Expiry 0
// marks a session cookie.
bool IsLasting(const std::string& line) {
    // A line beginning with '#' is a comment, except that "#HttpOnly_" marks a real cookie.
    if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) return false;
    size_t at = 0;
    // Skipping four tabs leaves `at` on the fifth field, the expiry. In a line with the fields d,
    // TRUE, /, FALSE, 0, n, v that is "0", so the cookie is not kept.
    for (int field = 0; field < 4; ++field) {
        at = line.find('\t', at);
        if (at == std::string::npos) return false;
        ++at;
    }
    size_t end = line.find('\t', at);
    if (end == std::string::npos) return false;
    std::string expiry = line.substr(at, end - at);
    return !expiry.empty() && expiry != "0";
}

// Writes a temporary file next to the jar and renames it over the old one, so that a write which
// fails halfway leaves the previous jar whole.
bool WriteJar(const std::string& path, const std::string& text) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
        // A first run: the data folder itself may not be there yet.
        size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > 0) ::mkdir(path.substr(0, slash).c_str(), 0700);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (fd < 0) return false;
    // The mode given to open applies only when the file is created; a leftover temporary file
    // would keep its old one.
    bool ok = ::fchmod(fd, 0600) == 0;
    // write may take only part of the text, so the loop goes on from `done`. A return of 0 counts
    // as failure, or the loop could spin.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // close stands first so that it runs even after a failed write; its own error counts as well,
    // since it may report a late write failure.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
    ::unlink(tmp.c_str());
    return false;
}

// Rewrites the jar when the lasting cookies known to `easy` (a handle on the store) changed.
void SaveCookies(CURL* easy) {
    CookieStore& store = Cookies();
    if (store.jarPath.empty()) return;
    struct curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
    std::string text;
    for (struct curl_slist* item = list; item; item = item->next) {
        std::string line = item->data ? item->data : "";
        if (IsLasting(line)) text += line + "\n";
    }
    curl_slist_free_all(list);
    // Most answers change no lasting cookie, and this saves rewriting the file for them.
    if (text == store.written) return;
    if (WriteJar(store.jarPath, text)) store.written = text;
    else engine::Log::Error("cannot write the cookie jar " + store.jarPath + ": " + std::strerror(errno));
}

// The store, made on first use and filled from the jar.
CURLSH* CookieShare() {
    CookieStore& store = Cookies();
    if (store.share) return store.share;
    store.share = curl_share_init();
    if (!store.share) return nullptr;
    curl_share_setopt(store.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // Matches a store without a jar: SaveCookies then creates no file until there is a lasting
    // cookie to put in it.
    store.written.clear();
    if (store.jarPath.empty()) return store.share;
    int fd = ::open(store.jarPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return store.share; // no jar yet
    std::string text;
    char buffer[4096];
    // A jar is a few lines; a huge file is not ours to load.
    constexpr size_t kMaxJarBytes = 1 << 20;
    // Reading stops at most one buffer past the limit, enough for the test below to notice.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxJarBytes;)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    if (text.size() > kMaxJarBytes) {
        engine::Log::Error("cookie jar " + store.jarPath + " is larger than 1 MiB, not loaded");
        return store.share;
    }
    // Cookie lines can only be added through an easy handle. This one is attached to the share
    // first, so the cookies land there and remain after it is cleaned up.
    CURL* loader = curl_easy_init();
    if (!loader) return store.share;
    curl_easy_setopt(loader, CURLOPT_SHARE, store.share);
    curl_easy_setopt(loader, CURLOPT_COOKIEFILE, "");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (IsLasting(line)) curl_easy_setopt(loader, CURLOPT_COOKIELIST, line.c_str());
        start = end + 1;
    }
    curl_easy_cleanup(loader);
    // Remembers the text as read, so that the first SaveCookies rewrites the jar only if its own
    // list differs.
    store.written = text;
    return store.share;
}
} // namespace

// The curl callbacks need the request's private fields.
struct WebRequestAccess {
    // Called by curl for each piece of the body as it arrives. The size is tested before the piece
    // is added, so the body never exceeds kMaxBodyBytes; what came before stays in it.
    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        size_t bytes = size * count;
        if (request->body_.size() + bytes > WebRequest::kMaxBodyBytes) {
            request->transfer_->bodyTooLarge = true;
            return 0; // curl ends the transfer with a write error
        }
        request->body_.insert(request->body_.end(), data, data + bytes);
        return bytes;
    }

    // Gets one header line at a time, without a terminating zero, hence the length test and the
    // copy in Trimmed. Returning anything but the full size would make curl stop the transfer.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        size_t bytes = size * count;
        // The last status line wins: after a redirect it belongs to the answer that counts.
        if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) request->statusLine_ = Trimmed(data, bytes);
        return bytes;
    }

    // Turns curl's outcome into the request's result. Everything needed from the easy handle is
    // read first, because Finish destroys it.
    static void Finished(WebRequest* request, CURLcode code) {
        CURL* easy = request->transfer_->easy;
        SaveCookies(easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        request->UpdateProgress();
        if (code != CURLE_OK) {
            std::string why;
            // From the most exact cause to the most general: our own size limit, curl's detailed
            // message, then the text for the bare code.
            if (request->transfer_->bodyTooLarge) {
                why = "response larger than " + std::to_string(WebRequest::kMaxBodyBytes) + " bytes";
            } else if (request->transfer_->errorBuffer[0] != '\0') {
                why = Trimmed(request->transfer_->errorBuffer, std::strlen(request->transfer_->errorBuffer));
            } else {
                why = curl_easy_strerror(code);
            }
            // UpdateProgress may just have stored a 200 from an answer that broke off in its body;
            // a failed connection reports no status.
            request->responseCode_ = 0;
            request->Finish(WebRequest::Result::ConnectionError, why);
            return;
        }
        request->responseCode_ = status;
        request->progress_ = 1.0f;
        // The transfer itself worked, so the status code and the body of the error page stay
        // readable.
        if (status >= 400) {
            std::string why =
                request->statusLine_.empty() ? "HTTP error " + std::to_string(status) : request->statusLine_;
            request->Finish(WebRequest::Result::ProtocolError, why);
            return;
        }
        request->Finish(WebRequest::Result::Success, "");
    }
};

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url) {
    auto request = std::make_shared<WebRequest>(Private{}, Url::Normalize(url));
    request->Start();
    return request;
}

std::shared_ptr<WebRequest> WebRequest::Get(const std::string& url, const std::vector<std::string>& headers) {
    auto request = std::make_shared<WebRequest>(Private{}, Url::Normalize(url));
    for (const std::string& h : headers) {
        // A line break would let the value start another header (or the body).
        if (h.find_first_of("\r\n") != std::string::npos) {
            // Finishes the request without starting it, so the caller gets a request with an error
            // rather than a null pointer. One bad header refuses them all.
            request->Finish(Result::ConnectionError, "request header with a line break refused");
            return request;
        }
    }
    request->headers_ = headers;
    request->Start();
    return request;
}

WebRequest::WebRequest(Private, std::string url) : url_(std::move(url)) {}

WebRequest::~WebRequest() {
    // The active list and curl both hold raw pointers to this object; Finish removes them before
    // the memory goes.
    if (!isDone()) Finish(Result::Aborted, "aborted");
}

void WebRequest::Start() {
    std::string scheme = Url::Scheme(url_);
    if (scheme == "file") {
        isFile_ = true;
        // Nothing is read yet; the next PollAll does that, so a file request also ends in a poll
        // and not inside Get.
        Sys().active.push_back(this);
        return;
    }
    if (scheme != "http" && scheme != "https") {
        Finish(Result::ConnectionError,
               scheme.empty() ? "URL without a scheme: " + url_ : "unsupported protocol '" + scheme + "'");
        return;
    }
    std::string why;
    if (!EnsureCurl(why)) {
        Finish(Result::ConnectionError, why);
        return;
    }
    transfer_ = std::make_unique<Transfer>();
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        Finish(Result::ConnectionError, "curl_easy_init failed");
        return;
    }
    transfer_->easy = easy;
    CURLcode rc = CURLE_OK;
    // After the first failure the remaining options are skipped and rc keeps that error for the
    // single check below. curl_easy_setopt is variadic and reads numbers as long, so they must be
    // passed as 1L and not 1.
    auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
    };
    set(CURLOPT_URL, url_.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_ERRORBUFFER, transfer_->errorBuffer);
    set(CURLOPT_WRITEFUNCTION, &WebRequestAccess::OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    set(CURLOPT_HEADERFUNCTION, &WebRequestAccess::OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_HTTPGET, 1L);
    set(CURLOPT_COOKIEFILE, ""); // the cookie engine, on the shared store
    // Attached while the handle is still idle. Without a share the request runs with cookies of
    // its own.
    if (CURLSH* cookies = CookieShare()) set(CURLOPT_SHARE, cookies);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 20L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_USERAGENT, "ballpuzzle/1.0");
    // The limits are raised to at least 1 because curl gives 0 another meaning: the default
    // connect timeout, or no stall check at all. There is no limit on the total time, so a long
    // download may go on as long as it keeps moving.
    const Limits& limits = Sys().limits;
    set(CURLOPT_CONNECTTIMEOUT_MS, std::max(limits.connectTimeoutMs, 1L));
    set(CURLOPT_LOW_SPEED_LIMIT, std::max(limits.stallBytesPerSecond, 1L));
    set(CURLOPT_LOW_SPEED_TIME, std::max(limits.stallSeconds, 1L));
    if (!Sys().caFile.empty()) set(CURLOPT_CAINFO, Sys().caFile.c_str());
    // curl copies the strings of other options but not this list, so it is kept in transfer_ until
    // the easy handle is gone.
    for (const std::string& h : headers_)
        transfer_->headers = curl_slist_append(transfer_->headers, h.c_str());
    if (transfer_->headers != nullptr) set(CURLOPT_HTTPHEADER, transfer_->headers);
    if (rc != CURLE_OK) {
        Finish(Result::ConnectionError, std::string("cannot set up the request: ") + curl_easy_strerror(rc));
        return;
    }
    // The handle only joins the multi handle here; its transfer is driven by PollAll.
    CURLMcode mrc = curl_multi_add_handle(Sys().multi, easy);
    if (mrc != CURLM_OK) {
        Finish(Result::ConnectionError, std::string("cannot start the request: ") + curl_multi_strerror(mrc));
        return;
    }
    // Listed last, so an entry that is not a file has a transfer known to curl. Earlier failures
    // have already gone through Finish.
    Sys().active.push_back(this);
}

// The one way a request ends, also before it was listed or had a transfer. The order matters: the
// easy handle leaves the multi handle, then is cleaned up, and only then are the header list and
// the error buffer it points to released.
void WebRequest::Finish(Result result, std::string error) {
    if (transfer_ && transfer_->easy != nullptr) {
        if (Sys().multi != nullptr) curl_multi_remove_handle(Sys().multi, transfer_->easy);
        curl_easy_cleanup(transfer_->easy);
    }
    if (transfer_ && transfer_->headers != nullptr) curl_slist_free_all(transfer_->headers);
    transfer_.reset();
    Unlist(this);
    result_ = result;
    error_ = std::move(error);
}

void WebRequest::Abort() {
    if (!isDone()) Finish(Result::Aborted, "aborted");
}

// Does nothing for file requests, which have no transfer. curl reports -1 while the length is
// unknown; contentLength_ then stays as it was.
void WebRequest::UpdateProgress() {
    if (!transfer_ || transfer_->easy == nullptr) return;
    curl_off_t length = -1;
    if (curl_easy_getinfo(transfer_->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
        contentLength_ = static_cast<int64_t>(length);
    }
    long status = 0;
    if (curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        responseCode_ = status;
    // 512 of 2048 bytes gives 0.25. Without a known length progress_ is left alone, and a length
    // of 0 must not be divided by.
    if (contentLength_ > 0) {
        double fraction = static_cast<double>(body_.size()) / static_cast<double>(contentLength_);
        progress_ = static_cast<float>(std::min(fraction, 1.0));
    }
}

// Reads the whole file in one call and always ends in Finish, so the request has left the active
// list when this returns.
void WebRequest::ReadFile() {
    auto path = Url::ToFilePath(url_);
    if (!path) {
        Finish(Result::ConnectionError, "not a local file URL: " + url_);
        return;
    }
    int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Finish(Result::ConnectionError, "cannot read '" + *path + "': " + std::strerror(errno));
        return;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the type and size belong to the very
    // file being read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Finish(Result::ConnectionError, "cannot read '" + *path + "': not a regular file");
        return;
    }
    contentLength_ = static_cast<int64_t>(st.st_size);
    if (static_cast<uint64_t>(st.st_size) > kMaxBodyBytes) {
        ::close(fd);
        Finish(Result::ConnectionError, "file larger than " + std::to_string(kMaxBodyBytes) + " bytes");
        return;
    }
    // Read straight into the body; a file that grows meanwhile is read to its end.
    size_t got = 0;
    body_.resize(static_cast<size_t>(st.st_size));
    for (;;) {
        // There must be free room before each read: one of 0 bytes also returns 0 and would pass
        // for the end of the file. A file of 100 bytes fills the body, which grows to 65636, the
        // next read returns 0 and the body is cut back to 100.
        if (got == body_.size()) body_.resize(got + 64 * 1024);
        ssize_t n = ::read(fd, body_.data() + got, body_.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept because close may overwrite errno before the message is built.
            int err = errno;
            ::close(fd);
            body_.clear();
            Finish(Result::ConnectionError, "cannot read '" + *path + "': " + std::strerror(err));
            return;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    body_.resize(got);
    ::close(fd);
    progress_ = 1.0f;
    Finish(Result::Success, "");
}

namespace {
// Hands every finished transfer its result; returns how many finished.
int DrainFinished(CURLM* multi) {
    int finished = 0;
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
        if (m->msg != CURLMSG_DONE) continue;
        char* owner = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &owner);
        // Finish, called in there, removes the easy handle, after which the message `m` may no
        // longer be used; that is why its result is passed by value and nothing reads it
        // afterwards.
        WebRequestAccess::Finished(reinterpret_cast<WebRequest*>(owner), m->data.result);
        ++finished;
    }
    return finished;
}
} // namespace

void WebRequest::PollAll(int waitMs) {
    auto& sys = Sys();
    // Collected first because ReadFile takes each request off sys.active, which must not change
    // while it is being looped over.
    std::vector<WebRequest*> files;
    for (WebRequest* r : sys.active) {
        if (r->isFile_) files.push_back(r);
    }
    for (WebRequest* r : files)
        r->ReadFile();
    // A program that has only read files has no multi handle, and the files just finished may have
    // been the last requests.
    if (sys.multi == nullptr || sys.active.empty()) return;

    int running = 0;
    // Moves all transfers on without blocking; OnBody and OnHeader are called from inside it.
    curl_multi_perform(sys.multi, &running);
    int finished = DrainFinished(sys.multi);
    // Only wait when this poll has no news of its own to report.
    if (waitMs > 0 && files.empty() && finished == 0 && running > 0) {
        // Returns early when a socket becomes ready, but transfers nothing itself, so perform and
        // drain have to follow for the news to count in this poll.
        curl_multi_poll(sys.multi, nullptr, 0, waitMs, nullptr);
        curl_multi_perform(sys.multi, &running);
        DrainFinished(sys.multi);
    }
    // Finished requests are off the list by now, so this touches only running ones.
    for (WebRequest* r : sys.active)
        r->UpdateProgress();
}

// Read when a request starts, so those already running keep their old limits.
void WebRequest::SetLimits(const Limits& limits) {
    Sys().limits = limits;
}

WebRequest::Limits WebRequest::limits() {
    return Sys().limits;
}

size_t WebRequest::ActiveCount() {
    return Sys().active.size();
}

// Also applies only to requests started later; while the path is empty, curl's default
// certificates are used.
void WebRequest::SetCaFile(const std::string& pemPath) {
    Sys().caFile = pemPath;
}

void WebRequest::Shutdown() {
    auto& sys = Sys();
    // A copy, since each Abort removes its request from sys.active.
    std::vector<WebRequest*> active = sys.active;
    for (WebRequest* r : active)
        r->Abort();
    if (sys.multi != nullptr) {
        curl_multi_cleanup(sys.multi);
        sys.multi = nullptr;
    }
    // curl refuses to free a share that easy handles still use, so this comes after the aborts.
    // With both pointers cleared, a later request sets everything up again.
    if (Cookies().share) {
        curl_share_cleanup(Cookies().share);
        Cookies().share = nullptr;
    }
}

bool WebRequest::SetCookieJar(const std::string& jarPath) {
    // Running transfers use the share, which could not be freed under them. A file request waiting
    // for its poll blocks the change as well.
    if (!Sys().active.empty()) {
        engine::Log::Error("cookie jar not changed while requests run: " + jarPath);
        return false;
    }
    CookieStore& store = Cookies();
    // Drops the cookies held in memory; the next HTTP request makes a new store and fills it from
    // the new jar.
    if (store.share) {
        curl_share_cleanup(store.share);
        store.share = nullptr;
    }
    store.jarPath = jarPath;
    return true;
}

} // namespace engine
