#include "numbers/PhoneNumber.h"

#include "base/TextBytes.h"

#include <array>
#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <utility>

namespace telvoro {
namespace {

using i18n::phonenumbers::PhoneNumberUtil;
using LibraryNumber = i18n::phonenumbers::PhoneNumber;

const PhoneNumberUtil& library() {
    return *PhoneNumberUtil::GetInstance();
}

// libphonenumber's name for no region at all, in which only a number with "+" reads
constexpr std::string_view kNoRegion = "ZZ";

LibraryNumber libraryNumber(const PhoneNumber& number) {
    LibraryNumber out;
    out.set_country_code(number.countryCode);
    out.set_national_number(number.nationalNumber);
    if (number.leadingZeros > 0) {
        out.set_italian_leading_zero(true);
        out.set_number_of_leading_zeros(number.leadingZeros);
    }
    return out;
}

} // namespace

std::optional<NumberFormat> numberFormatNamed(std::string_view value) noexcept {
    constexpr std::array<std::pair<std::string_view, NumberFormat>, 4> kNames{{
        {"asis", NumberFormat::asis},
        {"e164", NumberFormat::e164},
        {"international", NumberFormat::international},
        {"national", NumberFormat::national},
    }};
    if (value.empty()) {
        return NumberFormat::asis;
    }
    for (const auto& [name, format] : kNames) {
        if (equalsIgnoringAsciiCase(value, name)) {
            return format;
        }
    }
    return std::nullopt;
}

std::string regionCode(std::string_view region) {
    std::string code(region);
    for (char& c : code) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return code;
}

std::optional<PhoneNumber> readNumber(std::string_view typed, std::string_view region) {
    LibraryNumber read;
    const std::string in = region.empty() ? std::string(kNoRegion) : regionCode(region);
    if (library().Parse(std::string(typed), in, &read) != PhoneNumberUtil::NO_PARSING_ERROR ||
        library().IsPossibleNumberWithReason(read) != PhoneNumberUtil::IS_POSSIBLE) {
        return std::nullopt;
    }
    PhoneNumber number;
    number.countryCode = read.country_code();
    number.nationalNumber = read.national_number();
    if (read.italian_leading_zero()) {
        number.leadingZeros = read.number_of_leading_zeros();
    }
    return number;
}

std::string formatNumber(const PhoneNumber& number, NumberFormat format) {
    std::string out;
    switch (format) {
    case NumberFormat::asis:
    case NumberFormat::e164:
        library().Format(libraryNumber(number), PhoneNumberUtil::E164, &out);
        return out;
    case NumberFormat::international:
        library().Format(libraryNumber(number), PhoneNumberUtil::E164, &out);
        return out.substr(1);
    case NumberFormat::national:
        break;
    }
    std::string written;
    library().Format(libraryNumber(number), PhoneNumberUtil::NATIONAL, &written);
    for (const char c : written) {
        if (c >= '0' && c <= '9') {
            out.push_back(c);
        }
    }
    return out;
}

bool isValidNumber(const PhoneNumber& number) {
    return library().IsValidNumber(libraryNumber(number));
}

bool isKnownRegion(std::string_view region) {
    return region.size() == 2 && library().GetCountryCodeForRegion(regionCode(region)) != 0;
}

} // namespace telvoro
