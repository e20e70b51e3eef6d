#pragma once
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>

// A key and an X.509 certificate made on the spot (EC P-256, SHA-256), for TLS servers in tests.
class TestCertificate {
public:
    // A certificate authority that can sign others.
    static TestCertificate MakeAuthority(const std::string& name);
    // A server certificate for the IP address ip, valid from validFromDays to validToDays
    // relative to now, signed by issuer, or by itself when issuer is null.
    static TestCertificate MakeServer(const TestCertificate* issuer, const std::string& ip,
                                      int validFromDays = -1, int validToDays = 30);

    X509* cert() const { return cert_.get(); }
    EVP_PKEY* key() const { return key_.get(); }
    std::string pem() const;

private:
    struct CertFree {
        void operator()(X509* x) const { X509_free(x); }
    };
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<X509, CertFree> cert_;
    std::unique_ptr<EVP_PKEY, KeyFree> key_;
};
