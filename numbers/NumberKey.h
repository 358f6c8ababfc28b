#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// What tells two numbers of one send apart (a list's duplicates; a stop list compares the
// same way): with a `region` (two letters, in any letter case), the E.164 form of `number`
// (UTF-8) when it can be read there (readNumber), so that "89011234567" and
// "+7 901 123-45-67" are one number in RU; otherwise, and always without a region, the
// number as it stands, byte for byte, which was the rule before numbers were read.
[[nodiscard]] std::string numberKey(std::string_view number, std::string_view region);

} // namespace telvoro
