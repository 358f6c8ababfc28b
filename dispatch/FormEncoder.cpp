#include "dispatch/FormEncoder.h"

#include <array>
#include <cstdint>
#include <cstring>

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

} // namespace

std::string FormEncoder::encode(std::string_view bytes) const {
    std::string out;
    appendEncoded(out, bytes);
    return out;
}

void FormEncoder::appendEncoded(std::string& out, std::string_view bytes) const {
    // One pass: room for three characters a byte and one more, since each byte's mapping is
    // written whole (its three characters and its count) and the next overwrites what the
    // count does not keep.
    static_assert(sizeof(Mapping) == 4);
    const std::size_t start = out.size();
    out.resize(start + 3 * bytes.size() + 1);
    char* next = out.data() + start;
    for (const char c : bytes) {
        const Mapping& mapping = kMappings[static_cast<unsigned char>(c)];
        std::memcpy(next, &mapping, sizeof(Mapping));
        next += mapping.size;
    }
    out.resize(static_cast<std::size_t>(next - out.data()));
}

} // namespace telvoro
