#include "engine/web/WebRequest.h"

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

struct WebRequest::Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool bodyTooLarge = false;
};

namespace {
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
} // namespace

// The curl callbacks need the request's private fields.
struct WebRequestAccess {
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

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* request = static_cast<WebRequest*>(user);
        size_t bytes = size * count;
        // The last status line wins: after a redirect it belongs to the answer that counts.
        if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) request->statusLine_ = Trimmed(data, bytes);
        return bytes;
    }

    static void Finished(WebRequest* request, CURLcode code) {
        CURL* easy = request->transfer_->easy;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        request->UpdateProgress();
        if (code != CURLE_OK) {
            std::string why;
            if (request->transfer_->bodyTooLarge) {
                why = "response larger than " + std::to_string(WebRequest::kMaxBodyBytes) + " bytes";
            } else if (request->transfer_->errorBuffer[0] != '\0') {
                why = Trimmed(request->transfer_->errorBuffer, std::strlen(request->transfer_->errorBuffer));
            } else {
                why = curl_easy_strerror(code);
            }
            request->responseCode_ = 0;
            request->Finish(WebRequest::Result::ConnectionError, why);
            return;
        }
        request->responseCode_ = status;
        request->progress_ = 1.0f;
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
    if (!isDone()) Finish(Result::Aborted, "aborted");
}

void WebRequest::Start() {
    std::string scheme = Url::Scheme(url_);
    if (scheme == "file") {
        isFile_ = true;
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
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 20L);
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_USERAGENT, "ballpuzzle/1.0");
    const Limits& limits = Sys().limits;
    set(CURLOPT_CONNECTTIMEOUT_MS, std::max(limits.connectTimeoutMs, 1L));
    set(CURLOPT_LOW_SPEED_LIMIT, std::max(limits.stallBytesPerSecond, 1L));
    set(CURLOPT_LOW_SPEED_TIME, std::max(limits.stallSeconds, 1L));
    if (!Sys().caFile.empty()) set(CURLOPT_CAINFO, Sys().caFile.c_str());
    for (const std::string& h : headers_)
        transfer_->headers = curl_slist_append(transfer_->headers, h.c_str());
    if (transfer_->headers != nullptr) set(CURLOPT_HTTPHEADER, transfer_->headers);
    if (rc != CURLE_OK) {
        Finish(Result::ConnectionError, std::string("cannot set up the request: ") + curl_easy_strerror(rc));
        return;
    }
    CURLMcode mrc = curl_multi_add_handle(Sys().multi, easy);
    if (mrc != CURLM_OK) {
        Finish(Result::ConnectionError, std::string("cannot start the request: ") + curl_multi_strerror(mrc));
        return;
    }
    Sys().active.push_back(this);
}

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
    if (contentLength_ > 0) {
        double fraction = static_cast<double>(body_.size()) / static_cast<double>(contentLength_);
        progress_ = static_cast<float>(std::min(fraction, 1.0));
    }
}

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
        if (got == body_.size()) body_.resize(got + 64 * 1024);
        ssize_t n = ::read(fd, body_.data() + got, body_.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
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
        WebRequestAccess::Finished(reinterpret_cast<WebRequest*>(owner), m->data.result);
        ++finished;
    }
    return finished;
}
} // namespace

void WebRequest::PollAll(int waitMs) {
    auto& sys = Sys();
    std::vector<WebRequest*> files;
    for (WebRequest* r : sys.active) {
        if (r->isFile_) files.push_back(r);
    }
    for (WebRequest* r : files)
        r->ReadFile();
    if (sys.multi == nullptr || sys.active.empty()) return;

    int running = 0;
    curl_multi_perform(sys.multi, &running);
    int finished = DrainFinished(sys.multi);
    // Only wait when this poll has no news of its own to report.
    if (waitMs > 0 && files.empty() && finished == 0 && running > 0) {
        curl_multi_poll(sys.multi, nullptr, 0, waitMs, nullptr);
        curl_multi_perform(sys.multi, &running);
        DrainFinished(sys.multi);
    }
    for (WebRequest* r : sys.active)
        r->UpdateProgress();
}

void WebRequest::SetLimits(const Limits& limits) {
    Sys().limits = limits;
}

WebRequest::Limits WebRequest::limits() {
    return Sys().limits;
}

size_t WebRequest::ActiveCount() {
    return Sys().active.size();
}

void WebRequest::SetCaFile(const std::string& pemPath) {
    Sys().caFile = pemPath;
}

void WebRequest::Shutdown() {
    auto& sys = Sys();
    std::vector<WebRequest*> active = sys.active;
    for (WebRequest* r : active)
        r->Abort();
    if (sys.multi != nullptr) {
        curl_multi_cleanup(sys.multi);
        sys.multi = nullptr;
    }
}

} // namespace engine
