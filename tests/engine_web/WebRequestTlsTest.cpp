/*
 * Checks that HTTPS requests accept a server certificate only when it passes the standard checks.
 * The fixture makes its own authority, writes it to a file and names that file as the client's CA
 * file; FetchFrom then starts a server with the certificate under test and fetches one page from
 * it. The CA file is set by a static call, so teardown clears it for the tests that follow.
 */
#include "engine/web/WebRequest.h"

#include "engine/io/FileIO.h"

#include "tests/support/TempDir.h"
#include "TestCertificate.h"
#include "TestServer.h"

#include <gtest/gtest.h>

using engine::FileIO;
using engine::WebRequest;

namespace {
// An HTTPS server on 127.0.0.1 presenting the given certificate, while the client trusts only the
// test authority.
class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FileIO::WriteAllText(dir / "ca.pem", authority.pem()));
        WebRequest::SetCaFile(dir / "ca.pem");
    }
    void TearDown() override { WebRequest::SetCaFile(""); }

    // Fetches /hello from a server presenting cert; returns the finished request.
    std::shared_ptr<WebRequest> FetchFrom(const TestCertificate& cert) {
        // The server lives only for this call; the finished request keeps its result after the
        // server is gone.
        TestServer server(std::make_unique<httplib::SSLServer>(cert.cert(), cert.key()));
        server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("secret", "text/plain");
        });
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method has to
        // return one.
        EXPECT_TRUE(server.Start());
        auto r = WebRequest::Get(server.url("/hello", "https"));
        for (int i = 0; i < 4000 && !r->isDone(); ++i)
            WebRequest::PollAll(50);
        EXPECT_TRUE(r->isDone());
        return r;
    }

    TempDir dir;
    TestCertificate authority = TestCertificate::MakeAuthority("ballpuzzle test CA");
};
} // namespace

TEST_F(TlsTest, AValidCertificateIsAccepted) {
    auto r = FetchFrom(TestCertificate::MakeServer(&authority, "127.0.0.1"));
    EXPECT_TRUE(r->succeeded()) << r->error();
    EXPECT_EQ(r->text(), "secret");
}

TEST_F(TlsTest, CertificatesFailingTheStandardChecksAreRejected) {
    // Must outlive the table below, whose second entry is signed through a pointer to it.
    TestCertificate stranger = TestCertificate::MakeAuthority("someone else");
    struct Case {
        const char* what;
        TestCertificate cert;
    } cases[] = {
        {"self-signed", TestCertificate::MakeServer(nullptr, "127.0.0.1")},
        {"chain to an untrusted root", TestCertificate::MakeServer(&stranger, "127.0.0.1")},
        {"other host", TestCertificate::MakeServer(&authority, "10.1.2.3")},
        {"expired", TestCertificate::MakeServer(&authority, "127.0.0.1", -30, -1)},
        {"not yet valid", TestCertificate::MakeServer(&authority, "127.0.0.1", 2, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = FetchFrom(c.cert);
        EXPECT_EQ(r->result(), WebRequest::Result::ConnectionError);
        EXPECT_NE(r->error(), "");
        // The handshake fails before the request is sent, so nothing of the page may show up.
        EXPECT_EQ(r->text(), "");
    }
}
