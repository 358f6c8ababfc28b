#pragma once

#include <cstddef>
#include <iconv.h>

namespace telvoro::testing {

// What glibc's iconv makes of `byte` in the code page `name` ("CP1251", "KOI8-R", "CP866",
// "ISO-8859-5"), as a code point: the reference that our own tables and converters are
// checked against. 0 when the code page has no character for the byte.
[[nodiscard]] inline char32_t iconvCharacter(const char* name, unsigned char byte) {
    iconv_t cd = ::iconv_open("UTF-32LE", name);
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    return ok ? char32_t{out[0]} | (char32_t{out[1]} << 8) | (char32_t{out[2]} << 16) |
                    (char32_t{out[3]} << 24)
              : 0;
}

// The character of a Windows-1251 byte; U+FFFD for 98, which stands for nothing.
[[nodiscard]] inline char32_t windows1251CodePoint(unsigned char byte) {
    const char32_t character = iconvCharacter("CP1251", byte);
    return character == 0 && byte != 0 ? 0xFFFD : character;
}

} // namespace telvoro::testing
