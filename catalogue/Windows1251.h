#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// `utf8` converted to Windows-1251 as the Windows profile functions convert a UTF-8 profile
// file: every character that Windows-1251 lacks becomes "?", and so does every malformed
// sequence (one "?" for each maximal ill-formed subpart, as Unicode recommends).
[[nodiscard]] std::string utf8ToWindows1251(std::string_view utf8);

// The Unicode code point of a Windows-1251 byte; 0xFFFD for 0x98, which stands for nothing.
[[nodiscard]] char32_t windows1251ToCodePoint(unsigned char byte) noexcept;

} // namespace telvoro
