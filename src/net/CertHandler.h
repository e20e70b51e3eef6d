#pragma once
#include <string>

// The certificate check of every game-server request: libcurl's standard verification (chain to a
// trusted root, host name, validity period), which cannot be switched off; a certificate that
// fails it fails the request as a connection error. The system's roots are trusted unless a
// deployment that runs its own authority names it here.
class CertHandler {
public:
    // Trusts the certificates of this PEM file instead of the system's, for requests started from
    // now on; "" goes back to the system's. A file that cannot be read or holds no certificate is
    // refused: false, the reason in `why`, the trust left as it was.
    static bool TrustRoots(const std::string& pemPath, std::string& why);
    // The PEM file in use, "" for the system's roots.
    static const std::string& Roots();

private:
    static inline std::string roots_;
};
