/*
 * Runs WebRequest against a local HTTP server and local files, and checks results, errors,
 * progress, aborting and URL escaping. Requests move only when WebRequest::PollAll is called, so
 * the tests drive them with PollUntil on the test thread while the handlers run on server threads.
 * ChunkGate joins the two sides: the /slow handler waits in it before each chunk, which lets a
 * test look at a transfer halfway. Teardown opens the gate before it stops the server. The local
 * file tests need no server and stand outside the fixture.
 */
#include "engine/web/WebRequest.h"

#include "engine/io/FileIO.h"
#include "engine/web/Url.h"

#include "tests/support/TempDir.h"
#include "TestServer.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using engine::FileIO;
using engine::Url;
using engine::WebRequest;
using Result = engine::WebRequest::Result;

namespace {
// Polls as a frame loop would, until pred holds; bounded so a fault fails instead of hanging.
template <class Pred> bool PollUntil(Pred pred, int maxPolls = 4000) {
    // The condition is tested before each poll, so one that already holds costs no poll. The test
    // after the loop counts what the last poll brought.
    for (int i = 0; i < maxPolls; ++i) {
        if (pred()) return true;
        WebRequest::PollAll(50);
    }
    return pred();
}

bool PollUntilDone(const std::shared_ptr<WebRequest>& r) {
    return PollUntil([&] { return r->isDone(); });
}

// Lets the test decide when the server sends each chunk of a body.
class ChunkGate {
public:
    // Takes a total, not an increment: Allow(2) lets chunks 0 and 1 go, however many were allowed
    // before.
    void Allow(int chunks) {
        std::lock_guard lock(mutex_);
        allowed_ = chunks;
        cv_.notify_all();
    }
    // Ends the waits for good: from here on WaitFor returns false, even for a chunk that was
    // allowed.
    void ReleaseAll() {
        std::lock_guard lock(mutex_);
        released_ = true;
        cv_.notify_all();
    }
    // Server side: true when chunk index may go out, false once the test is over.
    bool WaitFor(int index) {
        std::unique_lock lock(mutex_);
        // Chunk 1 waits until allowed_ is at least 2. The predicate is tested before sleeping, so
        // an Allow that came earlier is not missed. After 60 s without one, ok is false and the
        // handler gives up.
        bool ok = cv_.wait_for(lock, std::chrono::seconds(60), [&] { return allowed_ > index || released_; });
        return ok && !released_;
    }

private:
    // Guards allowed_ and released_, which the test thread writes and server threads read.
    std::mutex mutex_;
    std::condition_variable cv_;
    int allowed_ = 0;
    bool released_ = false;
};

// The /slow body is 4 chunks of 16384 bytes, 65536 in all.
constexpr size_t kChunk = 16 * 1024;
constexpr int kChunks = 4;

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        // curl reads these variables, and a proxy set in the environment could take the requests
        // meant for the local server.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        auto& http = server.http();
        http.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello world", "text/plain");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        http.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("oops", "text/plain");
        });
        http.Get("/redirect",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        // Announces 1000 bytes, sends 300, then drops the connection.
        http.Get("/drop", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         // The first call has offset 0 and sends 300 bytes; the
                                         // next has offset 300, and returning false breaks off the
                                         // response.
                                         if (offset >= 300) return false;
                                         std::string part(300, 'd');
                                         return sink.write(part.data(), part.size());
                                     });
        });
        http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kChunk * kChunks, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         // Each call sends one whole chunk, so the offset gives
                                         // its index: 32768 / 16384 is chunk 2, filled with 'c'.
                                         int index = static_cast<int>(offset / kChunk);
                                         if (!gate.WaitFor(index)) return false;
                                         std::string chunk(kChunk, static_cast<char>('a' + index));
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        http.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_param_value("v"), "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override {
        // Must come before Stop: a handler still waiting in the gate could otherwise hold its
        // thread for up to 60 s.
        gate.ReleaseAll();
        server.Stop();
    }

    ChunkGate gate; // outlives the server, whose handlers wait on it
    TestServer server;
};
} // namespace

TEST_F(WebRequestTest, GetsABodyIntoMemory) {
    auto r = WebRequest::Get(server.url("/hello"));
    // Get returns before any transfer, yet the request already counts as active.
    EXPECT_FALSE(r->isDone()); // nothing moves until the frame polls
    EXPECT_EQ(r->progress(), 0.0f);
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->result(), Result::Success);
    EXPECT_TRUE(r->succeeded());
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello world");
    EXPECT_EQ(r->contentLength(), 11);
    EXPECT_EQ(r->progress(), 1.0f);
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);

    // Results stay put once done.
    WebRequest::PollAll();
    EXPECT_EQ(r->text(), "hello world");
    std::vector<uint8_t> body = r->TakeData();
    EXPECT_EQ(std::string(body.begin(), body.end()), "hello world");
}

TEST_F(WebRequestTest, ManyRequestsRunSideBySide) {
    std::vector<std::shared_ptr<WebRequest>> requests;
    // httplib listens with a backlog of 5: more connections at once would wait for SYN retries.
    for (int i = 0; i < 5; ++i)
        requests.push_back(WebRequest::Get(server.url(i % 2 ? "/hello" : "/missing")));
    ASSERT_TRUE(PollUntil([&] { return WebRequest::ActiveCount() == 0; }));
    // Even indices asked for /missing and odd ones for /hello, so a body or status delivered to
    // the wrong request shows up here.
    for (size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i]->responseCode(), i % 2 ? 200 : 404);
        EXPECT_EQ(requests[i]->text(), i % 2 ? "hello world" : "no such page");
    }
}

TEST_F(WebRequestTest, FailuresAreDoneWithAReason) {
    // A socket that is bound but does not listen: connecting to its port is refused.
    int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Binding to port 0 let the kernel pick a free port; getsockname reads back which one. The
    // socket stays open until the loop is over, so no other program can take the port.
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";

    // An HTTP error status still delivers the whole body, hence progress 1. A failed connection
    // reports status 0, even for /drop, where the headers had arrived; it keeps the 300 bytes
    // received, and 300 of 1000 gives progress 0.3.
    struct Case {
        std::string url;
        Result result;
        long status;
        std::string errorPart;
        std::string body;
        float progress;
    } cases[] = {
        {server.url("/missing"), Result::ProtocolError, 404, "HTTP/1.1 404 Not Found", "no such page", 1.0f},
        {server.url("/broken"), Result::ProtocolError, 500, "HTTP/1.1 500 Internal Server Error", "oops",
         1.0f},
        {server.url("/drop"), Result::ConnectionError, 0, "700 bytes remaining", std::string(300, 'd'), 0.3f},
        {refused, Result::ConnectionError, 0, "127.0.0.1", "", 0.0f},
        {"http://", Result::ConnectionError, 0, "URL", "", 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = WebRequest::Get(c.url);
        EXPECT_FALSE(r->isDone());
        ASSERT_TRUE(PollUntilDone(r));
        EXPECT_EQ(r->result(), c.result);
        EXPECT_FALSE(r->succeeded());
        EXPECT_EQ(r->responseCode(), c.status);
        EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
        EXPECT_EQ(r->text(), c.body);
        EXPECT_FLOAT_EQ(r->progress(), c.progress);
    }
    ::close(sock);
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, UnsupportedUrlsFailAtOnce) {
    // These never become active: Get returns them already done, with no poll needed. The last case
    // shows that the error quotes the URL in its escaped form.
    struct Case {
        const char* url;
        const char* error;
    } cases[] = {
        {"ftp://127.0.0.1/file", "unsupported protocol 'ftp'"},
        {"jar:file:///x.apk!/assets/a", "unsupported protocol 'jar'"},
        {"no scheme at all", "URL without a scheme: no%20scheme%20at%20all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = WebRequest::Get(c.url);
        EXPECT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), Result::ConnectionError);
        EXPECT_EQ(r->error(), c.error);
    }
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

TEST_F(WebRequestTest, ProgressRisesAsTheBodyArrives) {
    auto r = WebRequest::Get(server.url("/slow"));
    // Headers come first: the length is known before any of the body.
    ASSERT_TRUE(PollUntil([&] { return r->contentLength() >= 0; }));
    EXPECT_EQ(r->contentLength(), int64_t(kChunk * kChunks));
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->progress(), 0.0f);
    EXPECT_FALSE(r->isDone());

    float last = 0.0f;
    for (int sent = 1; sent <= kChunks; ++sent) {
        // With sent = 2, chunks 0 and 1 may go: 32768 of 65536 bytes, progress 0.5.
        gate.Allow(sent);
        ASSERT_TRUE(PollUntil([&] { return r->bytesReceived() >= sent * kChunk; }));
        EXPECT_EQ(r->bytesReceived(), sent * kChunk); // the server holds the next chunk back
        EXPECT_FLOAT_EQ(r->progress(), float(sent) / kChunks);
        EXPECT_GT(r->progress(), last);
        last = r->progress();
        // Once the last chunk is in, the same poll may also finish the request, so isDone is not
        // checked for it.
        if (sent < kChunks) {
            EXPECT_FALSE(r->isDone());
        }
    }
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_TRUE(r->succeeded());
    std::string expected;
    for (int i = 0; i < kChunks; ++i)
        expected += std::string(kChunk, static_cast<char>('a' + i));
    EXPECT_EQ(r->text(), expected);
}

TEST_F(WebRequestTest, DroppingTheLastReferenceAbortsTheTransfer) {
    auto r = WebRequest::Get(server.url("/slow"));
    // Waiting for the headers makes sure that the transfer is really under way when the reference
    // goes.
    ASSERT_TRUE(PollUntil([&] { return r->contentLength() >= 0; }));
    EXPECT_EQ(WebRequest::ActiveCount(), 1u);
    // The count falls without a poll, so destroying the request is what takes it off the active
    // list.
    r.reset();
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    // Chunks released now belong to a request that is gone; the polls would bring out a callback
    // that still used it.
    gate.Allow(kChunks);
    for (int i = 0; i < 5; ++i)
        WebRequest::PollAll();
}

TEST_F(WebRequestTest, AbortEndsTheRequestForGood) {
    auto r = WebRequest::Get(server.url("/slow"));
    gate.Allow(1);
    ASSERT_TRUE(PollUntil([&] { return r->bytesReceived() >= kChunk; }));
    r->Abort();
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->result(), Result::Aborted);
    EXPECT_EQ(r->error(), "aborted");
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
    // The server may send the rest now, but neither the result nor the byte count may change after
    // the abort.
    gate.Allow(kChunks);
    for (int i = 0; i < 5; ++i)
        WebRequest::PollAll();
    EXPECT_EQ(r->result(), Result::Aborted);
    EXPECT_EQ(r->bytesReceived(), kChunk);

    auto done = WebRequest::Get(server.url("/hello"));
    ASSERT_TRUE(PollUntilDone(done));
    done->Abort(); // no effect once done
    EXPECT_TRUE(done->succeeded());
}

TEST_F(WebRequestTest, RedirectsAreFollowed) {
    auto r = WebRequest::Get(server.url("/redirect"));
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_TRUE(r->succeeded());
    // The status is that of the final page, not of the redirect.
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello world");
}

TEST_F(WebRequestTest, TextInTheUrlArrivesIntactAsUtf8) {
    // Written into the URL as it is, as the game does with its JSON tokens and messages.
    const std::string raw = "玩家 {\"name\": \"小明\"}|^`<>\\";
    auto r = WebRequest::Get(server.url("/echo?v=") + raw);
    // Spaces, quotes, braces and the bytes of the Chinese text are percent-encoded, while the
    // colon stays as it is. The server decodes the query, so the echo gives back the raw text.
    EXPECT_EQ(r->url(),
              server.url("/echo?v=") +
                  "%E7%8E%A9%E5%AE%B6%20%7B%22name%22:%20%22%E5%B0%8F%E6%98%8E%22%7D%7C%5E%60%3C%3E%5C");
    ASSERT_TRUE(PollUntilDone(r));
    EXPECT_EQ(r->text(), raw);

    // Reserved characters inside a value need Escape, or they would split the query.
    const std::string value = "a&b=c#d+e 50%";
    auto escaped = WebRequest::Get(server.url("/echo?v=") + Url::Escape(value));
    ASSERT_TRUE(PollUntilDone(escaped));
    EXPECT_EQ(escaped->text(), value);
}

TEST(WebRequestFile, ReadsLocalFilesLikeDownloads) {
    TempDir temp;
    const std::string& dir = temp.path();
    ASSERT_TRUE(FileIO::CreateDirectory(dir + "/资源 包"));
    // The space, the Chinese characters and the # must all survive the way into a URL and back to
    // a path.
    const std::string path = dir + "/资源 包/2_imgres_0#1.ab";
    // The odd 7 bytes keep the size off any block boundary, so a short last read is covered too.
    std::vector<uint8_t> bytes(3 * 1024 * 1024 + 7);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    ASSERT_TRUE(FileIO::WriteAllBytes(path, bytes));

    // The game's two ways of writing a file URL on a desktop.
    for (const std::string& url : {Url::FromFilePath(path), "file:///" + Url::FromFilePath(path).substr(7)}) {
        SCOPED_TRACE(url);
        auto r = WebRequest::Get(url);
        EXPECT_FALSE(r->isDone());
        EXPECT_EQ(r->progress(), 0.0f);
        // One poll reads the whole file, unlike a download, which may take many.
        WebRequest::PollAll();
        ASSERT_TRUE(r->isDone());
        EXPECT_TRUE(r->succeeded());
        EXPECT_EQ(r->data(), bytes);
        EXPECT_EQ(r->contentLength(), int64_t(bytes.size()));
        EXPECT_EQ(r->progress(), 1.0f);
        // A file has no HTTP status, so the code stays 0 even on success.
        EXPECT_EQ(r->responseCode(), 0);
    }

    struct Case {
        std::string url;
        std::string errorPart;
    } failures[] = {
        {Url::FromFilePath(dir + "/missing.ab"), dir + "/missing.ab"},
        {Url::FromFilePath(dir), "not a regular file"},
        {"file://otherhost/etc/hostname", "not a local file URL"},
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.url);
        auto r = WebRequest::Get(c.url);
        // A bad file URL is reported at the first poll, not by Get as an unsupported scheme is.
        EXPECT_FALSE(r->isDone());
        WebRequest::PollAll();
        ASSERT_TRUE(r->isDone());
        EXPECT_EQ(r->result(), Result::ConnectionError);
        EXPECT_NE(r->error().find(c.errorPart), std::string::npos) << r->error();
        EXPECT_EQ(r->progress(), 0.0f);
    }
}
