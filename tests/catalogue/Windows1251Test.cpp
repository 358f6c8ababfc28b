/*
 * Checks the Windows-1251 conversions in both directions: bytes that iconv turns into UTF-8 must
 * come back unchanged, and UTF-8 that has no such byte or is malformed must give "?".
 */
#include "catalogue/Windows1251.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <string>

namespace telvoro {
namespace {

// glibc's converter, the reference for the byte-to-character table.
std::string iconvToUtf8(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    // iconv reports failure as the largest size_t value. On success it has moved outPtr past the
    // bytes written, so the string holds just those; an empty string means that the byte has no
    // character.
    const bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    return ok ? std::string(out, outPtr) : std::string();
}

TEST(Windows1251, EveryByteComesBackFromItsUtf8Form) {
    for (int b = 0x01; b <= 0xFF; ++b) {
        SCOPED_TRACE(b);
        const std::string utf8 = iconvToUtf8(static_cast<unsigned char>(b));
        if (b == 0x98) {
            EXPECT_EQ(utf8, ""); // the one byte that stands for nothing
            EXPECT_EQ(windows1251ToCodePoint(0x98), U'\xFFFD');
            continue;
        }
        ASSERT_FALSE(utf8.empty());
        EXPECT_EQ(utf8ToWindows1251(utf8), std::string(1, static_cast<char>(b)));
    }
}

// A sequence cut short gives one "?" for its valid start, and the byte after it is read afresh: E2
// 82 41 gives "?A". Bytes that cannot form a start are replaced singly, so the surrogate ED A0 80
// gives three.
TEST(Windows1251, ReplacesWhatItLacksAndWhatIsMalformed) {
    const struct {
        const char* name;
        std::string utf8;
        std::string expected;
    } cases[] = {
        {"no Windows-1251 byte", "a\xE2\x9C\x93z", "a?z"}, // ✓
        {"four-byte character", "\xF0\x9F\x98\x80", "?"},  // 😀
        {"C1 control", "\xC2\x98", "?"},                   // U+0098
        {"stray continuation bytes", "\x80\xBF", "??"},
        {"truncated sequence", "\xD0", "?"},
        {"truncated then ASCII",
         "\xE2\x82"
         "A",
         "?A"},
        {"overlong encoding", "\xC0\xAF", "??"},
        {"encoded surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"zero byte passes", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToWindows1251(c.utf8), c.expected);
    }
}

} // namespace
} // namespace telvoro
