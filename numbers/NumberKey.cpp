#include "numbers/NumberKey.h"

#include "numbers/PhoneNumber.h"

#include <algorithm>
#include <cstddef>

namespace telvoro {
namespace {

// The national part of a number: ten digits in the numbering plans that the catalogues'
// operators serve, after a trunk prefix (8) or a country code (+7) of any length.
constexpr std::size_t kKeyDigits = 10;

[[nodiscard]] bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] std::string lastDigits(std::string_view number) {
    // counted first, so that the key is written once with the digits it keeps
    const auto all = static_cast<std::size_t>(std::ranges::count_if(number, isDigit));
    if (all == 0) {
        return std::string(number);
    }
    std::string digits(std::min(all, kKeyDigits), '\0');
    std::size_t skip = all - digits.size();
    std::size_t at = 0;
    for (const char c : number) {
        if (!isDigit(c)) {
            continue;
        }
        if (skip > 0) {
            --skip;
        } else {
            digits[at++] = c;
        }
    }
    return digits;
}

} // namespace

std::string numberKey(std::string_view number, std::string_view region) {
    if (!region.empty()) {
        if (const auto read = readNumber(number, region)) {
            return formatNumber(*read, NumberFormat::e164);
        }
    }
    return lastDigits(number);
}

bool holdsDigit(std::string_view number) noexcept {
    return std::ranges::any_of(number, isDigit);
}

} // namespace telvoro
