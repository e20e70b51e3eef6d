#include "engine/web/WebRequest.h"

#include "TestServer.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using engine::WebRequest;
using Result = engine::WebRequest::Result;
using Clock = std::chrono::steady_clock;

namespace {

// curl measures stalls on the real clock, and its speed only once a second: the shortest stall
// limit that means what it says is 2 s, so these tests run for a few seconds.
class WebRequestLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        saved_ = WebRequest::limits();
        WebRequest::SetLimits({2000, 64, 2});
    }
    void TearDown() override { WebRequest::SetLimits(saved_); }

    // Polls as a frame loop would; false when the request is still running after `limit`.
    static bool PollUntilDone(const std::shared_ptr<WebRequest>& r, std::chrono::seconds limit) {
        const auto end = Clock::now() + limit;
        while (!r->isDone() && Clock::now() < end)
            WebRequest::PollAll(50);
        return r->isDone();
    }

private:
    WebRequest::Limits saved_;
};

// The kernel completes the handshake for a listening socket that never accepts: the request goes
// out and nothing ever comes back.
TEST_F(WebRequestLimitsTest, AServerThatSendsNothingFailsAfterTheStallLimit) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(sock, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/VersionFile.txt";

    const auto start = Clock::now();
    auto r = WebRequest::Get(url);
    const bool done = PollUntilDone(r, std::chrono::seconds(15));
    ::close(sock);
    ASSERT_TRUE(done) << "a silent server held the request";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(r->result(), Result::ConnectionError);
    EXPECT_NE(r->error().find("too slow"), std::string::npos) << r->error();
    EXPECT_EQ(WebRequest::ActiveCount(), 0u);
}

// A download that keeps moving lasts well past the stall window and still arrives whole.
TEST_F(WebRequestLimitsTest, ADownloadThatKeepsMovingIsNeverCut) {
    constexpr size_t kPart = 4096;
    constexpr int kParts = 13; // one every 200 ms: about 2.6 s in all
    TestServer server;
    server.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kPart * kParts, "application/octet-stream",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                     std::string part(kPart, static_cast<char>('a' + offset / kPart));
                                     return sink.write(part.data(), part.size());
                                 });
    });
    ASSERT_TRUE(server.Start());
    const auto start = Clock::now();
    auto r = WebRequest::Get(server.url("/big"));
    ASSERT_TRUE(PollUntilDone(r, std::chrono::seconds(20)));
    EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(2200));
    EXPECT_TRUE(r->succeeded()) << r->error();
    EXPECT_EQ(r->bytesReceived(), kPart * kParts);
}

} // namespace
