/*
 * Checks over real TLS connections which server certificates a client accepts once a root file is
 * trusted. The fixture creates an authority, writes its PEM file and passes the path to
 * TrustRoots, which has to happen before a log-on. LogOnPresenting then runs an HTTPS server with
 * a given certificate and turns the outcome into a text.
 */
#include <gtest/gtest.h>

#include "engine/io/FileIO.h"
#include "src/net/CertHandler.h"
#include "src/net/DefaultNetwork.h"
#include "tests/engine_web/TestCertificate.h"
#include "tests/support/NetRun.h"
#include "tests/support/WireServer.h"

namespace {

class TlsClient : public DefaultNetwork<TlsClient> {
public:
    BP_TYPE_NAME("TlsClient")
};

// A game server behind our own authority, which the client is told to trust.
class CertHandlerTest : public NetRun {
protected:
    CertHandlerTest() {
        EXPECT_TRUE(engine::FileIO::WriteAllText(dir / "ca.pem", authority.pem()));
        std::string why;
        EXPECT_TRUE(CertHandler::TrustRoots(dir / "ca.pem", why)) << why;
    }
    // The trust is static and outlives the fixture, so it is replaced here to keep this authority
    // out of later tests.
    ~CertHandlerTest() override {
        std::string why;
        CertHandler::TrustRoots("", why);
    }

    // Logs on over https to a server presenting cert; "" on success, else the error text.
    std::string LogOnPresenting(const TestCertificate& cert) {
        WireServer server(std::make_unique<httplib::SSLServer>(cert.cert(), cert.key()));
        EXPECT_TRUE(server.Start());
        bool ok = false;
        std::string error;
        TlsClient::Instance()->Create(
            server.Base("https"), "{\"accessToken\":\"t\"}", "", [&](auto&) { ok = true; },
            [&](const std::string& e) { error = e; });
        // Either callback ends the wait. If neither comes, the failure is recorded here, though
        // the returned text is still empty.
        EXPECT_TRUE(FramesUntil([&] { return ok || !error.empty(); }));
        Settle();
        engine::WebRequest::Shutdown(); // lets go of the kept connection before the server stops
        return error;
    }

    TestCertificate authority = TestCertificate::MakeAuthority("ballpuzzle test CA");
};

TEST_F(CertHandlerTest, OurAuthoritysCertificateForThisHostIsAccepted) {
    EXPECT_EQ(LogOnPresenting(TestCertificate::MakeServer(&authority, "127.0.0.1")), "");
    EXPECT_NE(TlsClient::Instance()->Svrinfo(), nullptr);
}

TEST_F(CertHandlerTest, ACertificateForAnotherHostOrFromAStrangerFails) {
    TestCertificate stranger = TestCertificate::MakeAuthority("someone else");
    // Each case breaks one condition only: the first has the right signer but the wrong address,
    // the second the right address but an unknown signer.
    struct Case {
        const char* what;
        TestCertificate cert;
    } cases[] = {
        {"other host", TestCertificate::MakeServer(&authority, "10.1.2.3")},
        {"untrusted root", TestCertificate::MakeServer(&stranger, "127.0.0.1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error = LogOnPresenting(c.cert);
        EXPECT_NE(error.find(":[https://127.0.0.1:"), std::string::npos) << error;
        EXPECT_EQ(TlsClient::Instance()->Svrinfo(), nullptr);
    }
}

TEST_F(CertHandlerTest, AFileWithoutCertificatesIsRefusedAndTheTrustKept) {
    ASSERT_TRUE(engine::FileIO::WriteAllText(dir / "junk.pem", "not a certificate"));
    for (std::string path : {dir / "junk.pem", dir / "missing.pem"}) {
        std::string why;
        EXPECT_FALSE(CertHandler::TrustRoots(path, why));
        EXPECT_NE(why.find(path), std::string::npos) << why;
        EXPECT_EQ(CertHandler::Roots(), dir / "ca.pem");
    }
    // Roots() shows only that the path was kept; a real log-on proves that the authority is still
    // trusted.
    EXPECT_EQ(LogOnPresenting(TestCertificate::MakeServer(&authority, "127.0.0.1")), "");
}

} // namespace
