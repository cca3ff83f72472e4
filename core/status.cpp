#include "core/status.h"

#include <array>
#include <utility>

namespace Sorvane::Core {

namespace {

constexpr std::array<std::pair<std::string_view, InternalTag>, 7> kTags_{{
    {"CryptoProCSP", InternalTag::kCryptoProCsp},
    {"CryptoProCadesPlugin", InternalTag::kCryptoProCadesPlugin},
    {"RutokenDrivers", InternalTag::kRutokenDrivers},
    {"RutokenPlugin", InternalTag::kRutokenPlugin},
    {"JacartaClient", InternalTag::kJacartaClient},
    {"JC-WebClient", InternalTag::kJcWebClient},
    {"VelmoraToolBox", InternalTag::kVelmoraToolBox},
}};

}  // namespace

InternalTag ToInernalTag(const std::string_view& tag) {
    for (const auto& [text, value] : kTags_) {
        if (text == tag) {
            return value;
        }
    }
    return InternalTag::kUnknown;
}

}  // namespace Sorvane::Core
