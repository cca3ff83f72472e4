#include "crypto/cert.h"

#include <utility>

namespace Sorvane::Crypto {

// The implementation's destructor has released the handle by now.
Cert::~Cert() = default;

bool Cert::IsSelfSigned() const {
    return issuer_ == subject_;
}

Cert::Cert(Cert&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      hasPrivateKey_(std::exchange(other.hasPrivateKey_, false)),
      name_(std::move(other.name_)),
      issuer_(std::move(other.issuer_)),
      subject_(std::move(other.subject_)),
      serialNb_(std::move(other.serialNb_)),
      dateValidFrom_(std::move(other.dateValidFrom_)),
      dateValidTo_(std::move(other.dateValidTo_)),
      filePath_(std::move(other.filePath_)) {}

Cert& Cert::operator=(Cert&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // Overwriting the handle would leak the platform reference.
    if (handle_ != nullptr) {
        Release();
    }
    handle_ = std::exchange(other.handle_, nullptr);
    hasPrivateKey_ = std::exchange(other.hasPrivateKey_, false);
    name_ = std::move(other.name_);
    issuer_ = std::move(other.issuer_);
    subject_ = std::move(other.subject_);
    serialNb_ = std::move(other.serialNb_);
    dateValidFrom_ = std::move(other.dateValidFrom_);
    dateValidTo_ = std::move(other.dateValidTo_);
    filePath_ = std::move(other.filePath_);
    return *this;
}

}  // namespace Sorvane::Crypto
