#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// `utf8` with what a word processor inserts, and GSM-7 lacks, in its plain form: “ ” „ « »
// as ", ‘ ’ as ', – — as -, … as ..., the no-break space (U+00A0) as a space, and the soft
// hyphen (U+00AD) and the zero-width characters (U+200B to U+200D, U+2060, U+FEFF) left
// out. Every other character stays as it is.
[[nodiscard]] std::string plainPunctuation(std::string_view utf8);

// Whether `c` is one of the invisible characters that plainPunctuation leaves out.
[[nodiscard]] bool isInvisibleMark(char32_t c) noexcept;

} // namespace telvoro
