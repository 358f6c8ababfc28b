#pragma once

#include <string>
#include <string_view>

namespace telvoro {

// The one converter between the UTF-8 that people, terminals and Qt use and the Windows-1251
// bytes that every text inside the program is. The catalogue reader, the command line and the
// window all go through it, so a text reads the same wherever it comes in.
//
// Malformed input follows one rule: each maximal subpart of an ill-formed sequence becomes
// one "?", as the Unicode standard recommends. In UTF-8, "\xE2\x82" "A" gives "?A" and
// "\xC0\xAF" gives "??" (C0 can never start a sequence, so each byte stands alone); in
// UTF-16, a surrogate without its partner is one "?".

// `utf8` in Windows-1251: every character that Windows-1251 lacks becomes "?", and so does
// every malformed subpart. Zero bytes pass through.
[[nodiscard]] std::string toWindows1251(std::string_view utf8);

// `utf16le`, the bytes of UTF-16 text in little-endian order (without its byte-order mark),
// in Windows-1251: every character that Windows-1251 lacks becomes "?", and so does every
// malformed unit: a surrogate without its partner, and a last byte without a second one.
// Zero units pass through as zero bytes.
[[nodiscard]] std::string utf16LeToWindows1251(std::string_view utf16le);

// `windows1251` in UTF-8: every byte has its character, except 98, which stands for nothing
// and becomes U+FFFD.
[[nodiscard]] std::string fromWindows1251(std::string_view windows1251);

// The characters of `utf8`, in order: each malformed subpart one U+FFFD, by the rule above.
// For a part that works on characters rather than bytes (the Latin letters of a text, its
// plain punctuation), so that UTF-8 is read in one place.
[[nodiscard]] std::u32string utf8Characters(std::string_view utf8);

// `characters` in UTF-8; a surrogate or a value above U+10FFFF, which UTF-8 cannot carry,
// becomes U+FFFD.
[[nodiscard]] std::string utf8Text(std::u32string_view characters);

// The character of one Windows-1251 byte; U+FFFD for 98, which stands for nothing.
[[nodiscard]] char32_t windows1251Character(unsigned char byte) noexcept;

// Whether `text` is well-formed UTF-8 throughout (the empty text and plain ASCII are).
[[nodiscard]] bool isWellFormedUtf8(std::string_view text) noexcept;

// Whether `text` holds a byte from 0x80 up and is well-formed UTF-8 throughout: what text
// saved as UTF-8 looks like once it is read as Windows-1251. Cyrillic written in
// Windows-1251 practically never passes, since its letters from 0xC0 up would all have to be
// followed by bytes from 0x80 to 0xBF.
[[nodiscard]] bool looksLikeUtf8(std::string_view text) noexcept;

// The UTF-8 byte-order mark that some editors put at the start of a file saved as UTF-8.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

} // namespace telvoro
