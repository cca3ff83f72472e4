#pragma once

#include <Security/Security.h>

#include <string>
#include <vector>

#include "crypto/cert.h"

namespace Sorvane::Platform {

// A certificate record filled through the Security framework; owns its SecCertificateRef.
class Cert : public Crypto::Cert {
public:
    Cert() = default;
    ~Cert() override;

    Cert(Cert&& other) noexcept = default;
    Cert& operator=(Cert&& other) noexcept = default;

    // Also accepts one PEM "CERTIFICATE" block: servers hand those out as well.
    void Init(const std::vector<unsigned char>& der, std::string filePath) override;
    void Init(const void* handle) override;
    void Release() override;
};

// The value of one property of `certificate` (kSecPropertyKeyValue of the entry `key`),
// retained for the caller; null when there is none.
CFTypeRef getX509ValueforKey(SecCertificateRef certificate, CFStringRef key);

}  // namespace Sorvane::Platform
