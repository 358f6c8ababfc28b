// telvoro-cli's --text-file: the encoding a file is read in, the same for count, compose and
// send.

#include "CliTestSupport.h"
#include "GateFixture.h"
#include "LoopbackGate.h"
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <string>

namespace telvoro::testing {
namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kPrivet = "Привет";                       // UTF-8
const std::string kPrivet1251 = "\xCF\xF0\xE8\xE2\xE5\xF2"; // the same in Windows-1251
const std::string kPrivetForm = "%CF%F0%E8%E2%E5%F2";       // and as a form sends it
const std::string kPrivetUtf8Form = "%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82"; // its UTF-8 bytes

// A gate of the default Windows-1251 at a loopback gate, which hears every send.
class CliTextFile : public ::testing::Test {
protected:
    CliTextFile() {
        m_directory.write("opsoses.ini", "");
        m_directory.write(
            "gates.ini", loopbackGateSection("Plain", gate.port(),
                                             {"path=/sms", "numberfield=phone", "textfield=text"}));
    }
    [[nodiscard]] CliResult run(const std::string& command, const Args& text,
                                std::string_view input) const {
        Args args{"--catalogues", m_directory.path().string(), command};
        if (command != "count") {
            args.insert(args.end(), {"--gate", "Plain", "--phone", "1"});
        }
        args.insert(args.end(), text.begin(), text.end());
        return runCli(args, input);
    }
    // The request that carries `body`, the form's escaped text.
    [[nodiscard]] static std::string request(const std::string& text) {
        const std::string body = "phone=1&text=" + text;
        return "POST /sms HTTP/1.0\r\nContent-type: application/octet-stream\r\n"
               "Referer: 127.0.0.1\r\nContent-length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body + "\r\n";
    }
    [[nodiscard]] const TempDirectory& directory() const { return m_directory; }

    LoopbackGate gate;

private:
    TempDirectory m_directory;
};

// A file that starts with the mark an editor puts before UTF-8 is UTF-8 whatever the option
// says, and the mark is not part of the text; one without it is Windows-1251 as it stands,
// as scripts have sent it, unless --text-encoding UTF8 says otherwise, and is warned about
// when it reads as UTF-8 and nothing said which it is. Count, compose and send agree.
TEST_F(CliTextFile, IsReadInTheEncodingThatItsMarkOrTheOptionNames) {
    const struct {
        const char* name;
        std::string bytes;
        Args options;     // after --text-file FILE
        bool fromInput;   // "-" instead of a file
        std::string text; // in the form's request, escaped
        std::string count;
        bool warned = false;
    } cases[] = {
        {"the mark, UTF-8 without it",
         kMark + kPrivet + "\n",
         {},
         false,
         kPrivetForm + "%0A",
         counted("UCS-2", 7, 1, 63)},
        {"the mark, whatever the option says",
         kMark + kPrivet,
         {"--text-encoding", "CP1251"},
         false,
         kPrivetForm,
         counted("UCS-2", 6, 1, 64)},
        {"the mark alone", kMark, {}, false, "", counted("GSM-7", 0, 1, 160)},
        {"the mark on standard input",
         kMark + kPrivet,
         {},
         true,
         kPrivetForm,
         counted("UCS-2", 6, 1, 64)},
        {"a character Windows-1251 lacks",
         kMark + "a\u2713",
         {},
         false,
         "a%3F",
         counted("GSM-7", 2, 1, 158)},
        {"UTF-8 named by the option",
         kPrivet,
         {"--text-encoding", "utf-8"},
         false,
         kPrivetForm,
         counted("UCS-2", 6, 1, 64)},
        {"UTF-8 named by nothing goes as it stands, warned of",
         kPrivet,
         {},
         false,
         kPrivetUtf8Form,
         counted("UCS-2", 12, 1, 58),
         true},
        {"the same on standard input",
         kPrivet,
         {},
         true,
         kPrivetUtf8Form,
         counted("UCS-2", 12, 1, 58),
         true},
        {"UTF-8 named Windows-1251 goes as it stands",
         kPrivet,
         {"--text-encoding", "win1251"},
         false,
         kPrivetUtf8Form,
         counted("UCS-2", 12, 1, 58)},
        {"Windows-1251", kPrivet1251, {}, false, kPrivetForm, counted("UCS-2", 6, 1, 64)},
        {"ASCII", "Hi there", {}, false, "Hi+there", counted("GSM-7", 8, 1, 152)},
        {"ASCII named UTF-8",
         "Hi there",
         {"--text-encoding", "UTF8"},
         false,
         "Hi+there",
         counted("GSM-7", 8, 1, 152)},
        {"empty", "", {}, false, "", counted("GSM-7", 0, 1, 160)},
    };
    std::size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path =
            c.fromInput ? "-" : directory().write("text.txt", c.bytes).string();
        const std::string input = c.fromInput ? c.bytes : std::string();
        Args text{"--text-file", path};
        text.insert(text.end(), c.options.begin(), c.options.end());
        const std::string warning = c.warned ? (c.fromInput ? "standard input" : path) +
                                                   " looks like UTF-8; give --text-encoding UTF8\n"
                                             : "";

        const CliResult count = run("count", text, input);
        EXPECT_EQ(count.out, c.count);
        const CliResult compose = run("compose", text, input);
        EXPECT_EQ(compose.out, request(c.text));
        const CliResult send = run("send", text, input);
        for (const CliResult* result : {&count, &compose, &send}) {
            EXPECT_EQ(result->status, 0);
            EXPECT_EQ(result->err, warning);
        }
        const auto received = receivedBy(gate, ++sent);
        ASSERT_EQ(received.size(), sent);
        EXPECT_EQ(received.back(), request(c.text));
    }
}

// A file read as UTF-8 that is not is refused before anything goes out, rather than sent
// with a "?" for every byte that is no character.
TEST_F(CliTextFile, AFileReadAsUtf8ThatIsNotIsRefused) {
    const struct {
        const char* name;
        std::string bytes;
        Args options;
    } cases[] = {
        {"Windows-1251 named UTF-8", kPrivet1251, {"--text-encoding", "UTF8"}},
        {"the mark before what is no UTF-8", kMark + kPrivet1251, {}},
        {"UTF-8 cut in a character", kMark + kPrivet.substr(0, 5), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = directory().write("text.txt", c.bytes).string();
        Args text{"--text-file", path};
        text.insert(text.end(), c.options.begin(), c.options.end());
        for (const char* command : {"count", "compose", "send"}) {
            SCOPED_TRACE(command);
            const CliResult result = run(command, text, {});
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, path + " is not UTF-8 text\n");
            EXPECT_EQ(result.out, "");
        }
    }
    EXPECT_EQ(gate.connections().size(), 0U);
}

} // namespace
} // namespace telvoro::testing
