#include "crypto/status.h"

#include <array>

namespace Sorvane::Crypto {

namespace {

constexpr std::array<const char*, 8> kStatusTexts{
    "success",        "unknown error",      "system error",       "no realization",
    "no smart cards", "unknown store type", "no crypto provider", "download error",
};

constexpr std::array<const char*, 4> kStoreNames{
    "UserPersonal",
    "UserRoot",
    "MachinePersonal",
    "MachineRoot",
};

}  // namespace

std::string StatusMsg(Status status) {
    const int value = static_cast<int>(status);
    if (value < 0 || value >= static_cast<int>(kStatusTexts.size())) {
        return "unknown error";
    }
    return kStatusTexts[value];
}

std::string StoreFriendlyName(StoreType store) {
    const int value = static_cast<int>(store);
    if (value < 0 || value >= static_cast<int>(kStoreNames.size())) {
        return "UnknownStore";
    }
    return kStoreNames[value];
}

}  // namespace Sorvane::Crypto
