// telvoro-cli convert: code pages on standard input and output.

#include "CliTestSupport.h"
#include "LoopbackGate.h"
#include "ServerProcess.h"
#include "TempDirectory.h"

#include <QCryptographicHash>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

// Feeds bytes to convert on standard input and compares the bytes that come back, for pairs of
// code pages that work and then for pairs that are refused. Both tests go through runCli, which
// carries input and output as raw bytes, so zero bytes and broken UTF-8 reach the program
// unchanged.
TEST(CliConvert, ReencodesStandardInput) {
    // Strings with zero bytes need their explicit length. In the malformed case the literal is
    // split because b is a hex digit and would join the \x82 escape; the cut-off sequence E2 82
    // becomes a single ?.
    const struct {
        const char* name;
        const char* from;
        const char* to;
        std::string in;
        std::string out;
    } cases[] = {
        {"capital A to KOI8-R", "CP1251", "KOI8R", "\xC0", "\xE1"},
        {"names in any case", "koi8r", "Win1251", "\xE1", "\xC0"},
        {"to CP866", "WIN1251", "cp866", kGreeting1251, "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0!"},
        {"to ISO-8859-5", "CP1251", "ISO8859", "\xC0\xFF", "\xB0\xEF"},
        {"ASCII unchanged", "CP866", "ISO8859", "plain text\r\n", "plain text\r\n"},
        {"zero bytes kept", "CP1251", "KOI8R", std::string("\xC0\0\0\xC0", 4),
         std::string("\xE1\0\0\xE1", 4)},
        {"empty", "CP1251", "KOI8R", "", ""},
        {"beyond one read", "CP1251", "KOI8R", std::string(70000, '\xC0'),
         std::string(70000, '\xE1')},
        {"Windows-1251 to UTF-8", "CP1251", "utf-8", kGreeting1251, "Привет, мир!"},
        {"KOI8-R to UTF-8", "KOI8R", "UTF8", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет"},
        {"UTF-8 to CP866, what it lacks as ?", "UTF8", "CP866", "Ёж ✓", "\xF0\xA6 ?"},
        {"UTF-8 malformed", "UTF8", "CP1251",
         "a\xE2\x82"
         "b",
         "a?b"},
        // a two-byte letter that the first read of 65,536 bytes cuts in half
        {"UTF-8 across reads", "utf8", "CP1251", std::string(65535, 'a') + "Ж",
         std::string(65535, 'a') + "\xC6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = runCli({"convert", "--from", c.from, "--to", c.to}, c.in);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        // Characters replaced by ? are not reported: the error stream stays empty and the status
        // 0.
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliConvert, SamePageTwiceOrAnUnknownNameFails) {
    // Three pairs name one page twice, by alias or by case; the other two hold a name that is not
    // accepted, KOI8-R with its hyphen and UTF16.
    for (const auto& [from, to] :
         {std::pair{"CP1251", "WIN1251"}, std::pair{"koi8r", "KOI8R"},
          std::pair{"KOI8-R", "CP1251"}, std::pair{"UTF8", "utf-8"}, std::pair{"CP866", "UTF16"}}) {
        SCOPED_TRACE(from);
        // Empty input must fail too, so the names are checked even when there is nothing to
        // convert.
        for (const char* input : {"", "text"}) {
            const CliResult result = runCli({"convert", "--from", from, "--to", to}, input);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "Found error in codepage settings\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

} // namespace
} // namespace telvoro::testing
