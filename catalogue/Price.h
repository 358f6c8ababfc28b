#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What one SMS part costs through a gate, as its `price` key says ("2.50 RUB"), held in
// whole ten-thousandths of the currency, so that sums over any list are exact.
namespace telvoro {

// Ten-thousandths in one unit of a currency: the four decimal places that a price may have.
inline constexpr std::int64_t kPriceScale = 10'000;

struct Price {
    std::int64_t amount = 0; // ten-thousandths of `currency`
    std::string currency;    // three capital letters, as ISO 4217 names currencies: "RUB"

    friend bool operator==(const Price&, const Price&) = default;
};

// The price that `value` says: a decimal number of at most 6 digits before its point and at
// most 4 after it ("2.50", "0.0125", "3"), one or more spaces, and a currency of three
// capital letters ("RUB"); blanks around it are ignored. nullopt for anything else, an empty
// value among them.
[[nodiscard]] std::optional<Price> parsePrice(std::string_view value);

// `amount` ten-thousandths as a user reads a sum: its units grouped by thousands with ",",
// then two decimals, or as many of the four as it needs ("3,070.00", "0.0375").
[[nodiscard]] std::string amountText(std::int64_t amount);

} // namespace telvoro
