/*
 * Checks that extra header lines given to Get reach the server, and that a line with a line break
 * in it fails the request before anything is sent.
 */
#include "engine/web/WebRequest.h"

#include "TestServer.h"

#include <gtest/gtest.h>

#include <atomic>

using engine::WebRequest;

namespace {
std::shared_ptr<WebRequest> Finished(std::shared_ptr<WebRequest> r) {
    for (int i = 0; i < 4000 && !r->isDone(); ++i)
        WebRequest::PollAll(50);
    return r;
}

TEST(WebHeaders, ExtraHeaderLinesReachTheServerAndLineBreaksAreRefused) {
    TestServer server;
    // Atomic because the handler counts on a server thread while the test reads on its own.
    std::atomic<int> calls{0};
    server.http().Get("/echo", [&](const httplib::Request& req, httplib::Response& res) {
        ++calls;
        res.set_content(req.get_header_value("Authorization") + "|" + req.get_header_value("X-Injected"),
                        "text/plain");
    });
    ASSERT_TRUE(server.Start());

    auto ok = Finished(WebRequest::Get(server.url("/echo"), {"Authorization: Bearer abc"}));
    ASSERT_TRUE(ok->succeeded()) << ok->error();
    // Nothing after the bar means that no X-Injected header arrived.
    EXPECT_EQ(ok->text(), "Bearer abc|");

    // Both CRLF and a bare LF are tried, as either could end the header and start another.
    for (const char* bad :
         {"Authorization: Bearer abc\r\nX-Injected: 1", "Authorization: x\nX-Injected: 1"}) {
        auto refused = Finished(WebRequest::Get(server.url("/echo"), {bad}));
        EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
    }
    EXPECT_EQ(calls.load(), 1) << "a refused request is never sent";
    WebRequest::Shutdown();
}
} // namespace
