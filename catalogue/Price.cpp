#include "catalogue/Price.h"

#include "base/NumberText.h"

#include <charconv>

namespace telvoro {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::size_t kMostUnitDigits = 6;
constexpr std::size_t kMostDecimals = 4;

[[nodiscard]] bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

[[nodiscard]] bool allDigits(std::string_view text) noexcept {
    for (const char c : text) {
        if (!isDigit(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<Price> parsePrice(std::string_view value) {
    const std::size_t first = value.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    value = value.substr(first, value.find_last_not_of(kBlanks) - first + 1);
    const std::size_t space = value.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view number = value.substr(0, space);
    const std::string_view currency = value.substr(value.find_first_not_of(' ', space));
    const std::size_t point = number.find('.');
    const std::string_view units = number.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    if (units.empty() || units.size() > kMostUnitDigits || !allDigits(units) ||
        (point != std::string_view::npos &&
         (decimals.empty() || decimals.size() > kMostDecimals || !allDigits(decimals)))) {
        return std::nullopt;
    }
    if (currency.size() != 3 ||
        currency.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t whole = 0;
    std::from_chars(units.data(), units.data() + units.size(), whole);
    std::int64_t fraction = 0;
    for (std::size_t i = 0; i < kMostDecimals; ++i) {
        fraction = fraction * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
    }
    return Price{whole * kPriceScale + fraction, std::string(currency)};
}

std::string amountText(std::int64_t amount) {
    std::string text = withThousands(static_cast<std::uint64_t>(amount / kPriceScale));
    // the four decimals, the zeros after the second that add nothing left out
    const std::string decimals = std::to_string(amount % kPriceScale + kPriceScale);
    std::size_t last = decimals.find_last_not_of('0');
    last = last == std::string::npos || last < 2 ? 2 : last;
    text.push_back('.');
    text.append(decimals, 1, last);
    return text;
}

} // namespace telvoro
