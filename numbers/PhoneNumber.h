#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Telephone numbers as libphonenumber reads them, in a region that the caller names and never
// from the locale, so that what goes out never depends on LANG.
namespace telvoro {

// How a gate wants its numbers written: the gate's `numberformat`.
enum class NumberFormat : std::uint8_t {
    asis,          // as typed, byte for byte
    e164,          // "+79011234567"
    international, // the E.164 digits without "+": "79011234567"
    national,      // the digits of the national form, trunk prefix and all: "89011234567"
};

// The format that `value` names, in any letter case: "asis" (or an empty value), "e164",
// "international", "national"; nullopt for any other.
[[nodiscard]] std::optional<NumberFormat> numberFormatNamed(std::string_view value) noexcept;

// A number that libphonenumber has read: what its E.164 form is made of. Its extension, if it
// had one, is not kept: no form that a gate takes carries it.
struct PhoneNumber {
    std::int32_t countryCode = 0;     // 7
    std::uint64_t nationalNumber = 0; // 9011234567
    std::int32_t leadingZeros = 0;    // zeros that the national number starts with (Italy's)

    friend bool operator==(const PhoneNumber&, const PhoneNumber&) = default;
};

// `typed` (UTF-8) as libphonenumber reads it in `region`: two letters in any letter case
// ("RU"), or empty for none, when only a number written with "+" can be read. Spaces,
// dashes, dots and brackets are its own; a leading 8 in RU is the trunk prefix, 810 the
// international one; letters are read as a keypad's ("8-800-FLOWERS"); an extension
// ("ext. 12", "доб. 12", "#12") is read and left out. nullopt when libphonenumber cannot
// parse it (no digits, a region it does not know for a number without "+") or when its
// length can be no number of its country ("89011" in RU: too short).
[[nodiscard]] std::optional<PhoneNumber> readNumber(std::string_view typed,
                                                    std::string_view region);

// `number` in `format`, as libphonenumber writes it; for national the digits alone of its
// national form ("8 (901) 123-45-67" gives "89011234567"). asis has no form of its own and
// gives E.164.
[[nodiscard]] std::string formatNumber(const PhoneNumber& number, NumberFormat format);

// Whether libphonenumber judges `number` one that its country gives out (IsValidNumber):
// "+7 000 000 00 00" can be read, but is not.
[[nodiscard]] bool isValidNumber(const PhoneNumber& number);

// Whether `region` (in any letter case) is a region that libphonenumber reads numbers in.
[[nodiscard]] bool isKnownRegion(std::string_view region);

// `region` in capitals, as libphonenumber names regions.
[[nodiscard]] std::string regionCode(std::string_view region);

} // namespace telvoro
