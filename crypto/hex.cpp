#include "crypto/hex.h"

namespace Sorvane::Crypto {

std::string ToHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0f];
    }
    return out;
}

std::string ToSerialText(std::string_view bytes) {
    return "0x" + ToHex(bytes);
}

}  // namespace Sorvane::Crypto
