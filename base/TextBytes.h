#pragma once

#include <span>
#include <string>
#include <string_view>

// The byte-level rules of text that every part shares: which bytes are control bytes, ASCII
// letter case, and how bytes are written for a terminal or a message.
namespace telvoro {

// `text` without the blanks around it: spaces, tabs, and the CR of a line that Windows ended,
// as the lists of numbers and the stop list are read.
// A loop of its own: find_first_not_of() looks each byte up in the set, and a list's line
// is trimmed for each of its cells.
[[nodiscard]] constexpr std::string_view withoutBlanks(std::string_view text) noexcept {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::size_t first = 0;
    while (first < text.size() && blank(text[first])) {
        ++first;
    }
    std::size_t end = text.size();
    while (end > first && blank(text[end - 1])) {
        --end;
    }
    return text.substr(first, end - first);
}

// A control byte: 00 to 1F, or 7F.
[[nodiscard]] constexpr bool isControlByte(char c) noexcept {
    return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
}

// `c` with an ASCII capital made small; every other byte as it is.
[[nodiscard]] constexpr char asciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `a` and `b` hold the same bytes but for the letter case of ASCII letters; a byte
// from 0x80 up matches only itself.
[[nodiscard]] bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept;

// What escapedBytes() does with a byte from 0x80 up.
enum class HighBytes {
    kept,    // as it is: text that may hold Cyrillic, in UTF-8 or Windows-1251
    escaped, // as "\xNN": bytes that a gate sent, which may be in any code page
};

// `text` for a terminal or a message: each control byte, and the backslash, written as "\x"
// and two upper-case hexadecimal digits ("\x1B", "\x5C"), and with HighBytes::escaped every
// byte from 0x80 up likewise; every other byte as it is. Since the backslash itself is
// escaped, "\x07" in the output always stands for the byte 07, and a text cannot steer the
// terminal it is printed on.
[[nodiscard]] std::string escapedBytes(std::string_view text, HighBytes high);

// `text` with every byte of every occurrence of each of `forms` written as "*", the
// occurrences found in `text` as it came, so that masking one form never hides an
// overlapping occurrence of another; an empty form masks nothing. The one function through
// which a gate's words pass before a message, a record or the window may hold them
// (reportAttempt).
[[nodiscard]] std::string maskedSecrets(std::string text, std::span<const std::string> forms);

} // namespace telvoro
