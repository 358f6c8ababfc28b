/*
 * Compares, escapes and masks text byte by byte, without decoding it, so text in any code page can
 * pass through.
 */
#include "base/TextBytes.h"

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
        // A plain char from 0x80 up may be negative, and its shifted value would then index
        // outside hex.
        const auto byte = static_cast<unsigned char>(c);
        if (isControlByte(c) || c == '\\' || (high == HighBytes::escaped && byte >= 0x80)) {
            out.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0x0F]);
        } else {
            out.append(1, c);
        }
    }
    return out;
}

std::string maskedSecrets(std::string text, std::span<const std::string> forms) {
    // every occurrence is found in the text as it came, before any is masked
    std::string masked = text;
    for (const std::string& form : forms) {
        if (form.empty()) {
            continue;
        }
        // Goes on by one byte, not by the form's length, so that occurrences that overlap are
        // found too: "aa" in "aaa" is at 0 and 1, which gives "***".
        for (std::size_t at = text.find(form); at != std::string::npos;
             at = text.find(form, at + 1)) {
            std::fill_n(masked.begin() + static_cast<std::ptrdiff_t>(at), form.size(), '*');
        }
    }
    return masked;
}

} // namespace telvoro
