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

// Runs telvoro-cli compose and compares its exit status, its errors and the bytes on standard
// output with what a gate should be sent. The fixture's helper puts the worked catalogues and the
// command in front of a test's options; the two tests outside the fixture write catalogues of
// their own into a temporary directory, since they need number formats, a doubled section and
// gates that fail. The first tests compare whole requests and so pin the headers, while later ones
// mainly compare the end of the output, where the encoding of the text shows. Where a gate, a
// number or a text is refused, the tables also expect standard output to be empty.
class CliCompose : public ::testing::Test {
protected:
    // The input becomes the program's standard input, which matters to a test that gives "-" as
    // its text file.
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
    // The length is stated apart from the constant, so an edit that makes kGateTwoRequest longer
    // or shorter fails here even if the program's output changes with it.
    EXPECT_EQ(two.out.size(), 146u);

    // The text comes in as UTF-8 here, and the next test expects the same request from
    // Windows-1251 bytes, so both ways in have to meet in the same output.
    const CliResult one =
        compose({"--gate", "GateOne", "--phone", "+7 902 1234567", "--text", "Привет, мир!"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, kGateOneRequest);
    EXPECT_EQ(one.out.size(), 167u);
}

TEST_F(CliCompose, TakesTheTextFileAsWindows1251BytesAsTheyStand) {
    const TempDirectory directory;
    const auto file = directory.write("text.txt", kGreeting1251).string();
    // The list ends in an option that still lacks its value; each run below appends one, a path or
    // "-" for standard input.
    const Args options{"--gate", "GateOne", "--phone", "+7 902 1234567", "--text-file"};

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
    // The zero-byte text passes its length of 5, since a std::string made from the bare literal
    // would stop at the zero and hold just "ab"; the offset counts from 0, so the byte after "ab"
    // is at 2. /dev/zero is nothing but zero bytes, yet the error expected is the one about
    // length: reading has to stop once the limit is passed, and the length is judged before the
    // bytes are.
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
    // The limit itself is allowed: 1 << 20 is 1,048,576 bytes and passes, while the 1,048,577
    // bytes in the table are refused.
    Args exactly = options;
    exactly.push_back(directory.write("max.txt", std::string(1 << 20, 'a')).string());
    EXPECT_EQ(compose(exactly).status, 0);
}

TEST_F(CliCompose, TextLineBreaksAndMissingCharacters) {
    const TempDirectory directory;
    // A typed LF becomes CR LF, but a CR LF already there must not gain a second CR: "ab\r\ncd\n"
    // has one of each and ends up with two equal breaks. The same LF in a text file stays %0A,
    // because a file's bytes are not touched. An empty text still sends its field, with nothing
    // after the equals sign.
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
        // Content-length counts the body without the CR LF that closes the request: for the empty
        // text, "phone=1&text=" is 13 bytes and the header says 13, though 15 bytes follow the
        // blank line.
        EXPECT_TRUE(result.out.ends_with("Content-length: " + std::to_string(body.size()) +
                                         "\r\n\r\n" + body + "\r\n"))
            << result.out;
    }
}

// --latin and --plain make the text before its code page: what the page lacks is gone before
// it could become "?"; without them the text goes as it always did.
TEST_F(CliCompose, LatinAndPlainMakeTheTextBeforeItsCodePage) {
    const TempDirectory directory;
    // The file case shows that the Windows-1251 bytes are decoded before the letters are changed,
    // or "Privet" could not come out. In the plain case the zero-width space vanishes and the dash
    // becomes a hyphen, sent as %2D.
    const struct {
        const char* name;
        Args text;
        const char* body;
    } cases[] = {
        {"Latin letters", {"--latin", "--text", "Щи, Ёжик!"}, "phone=1&text=Shchi%2C+Ezhik%21"},
        {"plain quotes, dash and spaces",
         {"--plain", "--text", "“a”​—b c"},
         "phone=1&text=%22a%22%2Db+c"},
        {"both", {"--latin", "--plain", "--text", "«Ёж»"}, "phone=1&text=%22Ezh%22"},
        {"a Windows-1251 file's letters",
         {"--latin", "--text-file", directory.write("cp1251.txt", kGreeting1251).string()},
         "phone=1&text=Privet%2C+mir%21"},
        // without them the page's own quotes go as they are, and a zero-width space as "?"
        {"nothing asked", {"--text", "“a”​"}, "phone=1&text=%93a%94%3F"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Args options{"--gate", "GateTwo", "--phone", "1"};
        options.insert(options.end(), c.text.begin(), c.text.end());
        const CliResult result = compose(options);
        EXPECT_EQ(result.status, 0) << result.err;
        // The blank line is part of what is compared, so it marks where the body starts; without
        // it a body with extra fields in front would pass too.
        EXPECT_TRUE(result.out.ends_with("\r\n\r\n" + std::string(c.body) + "\r\n")) << result.out;
    }
}

// The number as each gate wants it, read in its region or --region's, and refused before
// anything is written when it cannot be read or is not valid.
TEST(CliComposeNumbers, TheNumberGoesOutInTheGatesFormat) {
    const TempDirectory directory;
    // An empty operator list is enough here, since the gate is chosen by its name and not through
    // an operator.
    directory.write("opsoses.ini", "");
    const std::string at = "host=gatehost\npath=/sms\nnumberfield=to\ntextfield=text\n";
    // The keys in `at` follow each section's own, because a key belongs to the section header
    // above it. National has a region and Plus has none, which is what sets the cases with and
    // without + apart.
    directory.write("gates.ini", "[National]\nregion=RU\nnumberformat=national\n" + at +
                                     "[Plus]\nnumberformat=E164\n" + at);
    const auto compose = [&](Args more) {
        Args args{"--catalogues", directory.path().string(), "compose", "--text", "Hi"};
        args.insert(args.end(), more.begin(), more.end());
        return runCli(args);
    };
    // The same subscriber shows both formats: National writes 89011234567 with the trunk prefix 8,
    // and Plus writes +79011234567, whose + goes out as %2B. With --region KZ the National gate
    // reads 8 (701) as a number of Kazakhstan, though its own region is RU.
    const struct {
        const char* name;
        Args args;
        const char* form; // empty: refused
        const char* err;
    } cases[] = {
        {"national in RU",
         {"--gate", "National", "--phone", "+7 (901) 123-45-67"},
         "to=89011234567&text=Hi",
         ""},
        {"E.164 of a number with +",
         {"--gate", "Plus", "--phone", "+7 901 123 45 67"},
         "to=%2B79011234567&text=Hi",
         ""},
        {"no region for a number without +",
         {"--gate", "Plus", "--phone", "8 901 123 45 67"},
         "",
         "8 901 123 45 67 cannot be read as a number: no region is set, and it does not start "
         "with +\n"},
        {"--region for every gate",
         {"--region", "RU", "--gate", "Plus", "--phone", "8 901 123 45 67"},
         "to=%2B79011234567&text=Hi",
         ""},
        {"--region replaces the gate's own",
         {"--region", "KZ", "--gate", "National", "--phone", "8 (701) 123 45 67"},
         "to=87011234567&text=Hi",
         ""},
        {"too short",
         {"--gate", "National", "--phone", "89011"},
         "",
         "89011 cannot be read as a number in RU\n"},
        // read, but given out by no one: no rule of RU's writes it, so it has no trunk prefix
        {"read, but given out by no one",
         {"--gate", "National", "--phone", "+7 000 000-00-00"},
         "to=0000000000&text=Hi",
         ""},
        {"--check-numbers refuses it",
         {"--check-numbers", "--gate", "National", "--phone", "+7 000 000-00-00"},
         "",
         "+7 000 000-00-00 is not a valid number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = compose(c.args);
        // Compared in both branches, so a number that goes through must also leave standard error
        // empty.
        EXPECT_EQ(result.err, c.err);
        // The view compares characters; form is a pointer, and comparing it with "" directly would
        // compare addresses.
        if (std::string_view(c.form).empty()) {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.out, "");
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_TRUE(result.out.ends_with("\r\n\r\n" + std::string(c.form) + "\r\n"))
                << result.out;
        }
    }
}

TEST_F(CliCompose, CyrillicGateNameAndBothOptions) {
    // This gate's text field has an empty name, so the text follows "&=" directly, as two CP866
    // bytes for its two letters.
    const CliResult dos = compose({"--gate", "Шлюз", "--phone", "8904", "--text", "Да"});
    EXPECT_EQ(dos.status, 0);
    EXPECT_TRUE(dos.out.starts_with("POST /dos HTTP/1.0\r\n")) << dos.out;
    EXPECT_TRUE(dos.out.ends_with("\r\n\r\nphone=8904&=%84%A0\r\n")) << dos.out; // CP866

    // The fields come in the gate's order and not in that of the options: --flash is given first,
    // yet lang=ru stands before flash=1.
    const CliResult both =
        compose({"--gate", "GateTwo", "--phone", "1", "--text", "x", "--flash", "--russian"});
    EXPECT_TRUE(both.out.ends_with("\r\n\r\nphone=1&lang=ru&flash=1&text=x\r\n")) << both.out;
}

TEST(CliComposeGates, EachGateOfTheNameGetsItsRequestAndFailuresSayWhy) {
    const TempDirectory directory;
    directory.write("opsoses.ini", "");
    // The second [Twin] has no keys of its own. It still counts as a gate and is answered with the
    // first section's keys, which is why the expected output is the same request twice.
    directory.write("gates.ini", "[Twin]\nhost=h\ntextfield=t\n[Twin]\n"
                                 "[NoHost]\ntextfield=t\n"
                                 "[Utf16]\nhost=h\nencoding=UTF16\n");
    const auto compose = [&](const std::string& gate) {
        return runCli(withCatalogues(directory.path(),
                                     {"compose", "--gate", gate, "--phone", "1", "--text", "x"}));
    };

    const CliResult twin = compose("Twin");
    EXPECT_EQ(twin.status, 0);
    // With no path the request line keeps two spaces in a row, and the referer falls back to the
    // host. The body "phone=1&t=x" is 11 bytes, the length the header gives.
    const std::string request = "POST  HTTP/1.0\r\nContent-type: application/octet-stream\r\n"
                                "Referer: h\r\nContent-length: 11\r\n\r\nphone=1&t=x\r\n";
    EXPECT_EQ(twin.out, request + request);

    // Twin exists but "twin" does not: --gate takes the name letter for letter. An empty name is
    // reported like any unknown one and does not pick a gate by default.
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

    // The gate is one that works above, so the failure can come just from the text file, and the
    // error carries the system's own reason.
    const CliResult unreadable =
        runCli(withCatalogues(directory.path(), {"compose", "--gate", "Twin", "--phone", "1",
                                                 "--text-file", "/nonexistent/text"}));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Can't read /nonexistent/text: No such file or directory\n");
}

} // namespace
} // namespace telvoro::testing
