#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// What two numbers are compared by, wherever a run asks whether it has a number already (a
// duplicate), whether a number asked not to be texted (the stop list), or which number of a
// run this is (a resumed run): with a `region` (two letters, any letter case) in which
// `number` (UTF-8) can be read (readNumber), its E.164 form, so that "89011234567" and
// "+7 901 123-45-67" are one number in RU; otherwise, and always without a region, the digits
// of `number` in order, the last ten of them when it has more, so that "8 901 123-45-67",
// "+7 901 123-45-67" and "79011234567" are one number anywhere. A number that holds no digit
// is its own key, as it stands. The one place that decides when two numbers are the same.
[[nodiscard]] std::string numberKey(std::string_view number, std::string_view region = {});

// Whether `number` holds a decimal digit.
[[nodiscard]] bool holdsDigit(std::string_view number) noexcept;

} // namespace telvoro
