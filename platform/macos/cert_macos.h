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

    // Also accepts a PEM file of one "CERTIFICATE" block: servers hand those out as well. A
    // DER file must be one certificate with nothing after it, a PEM file must begin with its
    // BEGIN line; anything else leaves the handle null.
    void Init(const std::vector<unsigned char>& der, std::string filePath) override;
    void Init(const void* handle) override;
    void Release() override;

    // The bytes the record was read from (the first Init), whatever they held; empty for a
    // record made from a handle.
    const std::vector<unsigned char>& Data() const { return data_; }

private:
    std::vector<unsigned char> data_;
};

// The value of one property of `certificate` (kSecPropertyKeyValue of the entry `key`),
// retained for the caller; null when there is none.
CFTypeRef getX509ValueforKey(SecCertificateRef certificate, CFStringRef key);

}  // namespace Sorvane::Platform
