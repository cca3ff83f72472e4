#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Sorvane::Crypto {

// A certificate record. The platform implementation owns the handle and fills the texts;
// records are held by owning pointers and moved, never copied.
class Cert {
public:
    virtual ~Cert();

    // Keeps `filePath`, makes a platform certificate from the DER bytes and fills the
    // record from it; an unreadable certificate leaves the handle null.
    virtual void Init(const std::vector<unsigned char>& der, std::string filePath) = 0;
    // Releases the held handle, takes ownership of `handle` and fills the record from it.
    virtual void Init(const void* handle) = 0;
    // Gives the handle back to the platform and makes it null.
    virtual void Release() = 0;

    // A new, empty record of the platform's implementation; empty without certificate support.
    static std::unique_ptr<Cert> Create();  // defined by the platform layer

    const void* Handle() const { return handle_; }
    bool HasPrivateKey() const { return hasPrivateKey_; }
    const std::string& Name() const { return name_; }
    const std::string& Issuer() const { return issuer_; }
    const std::string& Subject() const { return subject_; }
    const std::string& SerialNb() const { return serialNb_; }
    const std::string& DateValidFrom() const { return dateValidFrom_; }
    const std::string& DateValidTo() const { return dateValidTo_; }
    const std::string& FilePath() const { return filePath_; }

    // Issuer and subject equal byte for byte.
    bool IsSelfSigned() const;

    Cert(const Cert&) = delete;
    Cert& operator=(const Cert&) = delete;
    Cert(Cert&& other) noexcept;
    // Releases the handle this record holds before taking the other's.
    Cert& operator=(Cert&& other) noexcept;

protected:
    Cert() = default;

    const void* handle_ = nullptr;
    bool hasPrivateKey_ = false;
    std::string name_;
    std::string issuer_;    // normalized DER sequence, raw bytes
    std::string subject_;   // same form as the issuer
    std::string serialNb_;  // ToSerialText of the serial number's bytes
    std::string dateValidFrom_;
    std::string dateValidTo_;
    std::string filePath_;
};

}  // namespace Sorvane::Crypto
