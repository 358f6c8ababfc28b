// telvoro-cli compose: the exact request bytes of a send.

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

// Runs compose in a child process for a chosen gate, phone and text, and compares its standard
// output with the request bytes expected. The fixture's compose() names the shared worked
// catalogues ahead of the subcommand, so its callers vary only the options after it. The last test
// needs gates with faults in them, so it writes catalogues of its own and passes them through
// withCatalogues. Success is status 0; a refusal is status 1 with its reason on the error stream.
class CliCompose : public ::testing::Test {
protected:
    static CliResult compose(Args options, std::string_view input = {}) {
        Args args{"--catalogues", kWorked, "compose"};
        args.insert(args.end(), options.begin(), options.end());
        return runCli(args, input);
    }
};

TEST_F(CliCompose, WritesTheWorkedRequestsByteForByte) {
    const CliResult two =
        compose({"--gate", "GateTwo", "--phone", "89021234567", "--text", "Hi there", "--russian"});
    EXPECT_EQ(two.status, 0);
    EXPECT_EQ(two.out, kGateTwoRequest);
    // The size is spelled out apart from the comparison, so an accidental edit of kGateTwoRequest
    // fails here even if the output matches it.
    EXPECT_EQ(two.out.size(), 146u);

    const CliResult one =
        compose({"--gate", "GateOne", "--phone", "+7 902 1234567", "--text", "Привет, мир!"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, kGateOneRequest);
    EXPECT_EQ(one.out.size(), 167u);
}

TEST_F(CliCompose, TakesTheTextFileAsWindows1251BytesAsTheyStand) {
    const TempDirectory directory;
    const auto file = directory.write("text.txt", kGreeting1251).string();
    const Args options{"--gate", "GateOne", "--phone", "+7 902 1234567", "--text-file"};

    // Gate and phone are those of the typed "Привет, мир!" above, so bytes already in Windows-1251
    // must give the same request as converted UTF-8.
    Args fromFile = options;
    fromFile.push_back(file);
    EXPECT_EQ(compose(fromFile).out, kGateOneRequest);

    Args fromInput = options;
    fromInput.push_back("-");
    EXPECT_EQ(compose(fromInput, kGreeting1251).out, kGateOneRequest);
}

// A text file's bytes go out as they stand, or not at all.
TEST_F(CliCompose, RefusesATextWithAZeroByteOrOfMoreThanAMebibyte) {
    const TempDirectory directory;
    const Args options{"--gate", "GateOne", "--phone", "1", "--text-file"};
    // The length 5 is explicit because a plain literal would stop at its zero byte; offsets count
    // from 0, so "ab\0cd" fails at 2. /dev/zero holds nothing but zero bytes, yet the length error
    // is expected: reading has to stop past the limit instead of waiting for an end, and length is
    // reported first.
    const struct {
        const char* name;
        std::string file;
        std::string err;
    } cases[] = {
        {"zero byte", directory.write("zero.txt", std::string("ab\0cd", 5)).string(),
         "text holds a zero byte at offset 2\n"},
        {"one byte too many", directory.write("long.txt", std::string((1 << 20) + 1, 'a')).string(),
         "text is longer than 1 MiB (1,048,576 bytes), more than any gate takes\n"},
        {"a file that never ends", "/dev/zero",
         "text is longer than 1 MiB (1,048,576 bytes), more than any gate takes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args args = options;
        args.push_back(c.file);
        const CliResult result = compose(args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // The limit itself is allowed: 1 << 20 is 1,048,576 bytes, one fewer than long.txt.
    Args exactly = options;
    exactly.push_back(directory.write("max.txt", std::string(1 << 20, 'a')).string());
    EXPECT_EQ(compose(exactly).status, 0);
}

TEST_F(CliCompose, TextLineBreaksAndMissingCharacters) {
    const TempDirectory directory;
    // Typed text has a lone LF widened to CR LF, but an existing CR LF is not doubled; a file's LF
    // is left alone. A character the code page lacks becomes ?, sent as %3F.
    const struct {
        const char* name;
        Args text;
        const char* body;
    } cases[] = {
        {"LF sent as CR LF", {"--text", "ab\ncd"}, "phone=1&text=ab%0D%0Acd"},
        {"CR LF kept", {"--text", "ab\r\ncd\n"}, "phone=1&text=ab%0D%0Acd%0D%0A"},
        {"text file's LF as it stands",
         {"--text-file", directory.write("lf.txt", "ab\ncd").string()},
         "phone=1&text=ab%0Acd"},
        {"lacking from Windows-1251", {"--text", "a\u2713"}, "phone=1&text=a%3F"},
        {"empty text", {"--text", ""}, "phone=1&text="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args options{"--gate", "GateTwo", "--phone", "1"};
        options.insert(options.end(), c.text.begin(), c.text.end());
        const CliResult result = compose(options);
        EXPECT_EQ(result.status, 0);
        const std::string body = c.body;
        // Content-length leaves out the CR LF that closes the request: for the empty text the body
        // "phone=1&text=" counts 13, though 15 bytes follow the blank line.
        EXPECT_TRUE(result.out.ends_with("Content-length: " + std::to_string(body.size()) +
                                         "\r\n\r\n" + body + "\r\n"))
            << result.out;
    }
}

TEST_F(CliCompose, CyrillicGateNameAndBothOptions) {
    const CliResult dos = compose({"--gate", "Шлюз", "--phone", "8904", "--text", "Да"});
    EXPECT_EQ(dos.status, 0);
    EXPECT_TRUE(dos.out.starts_with("POST /dos HTTP/1.0\r\n")) << dos.out;
    EXPECT_TRUE(dos.out.ends_with("\r\n\r\nphone=8904&=%84%A0\r\n")) << dos.out; // CP866

    // The fields keep the request's own order, lang before flash, although the command line gives
    // --flash first.
    const CliResult both =
        compose({"--gate", "GateTwo", "--phone", "1", "--text", "x", "--flash", "--russian"});
    EXPECT_TRUE(both.out.ends_with("\r\n\r\nphone=1&lang=ru&flash=1&text=x\r\n")) << both.out;
}

TEST(CliComposeGates, EachGateOfTheNameGetsItsRequestAndFailuresSayWhy) {
    const TempDirectory directory;
    directory.write("opsoses.ini", "");
    // The second [Twin] has no keys, yet two identical requests are expected below, so both
    // entries of the name must end up with host=h and textfield=t.
    directory.write("gates.ini", "[Twin]\nhost=h\ntextfield=t\n[Twin]\n"
                                 "[NoHost]\ntextfield=t\n"
                                 "[Utf16]\nhost=h\nencoding=UTF16\n");
    const auto compose = [&](const std::string& gate) {
        return runCli(withCatalogues(directory.path(),
                                     {"compose", "--gate", gate, "--phone", "1", "--text", "x"}));
    };

    const CliResult twin = compose("Twin");
    EXPECT_EQ(twin.status, 0);
    // Twin has no path, which leaves nothing between the two spaces after POST. The length 11 is
    // that of "phone=1&t=x", without the closing CR LF.
    const std::string request = "POST  HTTP/1.0\r\nContent-type: application/octet-stream\r\n"
                                "Referer: h\r\nContent-length: 11\r\n\r\nphone=1&t=x\r\n";
    EXPECT_EQ(twin.out, request + request);

    // "twin" fails where "Twin" worked, so gate names are matched by case; an empty name is looked
    // up and reported like another.
    const struct {
        const char* gate;
        std::string err;
    } failures[] = {
        {"NoHost", "No address specified\n"},
        {"Utf16", "Found error in codepage settings\n"},
        {"twin", "No gate named \"twin\"\n"},
        {"", "No gate named \"\"\n"},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.gate);
        const CliResult result = compose(failure.gate);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, failure.err);
        EXPECT_EQ(result.out, "");
    }

    const CliResult unreadable =
        runCli(withCatalogues(directory.path(), {"compose", "--gate", "Twin", "--phone", "1",
                                                 "--text-file", "/nonexistent/text"}));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Can't read /nonexistent/text: No such file or directory\n");
}

} // namespace
} // namespace telvoro::testing
