#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// Conversions between the UTF-8 that people and terminals use and the Windows-1251 bytes
// that every text inside the program is, through glibc's iconv.

// Every character that Windows-1251 lacks, and every malformed UTF-8 sequence, becomes "?",
// as a Windows-1251 edit control gives it.
[[nodiscard]] std::string toWindows1251(std::string_view utf8);

// Every byte has a character except 0x98, which becomes U+FFFD.
[[nodiscard]] std::string fromWindows1251(std::string_view windows1251);

} // namespace telvoro
