/*
 * Works on single bytes, without locale or decoding, so a multi-byte character is compared or
 * escaped one byte at a time.
 */
#include "cyrcoder/TextBytes.h"

#include <algorithm>

namespace telvoro {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, {}, asciiLower, asciiLower);
}

std::string escapedBytes(std::string_view text, HighBytes high) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(c) || c == '\\' || (high == HighBytes::escaped && byte >= 0x80)) {
            // The unsigned value keeps both indexes within 0 to 15: 7F gives hex[7] and hex[15].
            out.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0x0F]);
        } else {
            out.append(1, c);
        }
    }
    return out;
}

} // namespace telvoro
