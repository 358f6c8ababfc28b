#include "catalogue/Price.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace telvoro {
namespace {

TEST(Price, ReadsADecimalOfAtMostFourPlacesAndACurrency) {
    const struct {
        const char* value;
        std::optional<Price> expected;
    } cases[] = {
        {"2.50 RUB", Price{25'000, "RUB"}},
        {" 0.0125  USD ", Price{125, "USD"}},
        {"3 EUR", Price{30'000, "EUR"}},
        {"999999.9999 RUB", Price{9'999'999'999, "RUB"}},
        {"", std::nullopt},
        {"2.50", std::nullopt},        // no currency
        {"2.50 rub", std::nullopt},    // not in capitals
        {"2.50 RUBL", std::nullopt},   // four letters
        {"2.50000 RUB", std::nullopt}, // five places
        {"2. RUB", std::nullopt},      // a point without decimals
        {".5 RUB", std::nullopt},      // no units
        {"2,50 RUB", std::nullopt},    // a comma for the point
        {"-2.50 RUB", std::nullopt},   // no sign
        {"1e3 RUB", std::nullopt},     // no exponent
        {"1000000 RUB", std::nullopt}, // seven digits of units
        {"2.50 RUB extra", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(parsePrice(c.value), c.expected);
    }
}

TEST(Price, ASumReadsWithTwoDecimalsOrAsManyAsItNeeds) {
    EXPECT_EQ(amountText(30'700'000), "3,070.00");
    EXPECT_EQ(amountText(375), "0.0375");
    EXPECT_EQ(amountText(12'345'000), "1,234.50");
    EXPECT_EQ(amountText(12'345'670), "1,234.567");
    EXPECT_EQ(amountText(0), "0.00");
    EXPECT_EQ(amountText(10'000'000'000'000), "1,000,000,000.00");
}

} // namespace
} // namespace telvoro
