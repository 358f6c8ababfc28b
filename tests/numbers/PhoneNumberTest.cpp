// A number in every way that people write one, read in a region and written in each form a
// gate may want; what cannot be read; and the key that tells a list's numbers apart.
#include "numbers/PhoneNumber.h"

#include "numbers/NumberKey.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace telvoro {
namespace {

struct Forms {
    std::string e164;
    std::string international;
    std::string national;
};

// What `typed` reads as in `region`; nullopt when it cannot be read.
std::optional<Forms> formsOf(const std::string& typed, const std::string& region) {
    const auto number = readNumber(typed, region);
    if (!number) {
        return std::nullopt;
    }
    return Forms{formatNumber(*number, NumberFormat::e164),
                 formatNumber(*number, NumberFormat::international),
                 formatNumber(*number, NumberFormat::national)};
}

TEST(PhoneNumber, EveryWritingOfANumberReadsAsTheSameNumber) {
    const Forms moscowMobile{"+79011234567", "79011234567", "89011234567"};
    const struct {
        const char* typed;
        const char* region;
        std::optional<Forms> expected;
    } cases[] = {
        {"89011234567", "RU", moscowMobile},
        {"8 901 123 45 67", "RU", moscowMobile},
        {"8-901-123-45-67", "RU", moscowMobile},
        {"8.901.123.45.67", "RU", moscowMobile},
        {"8 (901) 123-45-67", "RU", moscowMobile},
        {"+7 (901) 123-45-67", "RU", moscowMobile},
        {"+7(901)1234567", "RU", moscowMobile},
        {"7 901 123 45 67", "RU", moscowMobile},     // the country's code without its +
        {"9011234567", "RU", moscowMobile},          // without the trunk prefix
        {"810 7 901 123 45 67", "RU", moscowMobile}, // RU's way to dial abroad
        {"тел. 8 901 123 45 67", "RU", moscowMobile},
        {"８９０１１２３４５６７", "RU", moscowMobile}, // full-width digits
        {"89011234567", "ru", moscowMobile},            // the region in any letter case
        // an extension is read and left out: no form that a gate takes carries it
        {"+7 901 123-45-67 ext. 89", "RU", moscowMobile},
        {"8 901 123 45 67 доб. 12", "RU", moscowMobile},
        {"89011234567#12", "RU", moscowMobile},
        // letters as a keypad has them
        {"8-800-FLOWERS", "RU", Forms{"+78003569377", "78003569377", "88003569377"}},
        // a number with + needs no region, and keeps its own country in another
        {"+7 901 123 45 67", "", moscowMobile},
        {"+1 650 253 0000", "RU", Forms{"+16502530000", "16502530000", "6502530000"}},
        {"+44 20 7946 0958", "RU", Forms{"+442079460958", "442079460958", "02079460958"}},
        // a leading zero that belongs to the national number
        {"+39 06 1234 5678", "", Forms{"+390612345678", "390612345678", "0612345678"}},
        // what cannot be read
        {"89011234567", "", std::nullopt},   // no region and no +
        {"89011234567", "XX", std::nullopt}, // a region that libphonenumber does not know
        {"89011", "RU", std::nullopt},       // too short for a number of RU
        {"+7 (901) 123-45-6", "RU", std::nullopt},
        {"8 901 123 45 6789", "RU", std::nullopt}, // too long
        {"abc", "RU", std::nullopt},
        {"", "RU", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in '" + c.region + "'");
        const auto forms = formsOf(c.typed, c.region);
        ASSERT_EQ(forms.has_value(), c.expected.has_value());
        if (forms) {
            EXPECT_EQ(forms->e164, c.expected->e164);
            EXPECT_EQ(forms->international, c.expected->international);
            EXPECT_EQ(forms->national, c.expected->national);
        }
    }
}

// Read is not valid: a number of the right length may be one its country never gives out.
TEST(PhoneNumber, AValidNumberIsOneItsCountryGivesOut) {
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {
        {"+79011234567", true},
        {"+7 000 000 00 00", false},
        {"+16502530000", true},
        {"+1 000 253 0000", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto number = readNumber(c.typed, "RU");
        ASSERT_TRUE(number.has_value());
        EXPECT_EQ(isValidNumber(*number), c.valid);
    }
}

TEST(PhoneNumber, NamesOfFormatsAndRegions) {
    EXPECT_EQ(numberFormatNamed(""), NumberFormat::asis);
    EXPECT_EQ(numberFormatNamed("ASIS"), NumberFormat::asis);
    EXPECT_EQ(numberFormatNamed("E164"), NumberFormat::e164);
    EXPECT_EQ(numberFormatNamed("International"), NumberFormat::international);
    EXPECT_EQ(numberFormatNamed("national"), NumberFormat::national);
    EXPECT_EQ(numberFormatNamed("e.164"), std::nullopt);
    EXPECT_EQ(numberFormatNamed("national "), std::nullopt);

    EXPECT_TRUE(isKnownRegion("RU"));
    EXPECT_TRUE(isKnownRegion("kz"));
    EXPECT_FALSE(isKnownRegion("ZZ")); // libphonenumber's "no region"
    EXPECT_FALSE(isKnownRegion("RUS"));
    EXPECT_FALSE(isKnownRegion(""));
    EXPECT_EQ(regionCode("ru"), "RU");
}

// Two writings of one number are one by their E.164 form where a region reads them; where
// none does, and without a region, by their last ten digits.
TEST(NumberKey, IsTheE164FormWhereARegionReadsTheNumber) {
    EXPECT_EQ(numberKey("89011234567", "RU"), numberKey("+7 901 123-45-67", "RU"));
    EXPECT_EQ(numberKey("8 (901) 123-45-67", "RU"), "+79011234567");
    EXPECT_EQ(numberKey("89011", "RU"), "89011");
    EXPECT_EQ(numberKey("Anna's phone", "RU"), "Anna's phone");
    EXPECT_EQ(numberKey("+7 901 123-45-67", ""), "9011234567");
    EXPECT_EQ(numberKey("89011234567", ""), numberKey("+79011234567", ""));
    // a country whose numbers are not ten digits long is told apart only by its region
    EXPECT_NE(numberKey("+44 20 7946 0958", "GB"), numberKey("+1 442 079 460 958", "GB"));
}

} // namespace
} // namespace telvoro
