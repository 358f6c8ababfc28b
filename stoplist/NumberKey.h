#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// What two numbers are compared by, wherever a run asks whether it has a number already (a
// duplicate) or whether a number asked not to be texted (the stop list): the digits of
// `number` in order, the last ten of them when it has more, so that "8 901 123-45-67",
// "+7 901 123-45-67" and "79011234567" are one number. A number that holds no digit is its
// own key, as it stands. The one place that decides when two numbers are the same.
[[nodiscard]] std::string numberKey(std::string_view number);

// Whether `number` holds a decimal digit.
[[nodiscard]] bool holdsDigit(std::string_view number) noexcept;

} // namespace telvoro
