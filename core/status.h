#pragma once

#include <string_view>

namespace Sorvane::Core {

// Result and progress code of every package step.
enum class Status : int {
    kSuccess = 0,
    kDownloadFailed = 1,
    kInstallFailed = 2,
    kInstalling = 3,
    kConfigureFailed = 4,
    kDownloading = 5,
    kNotFound = 6,
    kFound = 7,
};

// The kit the user chose; selects one of the configuration's package lists.
enum class InstallKitType : int {
    kCryptoPro = 0,
    kCryptoProRutoken = 1,
    kCryptoProJacarta = 2,
    kRutokenFull = 3,
    kRutokenPlugin = 4,
    kJacartaFull = 5,
    kJacartaWeb = 6,
    kReserved7 = 7,
    kReserved8 = 8,
    kReserved9 = 9,
};

// Number of a configuration "packageTag".
enum class InternalTag : int {
    kUnknown = 0,
    kCryptoProCsp = 1,
    kCryptoProCadesPlugin = 2,
    kRutokenDrivers = 3,
    kRutokenPlugin = 4,
    kJacartaClient = 5,
    kJcWebClient = 6,
    kVelmoraToolBox = 7,
};

// Exact, case-sensitive match against the known tags; anything else is kUnknown.
InternalTag ToInernalTag(const std::string_view& tag);

}  // namespace Sorvane::Core
