/*
 * Checks the form encoding from two sides: a table of chosen texts, and one string of all 256 byte
 * values set beside the same rule written out again in the test. ASCII letters and digits stay, a
 * space becomes a plus, and what is left becomes a percent sign with two upper-case hex digits.
 */
#include "dispatch/FormEncoder.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace telvoro {
namespace {

TEST(FormEncoder, MapsTheBytesThatMatter) {
    const struct {
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {"empty", "", ""},
        {"letters and digits as they are", "09AZaz", "09AZaz"},
        {"space becomes plus", "Hi there", "Hi+there"},
        {"plus and blanks", "+7 902 1234567", "%2B7+902+1234567"},
        {"CR LF", "ab\r\ncd", "ab%0D%0Acd"},
        {"form and URL signs", "+&=%-._~", "%2B%26%3D%25%2D%2E%5F%7E"},
        {"zero byte kept", std::string("a\0b", 3), "a%00b"},
        {"bytes from 80 up, upper-case hex", "\x80\xC0\xE9\xFF", "%80%C0%E9%FF"},
    };
    const FormEncoder encoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encoder.encode(c.input), c.expected);
    }
}

TEST(FormEncoder, EveryByteValueFollowsTheMapping) {
    std::string all;
    std::string expected;
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        all += byte;
        // Ranges are spelled out because std::isalnum depends on the locale and could let bytes
        // from 0x80 up pass as letters.
        const bool alnum = (value >= '0' && value <= '9') || (value >= 'A' && value <= 'Z') ||
                           (value >= 'a' && value <= 'z');
        if (value == ' ') {
            expected += '+';
        } else if (alnum) {
            expected += byte;
        } else {
            // Room for three characters and the closing zero: value 10 gives %0A.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", value);
            expected += escape;
        }
    }
    EXPECT_EQ(FormEncoder().encode(all), expected);
}

} // namespace
} // namespace telvoro
