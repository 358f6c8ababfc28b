#include "letters/LatinLetters.h"

#include "cyrcoder/Windows1251.h"
#include "letters/PlainPunctuation.h"

#include <array>
#include <optional>

namespace telvoro {
namespace {

// The Latin of each capital from U+0400 to U+042F, in capitals; nullopt for the two that
// Windows-1251 lacks (Ѐ, Ѝ), which stay as they are. Ь has none: it is dropped.
constexpr std::array<std::optional<std::u32string_view>, 0x30> kCapitals{{
    std::nullopt, U"E",    U"D",  U"G", U"IE", U"DZ",        U"I",  U"I", // Ѐ Ё Ђ Ѓ Є Ѕ І Ї
    U"J",         U"LJ",   U"NJ", U"C", U"K",  std::nullopt, U"U",  U"DZ", // Ј Љ Њ Ћ Ќ Ѝ Ў Џ
    U"A",         U"B",    U"V",  U"G", U"D",  U"E",         U"ZH", U"Z", // А Б В Г Д Е Ж З
    U"I",         U"I",    U"K",  U"L", U"M",  U"N",         U"O",  U"P", // И Й К Л М Н О П
    U"R",         U"S",    U"T",  U"U", U"F",  U"KH",        U"TS", U"CH", // Р С Т У Ф Х Ц Ч
    U"SH",        U"SHCH", U"IE", U"Y", U"",   U"E",         U"IU", U"IA", // Ш Щ Ъ Ы Ь Э Ю Я
}};

constexpr char32_t kCapitalGhe = U'\u0490'; // Ґ
constexpr char32_t kSmallGhe = U'\u0491';   // ґ

[[nodiscard]] constexpr bool isCyrillicCapital(char32_t c) noexcept {
    return (c >= U'\u0400' && c <= U'\u042F') || c == kCapitalGhe;
}

[[nodiscard]] constexpr bool isCyrillicSmall(char32_t c) noexcept {
    return (c >= U'\u0430' && c <= U'\u045F') || c == kSmallGhe;
}

[[nodiscard]] constexpr bool isCapital(char32_t c) noexcept {
    return (c >= U'A' && c <= U'Z') || isCyrillicCapital(c);
}

// What a word is made of, for the rule of all-capital words.
[[nodiscard]] constexpr bool isLetter(char32_t c) noexcept {
    return isCapital(c) || (c >= U'a' && c <= U'z') || isCyrillicSmall(c);
}

// The capital of a Cyrillic small letter; the letter itself for a capital.
[[nodiscard]] constexpr char32_t capitalOf(char32_t c) noexcept {
    if (c == kSmallGhe) {
        return kCapitalGhe;
    }
    if (c >= U'\u0430' && c <= U'\u044F') {
        return c - 0x20;
    }
    if (c >= U'\u0450' && c <= U'\u045F') {
        return c - 0x50;
    }
    return c;
}

// The Latin of a Cyrillic letter, in capitals; nullopt for any other character.
[[nodiscard]] constexpr std::optional<std::u32string_view> latinOf(char32_t c) noexcept {
    if (!isCyrillicCapital(c) && !isCyrillicSmall(c)) {
        return std::nullopt;
    }
    const char32_t capital = capitalOf(c);
    return capital == kCapitalGhe ? U"G" : kCapitals[capital - U'\u0400'];
}

[[nodiscard]] constexpr char32_t small(char32_t latinCapital) noexcept {
    return latinCapital + (U'a' - U'A');
}

// Appends the Latin of `c` as its place in a word asks.
void appendLatin(std::u32string& out, char32_t c, bool allCapitalWord) {
    const auto latin = latinOf(c);
    if (!latin) {
        out.push_back(c);
        return;
    }
    for (std::size_t i = 0; i < latin->size(); ++i) {
        const char32_t letter = (*latin)[i];
        const bool capital = isCyrillicCapital(c) && (i == 0 || allCapitalWord);
        out.push_back(capital ? letter : small(letter));
    }
}

} // namespace

std::string latinLetters(std::string_view utf8) {
    const std::u32string text = utf8Characters(utf8);
    std::u32string out;
    out.reserve(text.size() + text.size() / 4);
    for (std::size_t at = 0; at < text.size();) {
        if (!isLetter(text[at])) {
            out.push_back(text[at++]);
            continue;
        }
        // a word; an invisible mark inside it (a soft hyphen a word processor put there) does
        // not end it, so that the word is read the same with or without --plain
        std::size_t end = at;
        std::size_t letters = 0;
        bool allCapitals = true;
        for (; end < text.size() && (isLetter(text[end]) || isInvisibleMark(text[end])); ++end) {
            if (isLetter(text[end])) {
                allCapitals = allCapitals && isCapital(text[end]);
                ++letters;
            }
        }
        const bool allCapitalWord = allCapitals && letters > 1;
        for (; at < end; ++at) {
            appendLatin(out, text[at], allCapitalWord);
        }
    }
    return utf8Text(out);
}

} // namespace telvoro
