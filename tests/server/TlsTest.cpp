/*
 * Runs GameServer on a certificate and key made for the test and requests the same page over
 * loopback as three clients: one given the test CA, one given a file without a certificate, and
 * one speaking plain HTTP. A second test expects Start to report failure when the certificate
 * files do not exist. The certificates and log live in a TempDir declared before the server, so
 * the folder outlives it.
 */
#include <cstdlib>

#include "ServerFixture.h"

namespace gamesvr::test {
namespace {

// A test CA and a server certificate for 127.0.0.1 signed by it, made with the openssl command.
bool MakeCertificates(const std::filesystem::path& d) {
    // The cd takes effect only in the shell that std::system starts, so the relative file names
    // land in d and the test process keeps its own working directory.
    std::string q = "cd '" + d.string() + "' && ";
    std::string cmd =
        q +
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=TestCA "
        "-keyout ca.key -out ca.pem >/dev/null 2>&1 && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 "
        "-keyout server.key -out server.csr >/dev/null 2>&1 && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf "
        "-out server.pem >/dev/null 2>&1";
    // Joined with &&, the commands give status 0 only if each one succeeded. Their output is
    // discarded, so this status is the sole sign of a failure.
    return std::system(cmd.c_str()) == 0;
}

TEST(TlsTest, CertificateAndKeyServeHttpsWithSecureCookies) {
    TempDir dir;
    ASSERT_TRUE(MakeCertificates(dir.path()));
    ServerOptions options;
    options.certFile = (dir.path() / "server.pem").string();
    options.keyFile = (dir.path() / "server.key").string();
    options.allowAnonymous = true;
    options.logFile = (dir.path() / "log.txt").string();
    GameServer server(options);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    EXPECT_EQ(server.BaseUrl(), "https://127.0.0.1:" + std::to_string(server.Port()) + "/");

    httplib::SSLClient trusting("127.0.0.1", server.Port());
    trusting.set_ca_cert_path((dir.path() / "ca.pem").string().c_str());
    trusting.enable_server_certificate_verification(true);
    auto res = trusting.Get("/Start/Init?tk=&pf=");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    std::string cookie = res->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
    EXPECT_NE(res->body.find("\"resUrl\":\"https://127.0.0.1:"), std::string::npos) << res->body;

    // Same address and request as above, so only the trust store can make the difference.
    httplib::SSLClient untrusting("127.0.0.1", server.Port());
    untrusting.set_ca_cert_path((dir.path() / "server.csr").string().c_str()); // no CA at all
    untrusting.enable_server_certificate_verification(true);
    EXPECT_FALSE(untrusting.Get("/Start/Init?tk=&pf="));

    httplib::Client plain("127.0.0.1", server.Port());
    plain.set_read_timeout(2);
    auto plainRes = plain.Get("/Start/Init?tk=&pf=");
    // A dropped connection and an error status both pass; only a normal answer over plain HTTP
    // fails.
    EXPECT_TRUE(!plainRes || plainRes->status != 200);
}

TEST(TlsTest, AnUnreadableCertificateFailsTheStart) {
    TempDir dir;
    ServerOptions options;
    options.certFile = (dir.path() / "none.pem").string();
    options.keyFile = (dir.path() / "none.key").string();
    GameServer server(options);
    std::string error;
    EXPECT_FALSE(server.Start(error));
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    options.keyFile.clear();
    GameServer half(options);
    EXPECT_FALSE(half.Start(error));
}

} // namespace
} // namespace gamesvr::test
