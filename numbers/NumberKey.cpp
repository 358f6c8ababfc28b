#include "numbers/NumberKey.h"

#include "numbers/PhoneNumber.h"

#include <algorithm>
#include <iterator>

namespace telvoro {
namespace {

// The national part of a number: ten digits in the numbering plans that the catalogues'
// operators serve, after a trunk prefix (8) or a country code (+7) of any length.
constexpr std::size_t kKeyDigits = 10;

[[nodiscard]] bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] std::string lastDigits(std::string_view number) {
    std::string digits;
    std::ranges::copy_if(number, std::back_inserter(digits), isDigit);
    if (digits.empty()) {
        return std::string(number);
    }
    if (digits.size() > kKeyDigits) {
        digits.erase(0, digits.size() - kKeyDigits);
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
