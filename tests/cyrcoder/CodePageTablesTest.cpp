/*
 * Checks the byte-to-byte conversion tables between four Cyrillic code pages from several sides:
 * selected entries, the layout of the block that holds them, the treatment of ASCII and zero, and
 * letters carried there and back. Most tests go through forEveryPair(), which fetches each table
 * and names the pair in any failure. The last test leaves the tables aside and compares the letter
 * positions and shared characters with glibc's converter. Several small arrays are indexed by
 * codepages::ordinal(), so their rows must keep that order.
 */
#include "cyrcoder/CodePageTables.h"

#include "IconvReference.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

using codepages::kTableSize;
using codepages::table;
using enum TCodePage;

// The order is part of the layout test: walking sources, then targets, in this order must give the
// pair numbers 1 to 12.
constexpr TCodePage kPages[] = {CP1251, KOI8R, CP866, ISO8859};

// Valid for the four pages alone, since the ordinal indexes the array unchecked.
const char* name(TCodePage page) {
    constexpr const char* names[] = {"CP1251", "KOI8R", "CP866", "ISO8859"};
    return names[codepages::ordinal(page)];
}

// Calls `check(source, target, table)` for each of the twelve ordered pairs.
template <typename Check>
void forEveryPair(Check check) {
    // Skipping equal pages leaves 4 * 3 = 12 pairs: CP1251 to KOI8R comes first, KOI8R to CP1251
    // fourth and ISO8859 to CP866 last.
    for (const TCodePage source : kPages) {
        for (const TCodePage target : kPages) {
            if (source != target) {
                SCOPED_TRACE(std::string(name(source)) + " to " + name(target));
                check(source, target, table(source, target));
            }
        }
    }
}

// One expected table entry: `byte` is the index in the source page and `expected` the byte found
// there for the target page. The row {CP1251, KOI8R, 0xC0, 0xE1} demands that entry 0xC0 of that
// table be 0xE1.
struct CheckValue {
    TCodePage source;
    TCodePage target;
    std::uint8_t byte;
    std::uint8_t expected;
};

// One row for each check value, grouped by pair number.
constexpr CheckValue kCheckValues[] = {
    {CP1251, KOI8R, 0xC0, 0xE1},   {CP1251, KOI8R, 0xFF, 0xD1},   {CP1251, KOI8R, 0xA8, 0xB3},
    {CP1251, KOI8R, 0xB8, 0xA3},   {CP1251, KOI8R, 0x95, 0x95},   {CP1251, KOI8R, 0x96, 0x94},
    {CP1251, KOI8R, 0xA0, 0x9A},   {CP1251, KOI8R, 0x98, 0x94},

    {CP1251, CP866, 0xC0, 0x80},   {CP1251, CP866, 0xF0, 0xE0},   {CP1251, CP866, 0xFF, 0xEF},
    {CP1251, CP866, 0xA0, 0x20},   {CP1251, CP866, 0xAD, 0x2D},   {CP1251, CP866, 0xB7, 0xF9},
    {CP1251, CP866, 0x95, 0x3F},   {CP1251, CP866, 0xA4, 0xFD},

    {CP1251, ISO8859, 0xC0, 0xB0}, {CP1251, ISO8859, 0x80, 0xA2}, {CP1251, ISO8859, 0x88, 0x3F},
    {CP1251, ISO8859, 0xA7, 0xFD}, {CP1251, ISO8859, 0xB9, 0xF0}, {CP1251, ISO8859, 0xA5, 0x3F},

    {KOI8R, CP1251, 0xC0, 0xFE},   {KOI8R, CP1251, 0xE1, 0xC0},   {KOI8R, CP1251, 0x95, 0x95},
    {KOI8R, CP1251, 0x94, 0x3F},   {KOI8R, CP1251, 0x9A, 0xA0},   {KOI8R, CP1251, 0xBF, 0xA9},
    {KOI8R, CP1251, 0x80, 0x3F},

    {KOI8R, CP866, 0x80, 0x3F},    {KOI8R, CP866, 0x94, 0xFE},    {KOI8R, CP866, 0x95, 0x3F},
    {KOI8R, CP866, 0x96, 0x3F},    {KOI8R, CP866, 0x9A, 0x20},    {KOI8R, CP866, 0x9E, 0xF9},
    {KOI8R, CP866, 0x9C, 0xF8},    {KOI8R, CP866, 0xA3, 0xF1},

    {KOI8R, ISO8859, 0xE1, 0xB0},  {KOI8R, ISO8859, 0x9A, 0xA0},  {KOI8R, ISO8859, 0xB3, 0xA1},
    {KOI8R, ISO8859, 0x9C, 0x3F},  {KOI8R, ISO8859, 0x9E, 0x3F},

    {CP866, CP1251, 0x80, 0xC0},   {CP866, CP1251, 0xB0, 0x3F},   {CP866, CP1251, 0xF9, 0xB7},
    {CP866, CP1251, 0xFA, 0x3F},   {CP866, CP1251, 0xFF, 0x3F},   {CP866, CP1251, 0xFC, 0xB9},
    {CP866, CP1251, 0xFD, 0xA4},

    {CP866, KOI8R, 0x80, 0xE1},    {CP866, KOI8R, 0xB3, 0x94},    {CP866, KOI8R, 0xC4, 0x94},
    {CP866, KOI8R, 0xFE, 0x94},    {CP866, KOI8R, 0xF9, 0x9E},    {CP866, KOI8R, 0xFA, 0x94},
    {CP866, KOI8R, 0xFB, 0x94},    {CP866, KOI8R, 0xFF, 0x94},

    {CP866, ISO8859, 0xF0, 0xA1},  {CP866, ISO8859, 0xF9, 0x3F},  {CP866, ISO8859, 0xFF, 0x3F},
    {CP866, ISO8859, 0xF6, 0xAE},  {CP866, ISO8859, 0xFD, 0x3F},

    {ISO8859, CP1251, 0x80, 0x3F}, {ISO8859, CP1251, 0xA2, 0x80}, {ISO8859, CP1251, 0xF0, 0xB9},
    {ISO8859, CP1251, 0xFD, 0xA7}, {ISO8859, CP1251, 0xAD, 0xAD},

    {ISO8859, KOI8R, 0xB0, 0xE1},  {ISO8859, KOI8R, 0xA0, 0x9A},  {ISO8859, KOI8R, 0xA2, 0x94},
    {ISO8859, KOI8R, 0xF0, 0x94},  {ISO8859, KOI8R, 0xAD, 0x94},

    {ISO8859, CP866, 0xA0, 0x20},  {ISO8859, CP866, 0xAD, 0x2D},  {ISO8859, CP866, 0xF0, 0xFC},
    {ISO8859, CP866, 0xFD, 0x3F},  {ISO8859, CP866, 0x9F, 0x3F},
};

TEST(CodePageTables, GiveEveryCheckValue) {
    for (const CheckValue& check : kCheckValues) {
        const std::uint8_t* entries = table(check.source, check.target);
        // Stops the test before a null table would be indexed.
        ASSERT_NE(entries, nullptr);
        EXPECT_EQ(entries[check.byte], check.expected)
            << name(check.source) << " to " << name(check.target) << ", entry " << std::hex
            << int{check.byte};
    }
}

// Pair numbers start at 1 but offsets at 0: pair 5, KOI8R to CP866, must begin at 4 * kTableSize.
// Callers can thus rely on the tables lying back to back.
TEST(CodePageTables, StandInPairNumberOrderInOneBlock) {
    std::size_t pair = 1;
    forEveryPair([&](TCodePage source, TCodePage target, const std::uint8_t* entries) {
        EXPECT_EQ(codepages::pairNumber(source, target), pair);
        EXPECT_EQ(entries, codepages::kTables.data() + (pair - 1) * kTableSize);
        ++pair;
    });
    // There is no table from a page to itself, nor for a value that is no page, whether it is the
    // target (4) or the source (0xFF). The lookup must answer null instead of pointing outside the
    // block.
    for (const TCodePage page : kPages) {
        EXPECT_EQ(table(page, page), nullptr);
        EXPECT_EQ(table(page, static_cast<TCodePage>(4)), nullptr);
        EXPECT_EQ(table(static_cast<TCodePage>(0xFF), page), nullptr);
    }
}

TEST(CodePageTables, PassAsciiUnchangedAndMakeZeroOnlyOfZero) {
    forEveryPair([](TCodePage, TCodePage, const std::uint8_t* entries) {
        for (std::size_t b = 0; b < 0x80; ++b) {
            EXPECT_EQ(entries[b], b);
        }
        // Together with the loop above, which fixes entry 0 as 0 and the rest of ASCII as itself,
        // this means that converting text never puts a zero byte where there was none, so a
        // zero-terminated string keeps its length.
        for (std::size_t b = 0x80; b < kTableSize; ++b) {
            EXPECT_NE(entries[b], 0) << "entry " << std::hex << b;
        }
    });
}

// The 64 basic letters, then Ё and ё, as bytes of `page`.
std::vector<std::uint8_t> letters(TCodePage page) {
    // Each page lists the same letters in the same order, so one index means the same letter in
    // the result for any page. With Ё and ё there are 66 bytes.
    std::vector<std::uint8_t> bytes;
    for (std::size_t letter = 0; letter < codepages::kBasicLetterCount; ++letter) {
        bytes.push_back(codepages::basicLetterByte(page, letter));
    }
    // One row for each page by ordinal, capital first; these two are kept apart because they lie
    // outside the basic letters' sequence.
    constexpr std::uint8_t io[][2] = {{0xA8, 0xB8}, {0xB3, 0xA3}, {0xF0, 0xF1}, {0xA1, 0xF1}};
    bytes.push_back(io[codepages::ordinal(page)][0]);
    bytes.push_back(io[codepages::ordinal(page)][1]);
    return bytes;
}

// Letters must survive a round trip without loss. For CP1251 to KOI8R, index 64 is Ё: 0xA8 becomes
// 0xB3 on the way there, and the opposite table must turn 0xB3 into 0xA8 again.
TEST(CodePageTables, CarryTheLettersBothWays) {
    forEveryPair([](TCodePage source, TCodePage target, const std::uint8_t* there) {
        const std::uint8_t* back = table(target, source);
        const std::vector<std::uint8_t> from = letters(source);
        const std::vector<std::uint8_t> to = letters(target);
        for (std::size_t i = 0; i < from.size(); ++i) {
            EXPECT_EQ(there[from[i]], to[i]) << "letter " << i;
            EXPECT_EQ(back[there[from[i]]], from[i]) << "letter " << i;
        }
    });
}

// What glibc's converter makes of `byte` in `page`, as a code point; 0 when it has none.
char32_t publishedCharacter(TCodePage page, std::uint8_t byte) {
    // The converter's own spellings, which differ from those of name() for two pages; the order is
    // again that of the ordinals.
    constexpr const char* names[] = {"CP1251", "KOI8-R", "CP866", "ISO-8859-5"};
    return testing::iconvCharacter(names[codepages::ordinal(page)], byte);
}

// The letter positions and the shared-character list agree with the published code pages
// except where these tables knowingly depart from them.
TEST(CodePageTables, AgreeWithThePublishedCodePages) {
    for (const TCodePage page : kPages) {
        SCOPED_TRACE(name(page));
        // The basic letters are consecutive in Unicode: letter 0 must be U+0410 (А) and letter 63
        // U+044F (я), whatever byte the page uses for them.
        for (std::size_t letter = 0; letter < codepages::kBasicLetterCount; ++letter) {
            EXPECT_EQ(publishedCharacter(page, codepages::basicLetterByte(page, letter)),
                      U'\u0410' + letter);
        }
        for (const codepages::SharedCharacter& shared : codepages::kSharedCharacters) {
            const std::uint8_t byte = shared.bytes[codepages::ordinal(page)];
            // Zero marks a character for which this page has no byte to compare.
            if (byte == 0) {
                continue;
            }
            char32_t expected = shared.unicode;
            // The published CP866 and KOI8-R have U+2219 at these two positions, while the shared
            // list files them under the similar dots of CP1251. That is why the check values can
            // pair CP866's 0xF9 with 0xB7 and KOI8R's 0x95 with 0x95. Any other difference still
            // fails.
            if ((page == CP866 && byte == 0xF9) || (page == KOI8R && byte == 0x95)) {
                expected = U'\u2219'; // the bullet operator, counted as · and • here
            }
            EXPECT_EQ(publishedCharacter(page, byte), expected) << "byte " << std::hex << int{byte};
        }
    }
}

} // namespace
} // namespace telvoro
