/*
 * Checks the conversions between Windows-1251 and Unicode text in UTF-8 and UTF-16LE. Single bytes
 * are compared with two independent references, the iconv library and a table of code points from
 * the test support. Hand-written tables then cover what a single valid byte cannot show: malformed
 * input, characters without a Windows-1251 byte, and surrogate pairs.
 */
#include "cyrcoder/Windows1251.h"

#include "IconvReference.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace telvoro {
namespace {

// glibc's converter, the reference for the byte-to-character table.
std::string iconvToUtf8(unsigned char byte) {
    // The descriptor is opened and closed within each call, so no conversion state passes from one
    // byte to the next.
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    // iconv advances the pointers it is given, and an array cannot be advanced, so it works on
    // these two copies.
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    // outPtr now stands just past the last byte written, so the range holds exactly the output. A
    // failed conversion becomes an empty string, which the caller expects for 0x98.
    return ok ? std::string(out, outPtr) : std::string();
}

TEST(Windows1251, EveryByteGoesToItsUtf8FormAndBack) {
    for (int b = 0x01; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(windows1251Character(static_cast<unsigned char>(b)),
                  testing::windows1251CodePoint(static_cast<unsigned char>(b)));
        const std::string utf8 = iconvToUtf8(static_cast<unsigned char>(b));
        // This byte has no character to convert back from, so the checks below are skipped.
        // Reading it yields U+FFFD, whose UTF-8 form is EF BF BD.
        if (b == 0x98) {
            EXPECT_EQ(utf8, ""); // the one byte that stands for nothing
            EXPECT_EQ(fromWindows1251("\x98"), "\xEF\xBF\xBD");
            continue;
        }
        ASSERT_FALSE(utf8.empty());
        EXPECT_EQ(fromWindows1251(std::string(1, static_cast<char>(b))), utf8);
        EXPECT_EQ(toWindows1251(utf8), std::string(1, static_cast<char>(b)));
        const char32_t codePoint = testing::windows1251CodePoint(static_cast<unsigned char>(b));
        // The low byte comes first: C0 is U+0410 and becomes 10 04. Two bytes are enough because
        // the Windows-1251 characters all lie below U+10000.
        const std::string utf16le{static_cast<char>(codePoint & 0xFF),
                                  static_cast<char>(codePoint >> 8)};
        EXPECT_EQ(utf16LeToWindows1251(utf16le), std::string(1, static_cast<char>(b)));
    }
}

// One "?" for each maximal ill-formed subpart, and one for each character it lacks; whether
// the text was well-formed UTF-8 at all.
TEST(Windows1251, ReplacesWhatItLacksAndWhatIsMalformed) {
    // A lossy text can still be well-formed: é becomes "?" with wellFormed true. Malformed rows
    // leave the field at false. A cut F0 9F 98 is one subpart and gives one "?", while ED A0 80
    // gives three, since A0 may not follow ED and each byte then stands alone. The literal before
    // "A" is split because the hex escape would otherwise take in the letter.
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
        bool wellFormed = false;
    } cases[] = {
        {"no Windows-1251 byte", "a\xE2\x9C\x93z", "a?z", true}, // ✓
        {"no best fit", "\xC3\xA9t\xC3\xA9", "?t?", true},       // été
        {"four-byte character", "\xF0\x9F\x98\x80", "?", true},  // 😀
        {"C1 control", "\xC2\x98", "?", true},                   // U+0098
        {"stray continuation bytes", "\x80\xBF", "??"},
        {"truncated sequence", "\xD0", "?"},
        {"truncated then ASCII",
         "\xE2\x82"
         "A",
         "?A"},
        {"overlong encoding", "\xC0\xAF", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"truncated at the end after two", "ab\xF0\x9F\x98", "ab?"},
        {"zero byte passes", std::string("a\0b", 3), std::string("a\0b", 3), true},
        {"empty", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWindows1251(c.utf8), c.expected);
        EXPECT_EQ(isWellFormedUtf8(c.utf8), c.wellFormed);
    }
}

// UTF-16LE as a "Unicode" text file holds it: characters beyond U+FFFF (surrogate pairs)
// and characters Windows-1251 lacks become one "?" each, and so does every malformed unit.
TEST(Windows1251, ReadsUtf16LittleEndian) {
    using namespace std::string_literals;
    // Units are written low byte first, so 1F 04 is U+041F. A high surrogate without its partner
    // costs one "?" and must not swallow the unit after it: the "!" survives, and of two high
    // surrogates the second still forms a pair with the low one.
    const struct {
        const char* name;
        std::string utf16le;
        std::string expected;
    } cases[] = {
        {"ASCII and Cyrillic", "A\0\x1F\x04\x01\x04"s, "A\xCF\xA8"}, // AПЁ
        {"no Windows-1251 byte", "a\0\x13\x27z\0"s, "a?z"},          // ✓
        {"surrogate pair", "\x3D\xD8\x00\xDE!\0"s, "?!"},            // 😀
        {"high surrogate alone", "\x3D\xD8!\0"s, "?!"},
        {"high surrogate at the end", "!\0\x3D\xD8"s, "!?"},
        {"low surrogate alone", "\x00\xDE!\0"s, "?!"},
        {"two high surrogates, then a pair", "\x3D\xD8\x3D\xD8\x00\xDE"s, "??"},
        {"odd last byte", "a\0b"s, "a?"},
        {"zero unit passes", "a\0\0\0b\0"s, "a\0b"s},
        {"empty", ""s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf16LeToWindows1251(c.utf16le), c.expected);
    }
}

TEST(Windows1251, CyrillicAndSignsBothWays) {
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x81\xD1\x91 "
                             "\xE2\x82\xAC \xE2\x84\x96 \xC2\xAB\xC2\xBB"; // Привет, Ёё € № «»
    // One line mixes characters of one, two and three UTF-8 bytes. Each of them has a Windows-1251
    // byte, so the same two strings must match in both directions.
    const std::string windows1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8 \x88 \xB9 \xAB\xBB";
    EXPECT_EQ(toWindows1251(utf8), windows1251);
    EXPECT_EQ(fromWindows1251(windows1251), utf8);
}

} // namespace
} // namespace telvoro
