#pragma once

// The twelve translation tables between the four Cyrillic code pages, built at compile time
// from where each code page keeps its 64 basic letters and from the short list of other
// characters that the tables carry. Nothing here runs while converting: a conversion only
// looks entries up in `kTables`.

#include "cyrcoder/CyrCoder.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace telvoro::codepages {

inline constexpr std::size_t kCodePageCount = 4;
inline constexpr std::size_t kTableCount = 12;
inline constexpr std::size_t kTableSize = 256;

// The ordinal of `page`, 0 to 3 for the four members.
[[nodiscard]] constexpr std::size_t ordinal(TCodePage page) noexcept {
    return static_cast<std::size_t>(page);
}

// The pair number, 1 to 12, of the table from `source` to `target`: sources in the order of
// TCodePage, and under each source the other three in that same order. 0 when the two are
// equal or either is no member of TCodePage.
[[nodiscard]] constexpr std::size_t pairNumber(TCodePage source, TCodePage target) noexcept {
    const std::size_t s = ordinal(source);
    const std::size_t t = ordinal(target);
    if (s >= kCodePageCount || t >= kCodePageCount || s == t) {
        return 0;
    }
    return t < s ? 3 * s + t + 1 : 3 * s + t;
}

// The byte a target puts where the source's character has no counterpart. KOI8-R uses its
// black square rather than the question mark.
inline constexpr std::array<std::uint8_t, kCodePageCount> kReplacementByte{0x3F, 0x94, 0x3F, 0x3F};

// The KOI8-R order of the 32 letters, from the lowest byte up, as alphabetical positions
// (а = 0 ... я = 31): ю а б ц д е ф г х и й к л м н о п я р с т у ж в ь ы з ш э щ ч ъ.
inline constexpr std::array<std::uint8_t, 32> kKoi8rLetterOrder{
    30, 0,  1,  22, 4,  5,  20, 3, 21, 8,  9, 10, 11, 12, 13, 14,
    15, 31, 16, 17, 18, 19, 6,  2, 28, 27, 7, 24, 29, 25, 23, 26};

inline constexpr std::size_t kBasicLetterCount = 64;

// The byte of basic letter `letter` in `page`: 0 to 31 are the capitals А to Я, 32 to 63
// the small letters а to я (U+0410 + letter), Ё and ё not among them.
[[nodiscard]] constexpr std::uint8_t basicLetterByte(TCodePage page, std::size_t letter) {
    const bool small = letter >= 32;
    const std::size_t position = letter % 32;
    switch (page) {
    case TCodePage::CP1251:
        return static_cast<std::uint8_t>(0xC0 + letter);
    case TCodePage::KOI8R: {
        std::size_t koi = 0;
        while (kKoi8rLetterOrder[koi] != position) {
            ++koi;
        }
        return static_cast<std::uint8_t>((small ? 0xC0 : 0xE0) + koi);
    }
    case TCodePage::CP866:
        if (!small) {
            return static_cast<std::uint8_t>(0x80 + position);
        }
        return static_cast<std::uint8_t>(position < 16 ? 0xA0 + position : 0xE0 + position - 16);
    case TCodePage::ISO8859:
        return static_cast<std::uint8_t>(0xB0 + letter);
    }
    return 0;
}

// One character besides the basic letters that the tables carry. `bytes` holds its byte in
// each code page in the order of TCodePage, 0 where that code page has none.
// `asCp866Target` is the byte it becomes when CP866, which lacks it, is the target (0: the
// replacement byte).
struct SharedCharacter {
    char32_t unicode;
    std::array<std::uint8_t, kCodePageCount> bytes;
    std::uint8_t asCp866Target = 0;
};

// Where these depart from the published code pages: CP866 F9 is the middle dot (published:
// the bullet operator at F9, the middle dot at FA), CP866 FF is no no-break space, KOI8-R 95
// counts as the bullet of Windows-1251 95, and the box-drawing, block and shade signs that
// KOI8-R and CP866 share are not carried.
//                                   CP1251 KOI8R CP866 ISO8859
inline constexpr std::array<SharedCharacter, 38> kSharedCharacters{{
    {U'\u00A0', {0xA0, 0x9A, 0x00, 0xA0}, 0x20}, // no-break space
    {U'\u00A4', {0xA4, 0x00, 0xFD, 0x00}},       // currency sign
    {U'\u00A7', {0xA7, 0x00, 0x00, 0xFD}},       // section sign
    {U'\u00A9', {0xA9, 0xBF, 0x00, 0x00}},       // copyright sign
    {U'\u00AD', {0xAD, 0x00, 0x00, 0xAD}, 0x2D}, // soft hyphen
    {U'\u00B0', {0xB0, 0x9C, 0xF8, 0x00}},       // degree sign
    {U'\u00B7', {0xB7, 0x9E, 0xF9, 0x00}},       // middle dot
    {U'\u2022', {0x95, 0x95, 0x00, 0x00}},       // bullet
    {U'\u2116', {0xB9, 0x00, 0xFC, 0xF0}},       // numero sign
    {U'\u25A0', {0x00, 0x94, 0xFE, 0x00}},       // black square
    {U'\u0401', {0xA8, 0xB3, 0xF0, 0xA1}},       // Ё
    {U'\u0402', {0x80, 0x00, 0x00, 0xA2}},       // Ђ
    {U'\u0403', {0x81, 0x00, 0x00, 0xA3}},       // Ѓ
    {U'\u0404', {0xAA, 0x00, 0xF2, 0xA4}},       // Є
    {U'\u0405', {0xBD, 0x00, 0x00, 0xA5}},       // Ѕ
    {U'\u0406', {0xB2, 0x00, 0x00, 0xA6}},       // І
    {U'\u0407', {0xAF, 0x00, 0xF4, 0xA7}},       // Ї
    {U'\u0408', {0xA3, 0x00, 0x00, 0xA8}},       // Ј
    {U'\u0409', {0x8A, 0x00, 0x00, 0xA9}},       // Љ
    {U'\u040A', {0x8C, 0x00, 0x00, 0xAA}},       // Њ
    {U'\u040B', {0x8E, 0x00, 0x00, 0xAB}},       // Ћ
    {U'\u040C', {0x8D, 0x00, 0x00, 0xAC}},       // Ќ
    {U'\u040E', {0xA1, 0x00, 0xF6, 0xAE}},       // Ў
    {U'\u040F', {0x8F, 0x00, 0x00, 0xAF}},       // Џ
    {U'\u0451', {0xB8, 0xA3, 0xF1, 0xF1}},       // ё
    {U'\u0452', {0x90, 0x00, 0x00, 0xF2}},       // ђ
    {U'\u0453', {0x83, 0x00, 0x00, 0xF3}},       // ѓ
    {U'\u0454', {0xBA, 0x00, 0xF3, 0xF4}},       // є
    {U'\u0455', {0xBE, 0x00, 0x00, 0xF5}},       // ѕ
    {U'\u0456', {0xB3, 0x00, 0x00, 0xF6}},       // і
    {U'\u0457', {0xBF, 0x00, 0xF5, 0xF7}},       // ї
    {U'\u0458', {0xBC, 0x00, 0x00, 0xF8}},       // ј
    {U'\u0459', {0x9A, 0x00, 0x00, 0xF9}},       // љ
    {U'\u045A', {0x9C, 0x00, 0x00, 0xFA}},       // њ
    {U'\u045B', {0x9E, 0x00, 0x00, 0xFB}},       // ћ
    {U'\u045C', {0x9D, 0x00, 0x00, 0xFC}},       // ќ
    {U'\u045E', {0xA2, 0x00, 0xF7, 0xFE}},       // ў
    {U'\u045F', {0x9F, 0x00, 0x00, 0xFF}},       // џ
}};

namespace detail {

// Characters are numbered 0 to 63 for the basic letters, then 64 on for kSharedCharacters.
inline constexpr std::size_t kCharacterCount = kBasicLetterCount + kSharedCharacters.size();
inline constexpr std::size_t kNoCharacter = kCharacterCount;

using Decoder = std::array<std::size_t, kTableSize>;       // byte -> character
using Encoder = std::array<std::uint8_t, kCharacterCount>; // character -> byte, 0 for none

constexpr void place(Decoder& decoder, std::uint8_t byte, std::size_t character) {
    if (byte < 0x80 || decoder[byte] != kNoCharacter) {
        // Reached only while the tables are built, so a slip in the data above fails the
        // build instead of giving one byte two meanings.
        throw "a code page byte below 80 or given to two characters";
    }
    decoder[byte] = character;
}

[[nodiscard]] constexpr Decoder decoder(TCodePage page) {
    Decoder decoder{};
    decoder.fill(kNoCharacter);
    for (std::size_t letter = 0; letter < kBasicLetterCount; ++letter) {
        place(decoder, basicLetterByte(page, letter), letter);
    }
    for (std::size_t row = 0; row < kSharedCharacters.size(); ++row) {
        if (const std::uint8_t byte = kSharedCharacters[row].bytes[ordinal(page)]; byte != 0) {
            place(decoder, byte, kBasicLetterCount + row);
        }
    }
    return decoder;
}

[[nodiscard]] constexpr Encoder encoder(TCodePage page) {
    Encoder encoder{};
    for (std::size_t letter = 0; letter < kBasicLetterCount; ++letter) {
        encoder[letter] = basicLetterByte(page, letter);
    }
    for (std::size_t row = 0; row < kSharedCharacters.size(); ++row) {
        const SharedCharacter& shared = kSharedCharacters[row];
        std::uint8_t byte = shared.bytes[ordinal(page)];
        if (byte == 0 && page == TCodePage::CP866) {
            byte = shared.asCp866Target;
        }
        encoder[kBasicLetterCount + row] = byte;
    }
    return encoder;
}

[[nodiscard]] constexpr std::array<std::uint8_t, kTableCount * kTableSize> buildTables() {
    constexpr TCodePage pages[] = {TCodePage::CP1251, TCodePage::KOI8R, TCodePage::CP866,
                                   TCodePage::ISO8859};
    std::array<std::uint8_t, kTableCount * kTableSize> block{};
    for (const TCodePage source : pages) {
        const Decoder from = decoder(source);
        for (const TCodePage target : pages) {
            const std::size_t pair = pairNumber(source, target);
            if (pair == 0) {
                continue;
            }
            const Encoder to = encoder(target);
            for (std::size_t b = 0; b < kTableSize; ++b) {
                std::uint8_t entry = static_cast<std::uint8_t>(b); // ASCII passes unchanged
                if (b >= 0x80) {
                    const std::size_t character = from[b];
                    entry = character == kNoCharacter ? 0 : to[character];
                    if (entry == 0) {
                        entry = kReplacementByte[ordinal(target)];
                    }
                }
                block[(pair - 1) * kTableSize + b] = entry;
            }
        }
    }
    return block;
}

} // namespace detail

// The twelve tables, one after another in pair-number order: the table of pair k starts at
// (k - 1) * 256, and its entry b is the target byte for source byte b.
inline constexpr std::array<std::uint8_t, kTableCount* kTableSize> kTables = detail::buildTables();

// The table from `source` to `target`; nullptr when the two are equal or either is no member
// of TCodePage.
[[nodiscard]] constexpr const std::uint8_t* table(TCodePage source, TCodePage target) noexcept {
    const std::size_t pair = pairNumber(source, target);
    return pair == 0 ? nullptr : kTables.data() + (pair - 1) * kTableSize;
}

} // namespace telvoro::codepages
