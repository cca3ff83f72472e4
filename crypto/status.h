#pragma once

#include <string>

namespace Sorvane::Crypto {

// Result of every certificate-store operation.
enum class Status : int {
    kSuccess = 0,
    kUnknownError = 1,
    kSystemError = 2,
    kNoRealization = 3,
    kNoSmartCards = 4,
    kUnknownStoreType = 5,
    kNoCryptoProvider = 6,
    kDownloadError = 7,
};

// A system certificate store.
enum class StoreType : int {
    kUserPersonal = 0,
    kUserRoot = 1,
    kMachinePersonal = 2,
    kMachineRoot = 3,
};

// "unknown error" for any value outside the enumeration.
std::string StatusMsg(Status status);
// "UnknownStore" for any value outside the enumeration.
std::string StoreFriendlyName(StoreType store);

}  // namespace Sorvane::Crypto
