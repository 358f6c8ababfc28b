#include "base/TextBytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace telvoro {
namespace {

TEST(TextBytes, EscapesControlBytesAndTheBackslashAndHighBytesWhenAsked) {
    const struct {
        std::string text;
        std::string kept;
        std::string escaped;
    } cases[] = {
        {"", "", ""},
        {"plain text 200 OK", "plain text 200 OK", "plain text 200 OK"},
        {std::string("\0\x1F\x7F", 3), "\\x00\\x1F\\x7F", "\\x00\\x1F\\x7F"},
        // the escape character itself, so that the output reads back one way only
        {"C:\\x07", "C:\\x5Cx07", "C:\\x5Cx07"},
        {"\x1B]0;title\x07", "\\x1B]0;title\\x07", "\\x1B]0;title\\x07"},
        // Cyrillic in Windows-1251 or UTF-8 stays unless the bytes are a gate's
        {"\xCF\xF0\xE8", "\xCF\xF0\xE8", "\\xCF\\xF0\\xE8"},
        {"\xD0\x9F", "\xD0\x9F", "\\xD0\\x9F"},
        {"~ \x80", "~ \x80", "~ \\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        EXPECT_EQ(escapedBytes(c.text, HighBytes::kept), c.kept);
        EXPECT_EQ(escapedBytes(c.text, HighBytes::escaped), c.escaped);
    }
}

TEST(TextBytes, AsciiLetterCaseOnly) {
    EXPECT_TRUE(equalsIgnoringAsciiCase("Gates.INI", "gates.ini"));
    EXPECT_TRUE(equalsIgnoringAsciiCase("", ""));
    EXPECT_FALSE(equalsIgnoringAsciiCase("gates.ini", "gates.in"));
    // Windows-1251's capital and small "П" are not ASCII, and only match themselves
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xCF", "\xEF"));
    // "@" and "`" lie beside the letters; they are no letters of either case
    EXPECT_FALSE(equalsIgnoringAsciiCase("@[", "`{"));
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        EXPECT_EQ(isControlByte(byte), c < 0x20 || c == 0x7F) << c;
    }
}

// Every occurrence of every form, each byte of it and no other, however the forms overlap.
TEST(TextBytes, MasksEveryOccurrenceOfEachFormOfTheSecret) {
    const std::vector<std::string> forms{"xy", "yz", "", "q\"w", "q\\\"w"};
    const struct {
        const char* name;
        std::string text;
        std::string masked;
    } cases[] = {
        {"none", "HTTP/1.1 400 Bad key", "HTTP/1.1 400 Bad key"},
        {"each occurrence", "xy, xy", "**, **"},
        {"at both ends", "xyaxy", "**a**"},
        // masking "xy" first must not hide the "yz" that it overlaps
        {"forms that overlap", "xyz", "***"},
        {"an escaped form", "{\"k\": \"q\\\"w\"}", "{\"k\": \"****\"}"},
        {"parts of a form", "x y q\"", "x y q\""},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(maskedSecrets(c.text, forms), c.masked);
    }
    EXPECT_EQ(maskedSecrets("anything", {}), "anything");
}

} // namespace
} // namespace telvoro
