/*
 * Builds short-lived X.509 certificates with OpenSSL for TLS tests. Make generates a P-256 key,
 * fills in one certificate and signs it, and the two factories hand the raw pointers it returns to
 * a TestCertificate that frees them. An authority must exist before the server certificates it
 * signs, because its name, key identifier and private key are read while theirs are built.
 */
#include "TestCertificate.h"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <stdexcept>
#include <vector>

namespace {
long NextSerial() {
    static long serial = 1;
    return serial++;
}

void AddExtension(X509* cert, X509V3_CTX& ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (ext == nullptr) throw std::runtime_error(std::string("bad extension ") + value);
    // Adds a copy at the end of the list (-1), so ext still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

struct Made {
    X509* cert;
    EVP_PKEY* key;
};

Made Make(const std::string& commonName, const TestCertificate* issuer, bool authority, const std::string& ip,
          int fromDays, int toDays) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (key == nullptr) throw std::runtime_error("EVP_EC_gen failed");
    X509* cert = X509_new();
    // The version field counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), NextSerial());
    // Offsets are seconds from now: -1 day gives -86400. Widening to long precedes the
    // multiplication.
    X509_gmtime_adj(X509_getm_notBefore(cert), long(fromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert), long(toDays) * 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509* issuerCert = issuer ? issuer->cert() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuerCert, cert, nullptr, nullptr, 0);
    // "hash" is computed from the certificate's public key, so X509_set_pubkey must have run
    // already.
    AddExtension(cert, ctx, NID_subject_key_identifier, "hash");
    if (authority) {
        AddExtension(cert, ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert, ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(cert, ctx, NID_ext_key_usage, "serverAuth");
        AddExtension(cert, ctx, NID_subject_alt_name, ("IP:" + ip).c_str());
    }
    // Copied from the issuer's subject key identifier, which Make gives every certificate it
    // builds.
    if (issuer) AddExtension(cert, ctx, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers all the fields and extensions above.
    if (X509_sign(cert, issuer ? issuer->key() : key, EVP_sha256()) == 0) {
        throw std::runtime_error("X509_sign failed");
    }
    return {cert, key};
}
} // namespace

TestCertificate TestCertificate::MakeAuthority(const std::string& name) {
    Made m = Make(name, nullptr, true, "", -1, 30);
    TestCertificate c;
    c.cert_.reset(m.cert);
    c.key_.reset(m.key);
    return c;
}

TestCertificate TestCertificate::MakeServer(const TestCertificate* issuer, const std::string& ip,
                                            int validFromDays, int validToDays) {
    Made m = Make(ip, issuer, false, ip, validFromDays, validToDays);
    TestCertificate c;
    c.cert_.reset(m.cert);
    c.key_.reset(m.key);
    return c;
}

std::string TestCertificate::pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert_.get());
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own buffer, so the text is copied before BIO_free.
    std::string text(data, static_cast<size_t>(size));
    BIO_free(bio);
    return text;
}
