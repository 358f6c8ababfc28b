/*
 * Form-encodes bytes through a 256-entry table built at compile time. encode() makes two passes
 * over the input: encodedSize sums the output length, then the characters are written straight
 * into a string of just that size.
 */
#include "dispatch/FormEncoder.h"

#include <array>
#include <cstdint>

namespace telvoro {
namespace {

[[nodiscard]] constexpr bool keptAsIs(unsigned char byte) noexcept {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
           (byte >= 'a' && byte <= 'z');
}

// The output for each byte, worked out once: one to three characters and their count.
struct Mapping {
    std::array<char, 3> chars;
    std::uint8_t size;
};

constexpr std::array<Mapping, 256> kMappings = [] {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::array<Mapping, 256> mappings{};
    for (unsigned value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        if (byte == ' ') {
            mappings[value] = {{'+', 0, 0}, 1};
        } else if (keptAsIs(byte)) {
            mappings[value] = {{static_cast<char>(byte), 0, 0}, 1};
        } else {
            // The high four bits pick the first digit, the low four the second: 0xCF becomes
            // "%CF".
            mappings[value] = {{'%', hex[value >> 4], hex[value & 0xF]}, 3};
        }
    }
    return mappings;
}();

std::size_t encodedSize(std::string_view bytes) noexcept {
    std::size_t size = 0;
    // char may be signed, and without the cast a byte from 0x80 up would index below the table.
    for (const char c : bytes) {
        size += kMappings[static_cast<unsigned char>(c)].size;
    }
    return size;
}

} // namespace

std::string FormEncoder::encode(std::string_view bytes) const {
    std::string out(encodedSize(bytes), '\0');
    char* next = out.data();
    for (const char c : bytes) {
        const Mapping& mapping = kMappings[static_cast<unsigned char>(c)];
        next[0] = mapping.chars[0];
        // Writing all three characters regardless would run past the end of out when the last byte
        // maps to one.
        if (mapping.size == 3) {
            next[1] = mapping.chars[1];
            next[2] = mapping.chars[2];
        }
        next += mapping.size;
    }
    return out;
}

} // namespace telvoro
