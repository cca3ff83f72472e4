#pragma once

#include <string>
#include <string_view>

namespace Sorvane::Crypto {

// Lower-case hexadecimal, two digits a byte, no separators.
std::string ToHex(std::string_view bytes);

// The serial-number text of a certificate record: "0x" and the bytes in hexadecimal.
std::string ToSerialText(std::string_view bytes);

}  // namespace Sorvane::Crypto
