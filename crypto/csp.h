#pragma once

#include <cstdint>
#include <string>

namespace Sorvane::Crypto {

// An installed crypto provider. Providers are told apart by their number alone: a set
// keeps one descriptor per number.
struct CSP {
    std::string name;
    std::uint32_t type = 0;

    bool operator<(const CSP& other) const { return type < other.type; }
};

}  // namespace Sorvane::Crypto
