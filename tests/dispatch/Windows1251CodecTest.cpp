/*
 * Checks conversion between UTF-8 and Windows-1251 both ways: first pairs that must convert
 * exactly in either direction, then the replacements for what the other side cannot express.
 */
#include "dispatch/Windows1251Codec.h"

#include <gtest/gtest.h>

namespace telvoro {
namespace {

TEST(Windows1251Codec, ConvertsBothWays) {
    const struct {
        const char* name;
        std::string utf8;
        std::string windows1251;
    } cases[] = {
        {"ASCII", "Hi there\r\n", "Hi there\r\n"},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x81\xD1\x91",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8"},
        {"signs", "\xE2\x82\xAC \xE2\x84\x96 \xC2\xAB\xC2\xBB", "\x88 \xB9 \xAB\xBB"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWindows1251(c.utf8), c.windows1251);
        EXPECT_EQ(fromWindows1251(c.windows1251), c.utf8);
    }
}

TEST(Windows1251Codec, WhatWindows1251LacksBecomesAQuestionMark) {
    EXPECT_EQ(toWindows1251("a\xE2\x9C\x93z"), "a?z");    // ✓
    EXPECT_EQ(toWindows1251("\xC3\xA9t\xC3\xA9"), "?t?"); // été: no best fit
    // The four bytes form one character, so a single question mark is expected, not one per byte.
    EXPECT_EQ(toWindows1251("\xF0\x9F\x98\x80!"), "?!");  // 😀
    EXPECT_EQ(toWindows1251("\x80x"), "?x");              // malformed
    EXPECT_EQ(toWindows1251("\xD0"), "?");                // cut short
    // The expected bytes are U+FFFD in UTF-8; a question mark is used only towards Windows-1251.
    EXPECT_EQ(fromWindows1251("\x98"), "\xEF\xBF\xBD");   // stands for nothing
}

} // namespace
} // namespace telvoro
