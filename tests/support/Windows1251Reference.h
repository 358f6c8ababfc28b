#pragma once

#include <cstddef>
#include <iconv.h>

namespace telvoro::testing {

// The character of a Windows-1251 byte as glibc's iconv has it, a reference of our own
// converter's making: U+FFFD for 98, which stands for nothing.
[[nodiscard]] inline char32_t windows1251CodePoint(unsigned char byte) {
    iconv_t cd = ::iconv_open("UTF-32LE", "CP1251");
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[4] = {};
    char* inPtr = in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    if (!ok) {
        return 0xFFFD;
    }
    return out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t{out[3]} << 24);
}

} // namespace telvoro::testing
