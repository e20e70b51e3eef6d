/*
 * Checks that a PEM file opens and yields a certificate before handing its path to the request
 * layer, and remembers the path for Roots.
 */
#include "src/net/CertHandler.h"

#include <cstdio>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "engine/web/WebRequest.h"

bool CertHandler::TrustRoots(const std::string& pemPath, std::string& why) {
    if (!pemPath.empty()) {
        std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pemPath.c_str(), "rb"), &std::fclose);
        if (!file) {
            why = "cannot read the certificate file " + pemPath;
            return false;
        }
        // Parsed only as a probe: the first certificate is freed at once, and the request layer
        // receives the path, not this object.
        X509* first = PEM_read_X509(file.get(), nullptr, nullptr, nullptr);
        if (!first) {
            why = "no PEM certificate in " + pemPath;
            return false;
        }
        X509_free(first);
    }
    engine::WebRequest::SetCaFile(pemPath);
    roots_ = pemPath;
    return true;
}

const std::string& CertHandler::Roots() {
    return roots_;
}
