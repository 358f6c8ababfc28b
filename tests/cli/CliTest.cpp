// telvoro-cli as a user runs it: the built executable, its arguments, its standard streams
// and its exit status.

#include "CliProcess.h"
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
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

using Args = std::vector<std::string>;

// The build passes the directory as a macro, so the tests don't depend on the directory they are
// started from.
const std::string kFixtures = TELVORO_CLI_FIXTURES;
// The catalogues behind the show, detect and compose tests. The expected texts below spell out
// their contents, so a change to the files means a change here.
const std::string kWorked = kFixtures + "/worked";

// The two worked requests, byte for byte.
const std::string kGateTwoRequest = "POST /cgi/sms HTTP/1.0\r\n"
                                    "Content-type: application/octet-stream\r\n"
                                    "Referer: gatehost\r\n"
                                    "Content-length: 39\r\n"
                                    "\r\n"
                                    "phone=89021234567&lang=ru&text=Hi+there\r\n";
// The number's + goes out as %2B, since a bare + stands for a space in a form. The text is
// "Привет, мир!" in KOI8-R. The length of 59 is 19 bytes of number field, 6 of "&body=" and 34 of
// text; the closing CR LF is not counted.
const std::string kGateOneRequest =
    "POST /sms/send HTTP/1.0\r\n"
    "Content-type: application/octet-stream\r\n"
    "Referer: gatehost\r\n"
    "Content-length: 59\r\n"
    "\r\n"
    "to=%2B7+902+1234567&body=%F0%D2%C9%D7%C5%D4%2C+%CD%C9%D2%21\r\n";
// "Привет, мир!" in Windows-1251.
const std::string kGreeting1251 = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!";

// Reads bytes without translation. A file that is missing or can't be opened gives "", the same as
// an empty one, so a test that compares with "" can't tell these apart.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Puts the option before the command, where the usage line has it. `args` is a copy, so the
// caller's list stays as it was.
Args withCatalogues(const std::string& directory, Args args) {
    args.insert(args.begin(), {"--catalogues", directory});
    return args;
}

// What goes to standard error when the arguments themselves are wrong, which exits with 2;
// failures while running exit with 1 and don't carry the hint.
std::string usageError(const std::string& reason) {
    return "telvoro-cli: " + reason + "\nTry 'telvoro-cli --help' for more information.\n";
}

TEST(CliUsage, WrongArgumentsExitWithTwoAndSayWhy) {
    // None of these runs needs a catalogue on disk: the arguments are judged first, and the "a"
    // and "b" given as directories need not exist.
    const struct {
        // A word that starts with -- is not taken as an option's value, so "--phone --russian"
        // lacks one. Some literals are split, as in "89\xFF" "01", because the escape would
        // otherwise swallow the digits after it. \xC0\xAF is an overlong form of "/", which is not
        // valid UTF-8.
        Args args;
        // The sentence without the program's name and the hint, which usageError() adds. It also
        // labels the case in a failure.
        const char* reason;
    } cases[] = {
        {{}, "no command given"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"--verbose", "check"}, "unknown option '--verbose'"},
        {{"--catalogues"}, "option '--catalogues' needs a value"},
        {{"--catalogues", "a", "--catalogues", "b", "check"}, "option '--catalogues' given twice"},
        {{"check", "--russian"}, "unknown option '--russian'"},
        {{"show"}, "show needs 'operators' or 'gates'"},
        {{"show", "everything"}, "show takes 'operators' or 'gates', not 'everything'"},
        {{"show", "gates", "operators"}, "unexpected argument 'operators' after show"},
        {{"detect"}, "detect needs a NUMBER"},
        {{"detect", "8901", "8902"}, "unexpected argument '8902' after detect"},
        {{"compose", "--phone", "1", "--text", "a"}, "compose needs --gate NAME"},
        {{"send", "--gate", "G", "--text", "a"}, "send needs --phone NUMBER"},
        {{"compose", "--gate", "G", "--phone", "1"},
         "compose needs exactly one of --text TEXT and --text-file FILE"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--text-file", "f"},
         "send needs exactly one of --text TEXT and --text-file FILE"},
        {{"compose", "--gate", "G", "--gate", "H", "--phone", "1", "--text", "a"},
         "option '--gate' given twice"},
        {{"compose", "--flash", "--flash"}, "option '--flash' given twice"},
        {{"compose", "--gate"}, "option '--gate' needs a value"},
        {{"compose", "--gate", "G", "--phone", "--russian", "--text", "a"},
         "option '--phone' needs a value"},
        {{"send", "--gate", "--phone", "1", "--text", "a"}, "option '--gate' needs a value"},
        {{"compose", "--gate", "G", "--phone",
          "89\xFF"
          "01",
          "--text", "a"},
         "--phone is not UTF-8 text"},
        {{"compose", "--gate", "\xD0", "--phone", "1", "--text", "a"}, "--gate is not UTF-8 text"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "\xC0\xAF"}, "--text is not UTF-8 text"},
        {{"detect", "\xE2\x82"
                    "1"},
         "NUMBER is not UTF-8 text"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "0"},
         "--timeout takes whole seconds, at least 1, not '0'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "1.5"},
         "--timeout takes whole seconds, at least 1, not '1.5'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "99999999999"},
         "--timeout takes whole seconds, at least 1, not '99999999999'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "--flash"},
         "option '--timeout' needs a value"},
        {{"compose", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "5"},
         "unknown option '--timeout'"},
        {{"convert", "--from", "CP1251"}, "convert needs --to CP"},
        {{"convert", "--from", "CP1251", "--to", "KOI8R", "extra"},
         "unexpected argument 'extra' after convert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const CliResult result = runCli(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, usageError(c.reason));
        EXPECT_EQ(result.out, "");
    }
}

// Help wins over what would otherwise be an error: the directory "x" need not exist, and compose
// lacks its required options.
TEST(CliUsage, HelpGoesToStandardOutputWhereverAsked) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--catalogues", "x", "--help"},
                             Args{"compose", "--help"}, Args{"check", "-h"}}) {
        SCOPED_TRACE(args.front());
        const CliResult result = runCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("Usage: telvoro-cli [--catalogues DIR] COMMAND ...\n"))
            << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliCatalogues, MissingFilesFailWithTheLoadersMessages) {
    const TempDirectory empty;
    // The directory is given without and with its closing separator, and the message must show
    // exactly one separator either way.
    for (const std::string& given : {empty.path().string(), empty.withSeparator()}) {
        const CliResult result = runCli(withCatalogues(given, {"show", "operators"}));
        EXPECT_EQ(result.status, 1);
        // Both files are reported in one run, so the first missing one doesn't hide the second.
        EXPECT_EQ(result.err, "ERROR! File: " + empty.withSeparator() +
                                  "opsoses.ini not found\nERROR! File: " + empty.withSeparator() +
                                  "gates.ini not found\n");
        EXPECT_EQ(result.out, "");
    }

    // a directory of that name does not count as the file
    const TempDirectory half;
    // An empty file is enough to count as present, which leaves gates.ini as the one complaint.
    half.write("opsoses.ini", "");
    std::filesystem::create_directory(half.path() / "gates.ini");
    const CliResult result = runCli(withCatalogues(half.path().string(), {"check"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "ERROR! File: " + half.withSeparator() + "gates.ini not found\n");
}

// Sets an environment variable that the child processes inherit, for as long as it lives.
class ScopedVariable {
public:
    // Changes the environment of the whole test process, which the programs started meanwhile
    // inherit. The old value is copied into a std::string because the pointer from getenv may stop
    // being valid once setenv runs.
    ScopedVariable(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // A copy would restore the variable a second time, perhaps after something else had set it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    // A variable that was not set before is removed, not left empty, since programs can tell the
    // two apart. Objects in one scope are destroyed in reverse, so two for the same name would
    // restore correctly.
    ~ScopedVariable() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Holds the pointer, not a copy, so the name must outlive the object; the string literals
    // passed below do.
    const char* m_name;
    // Empty when the variable was not set at all; a variable set to "" is kept as an empty string.
    std::optional<std::string> m_old;
};

// The steps build on each other: first no place has the files, then the system's directory does,
// then the user's directory is added in front of it.
TEST(CliCatalogues, AreLookedForBesideTheExecutableThenInTheUsersAndTheSystemsConfiguration) {
    const TempDirectory configHome;
    const TempDirectory configDir;
    // Both variables point at empty directories, so catalogues that the person running the tests
    // has installed can't be found. They are declared after the directories and so are restored
    // before those go.
    const ScopedVariable home("XDG_CONFIG_HOME", configHome.path().string());
    const ScopedVariable dirs("XDG_CONFIG_DIRS", configDir.path().string());

    // nowhere: the messages name the files beside the executable, which is not installed
    const std::string directory = std::filesystem::path(TELVORO_CLI).parent_path().string() + "/";
    // No --catalogues, so the program has to search. This relies on the build directory holding no
    // catalogues beside the executable.
    const CliResult missing = runCli({"detect", "8901"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("ERROR! File: " + directory + "opsoses.ini not found\n"))
        << missing.err;

    // Copying a directory to a name that doesn't exist yet creates it, so the worked files land in
    // configDir/telvoro.
    std::filesystem::copy(kWorked, configDir.path() / "telvoro");
    const CliResult system = runCli({"detect", "8903"});
    EXPECT_EQ(system.out, "operator: OperatorB\ngate: GateTwo\n");
    EXPECT_EQ(system.status, 0);

    // the user's directory comes first, and holding one file it is where both are read
    std::filesystem::create_directory(configHome.path() / "telvoro");
    // The target exists by now, so the file is copied into it under its own name; without the
    // directory made above, the copy would itself become a file called telvoro.
    std::filesystem::copy(kWorked + "/opsoses.ini", configHome.path() / "telvoro");
    // The system's directory still holds both files, yet gates.ini is reported missing from the
    // user's: the search picks one directory and doesn't fill its gaps from the next.
    const CliResult user = runCli({"show", "gates"});
    EXPECT_EQ(user.status, 1);
    EXPECT_EQ(user.err,
              "ERROR! File: " + configHome.withSeparator() + "telvoro/gates.ini not found\n");

    // --catalogues reads its directory alone
    const TempDirectory empty;
    // The system's directory could still answer for 8903, so the failure shows that there is no
    // falling back from a directory that was named.
    const CliResult given = runCli({"--catalogues", empty.path().string(), "detect", "8903"});
    EXPECT_EQ(given.status, 1);
    EXPECT_TRUE(given.err.starts_with("ERROR! File: " + empty.withSeparator())) << given.err;
}

TEST(CliUsage, VersionNamesTheProgramAndItsVersion) {
    const CliResult result = runCli({"--version"});
    EXPECT_EQ(result.status, 0);
    // The macro is a string literal that the compiler joins to its neighbours, so the tests and
    // the program must be built with the same version.
    EXPECT_EQ(result.out, "telvoro-cli " TELVORO_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

// The expected names are UTF-8, as this source is, so a record name printed in the catalogue's own
// code page would fail here.
TEST(CliShow, PrintsEveryRecordAsLoadedInUtf8) {
    const CliResult operators = runCli(withCatalogues(kWorked, {"show", "operators"}));
    EXPECT_EQ(operators.status, 0);
    EXPECT_EQ(operators.out, "[OperatorA]\nprefixescount=2\nprefix_1=8901\nprefix_2=8902\n"
                             "supportedgatescount=2\ngate_1=GateOne\ngate_2=GateTwo\n\n"
                             "[OperatorB]\nprefixescount=1\nprefix_1=8903\n"
                             "supportedgatescount=1\ngate_1=GateTwo\n\n"
                             "[Связь]\nprefixescount=1\nprefix_1=8904\n"
                             "supportedgatescount=1\ngate_1=Шлюз\n\n");

    const CliResult gates = runCli(withCatalogues(kWorked, {"show", "gates"}));
    EXPECT_EQ(gates.status, 0);
    // Takes what differs between the three gates as parameters and writes the rest once. The order
    // of the lines is part of the expectation, as the texts are compared whole.
    const auto record = [](const std::string& name, const std::string& port,
                           const std::string& path, const std::string& fields) {
        return "[" + name + "]\nhost=gatehost\nport=" + port + "\nreferer=gatehost\npath=" + path +
               "\n" + fields +
               "replystring=\naditionalfields=\ndeletefirst=0\ncontenttype=application/"
               "octet-stream\n"
               "hostheader=0\ntls=0\ncafile=\ntimeout=30\n\n";
    };
    EXPECT_EQ(gates.out,
              record("GateOne", "80", "/sms/send",
                     "method=POST\nrussian=\nflash=\nnumberfield=to\ntextfield=body\n"
                     "submitname=SEND\nsubmitvalue=SEND\nencoding=KOI8R\n") +
                  record("GateTwo", "8080", "/cgi/sms",
                         "method=POST\nrussian=lang=ru\nflash=flash=1\nnumberfield=phone\n"
                         "textfield=text\nsubmitname=SEND\nsubmitvalue=SEND\nencoding=CP1251\n") +
                  record("Шлюз", "80", "/dos",
                         "method=POST\nrussian=\nflash=\nnumberfield=phone\ntextfield=\n"
                         "submitname=SEND\nsubmitvalue=SEND\nencoding=cp866\n"));
}

// A catalogue's control bytes reach the terminal as "\xNN", never as the bytes that would
// steer it.
TEST(CliShow, EscapesControlBytes) {
    const TempDirectory directory;
    directory.write("opsoses.ini", "");
    // ESC ] 0; up to BEL would set a terminal's title, and ESC [2J would clear its screen. The tab
    // and the DEL test a value instead of a name.
    directory.write("gates.ini", "[\x1B]0;pwned\x07\x1B[2J]\nhost=a\tb\x7F\n");
    const CliResult show = runCli(withCatalogues(directory.path(), {"show", "gates"}));
    EXPECT_EQ(show.status, 0);
    // The referer repeats the host because the record has none of its own, so the same bytes have
    // to be escaped there too.
    EXPECT_TRUE(show.out.starts_with("[\\x1B]0;pwned\\x07\\x1B[2J]\nhost=a\\x09b\\x7F\nport=80\n"
                                     "referer=a\\x09b\\x7F\n"))
        << show.out;

    const CliResult check = runCli(withCatalogues(directory.path(), {"check"}));
    EXPECT_EQ(check.status, 1);
    // The file's path comes first in the message, followed by the escaped section name. The gate
    // is reported because opsoses.ini is empty.
    EXPECT_TRUE(check.out.starts_with(directory.withSeparator() +
                                      "gates.ini: [\\x1B]0;pwned\\x07\\x1B[2J]: no operator "
                                      "lists this gate"))
        << check.out;
    for (const std::string& out : {show.out, check.out}) {
        for (const char c : out) {
            // Seen as unsigned, the bytes of UTF-8 letters lie at 0x80 and above and pass; as
            // negative chars they would fail the comparison.
            EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F'))
                << static_cast<int>(c);
        }
    }
}

// A prefix counts wherever it stands in the number: "0089031234" holds 8903 and gives OperatorB.
// "8901 8903" holds prefixes of two operators: the later one is named, while the gates of both are
// listed in order, GateTwo twice. "8 901 123" matches nothing, because spaces are not taken out
// first.
TEST(CliDetect, PrintsTheOperatorAndTheGateListInOrder) {
    const struct {
        const char* number;
        const char* out;
    } cases[] = {
        {"89011234567", "operator: OperatorA\ngate: GateOne\ngate: GateTwo\n"},
        {"0089031234", "operator: OperatorB\ngate: GateTwo\n"},
        {"8901 8903", "operator: OperatorB\ngate: GateOne\ngate: GateTwo\ngate: GateTwo\n"},
        {"8 901 123", "operator:\n"},
        {"", "operator:\n"},
        {"8904", "operator: Связь\ngate: Шлюз\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const CliResult result = runCli(withCatalogues(kWorked, {"detect", c.number}));
        // Finding no operator is an answer, not a failure: the number without a match and the
        // empty one exit with 0 too.
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

// The shared part of the compose tests: the worked catalogues, with each test adding its own
// options and, for --text-file -, an input.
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
    // 105 bytes of request line and headers with their blank line, 39 of body and the closing CR
    // LF make 146, the number that the send tests expect in "sent 146 bytes".
    EXPECT_EQ(two.out.size(), 146u);

    const CliResult one =
        compose({"--gate", "GateOne", "--phone", "+7 902 1234567", "--text", "Привет, мир!"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, kGateOneRequest);
    // 106 bytes up to the body, 59 of body and 2 for the closing CR LF.
    EXPECT_EQ(one.out.size(), 167u);
}

TEST_F(CliCompose, TakesTheTextFileAsWindows1251BytesAsTheyStand) {
    const TempDirectory directory;
    const auto file = directory.write("text.txt", kGreeting1251).string();
    // Ends with an option that still lacks its value; each of the two copies below adds its own, a
    // path or "-" for standard input.
    const Args options{"--gate", "GateOne", "--phone", "+7 902 1234567", "--text-file"};

    Args fromFile = options;
    fromFile.push_back(file);
    // The file holds Windows-1251 and GateOne sends KOI8-R, so \xCF in the file must arrive as
    // %F0. The result equals the one from the UTF-8 --text in the test above.
    EXPECT_EQ(compose(fromFile).out, kGateOneRequest);

    Args fromInput = options;
    fromInput.push_back("-");
    EXPECT_EQ(compose(fromInput, kGreeting1251).out, kGateOneRequest);
}

// A text file's bytes go out as they stand, or not at all.
TEST_F(CliCompose, RefusesATextWithAZeroByteOrOfMoreThanAMebibyte) {
    const TempDirectory directory;
    const Args options{"--gate", "GateOne", "--phone", "1", "--text-file"};
    // The zero-byte text is built with its length of 5, since a string made from the bare literal
    // would end after "ab". /dev/zero has no end, so the program has to stop reading at its limit;
    // it also starts with a zero byte, and the expected message shows that length is judged first.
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
    // 1 << 20 is 1,048,576 bytes, the largest text accepted; the case above is one byte longer.
    Args exactly = options;
    exactly.push_back(directory.write("max.txt", std::string(1 << 20, 'a')).string());
    EXPECT_EQ(compose(exactly).status, 0);
}

TEST_F(CliCompose, TextLineBreaksAndMissingCharacters) {
    const TempDirectory directory;
    // --text and --text-file treat a line break differently: "ab\ncd" becomes ab%0D%0Acd as an
    // argument but keeps its single %0A from a file. A CR LF already there is not doubled. A
    // character that Windows-1251 lacks goes out as "?", %3F.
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
        // Checks header and body in one piece, so the length has to count the encoded bytes:
        // "phone=1&text=ab%0D%0Acd" is 23. The last CR LF is left out of it.
        EXPECT_TRUE(result.out.ends_with("Content-length: " + std::to_string(body.size()) +
                                         "\r\n\r\n" + body + "\r\n"))
            << result.out;
    }
}

TEST_F(CliCompose, CyrillicGateNameAndBothOptions) {
    // The gate has an empty textfield, which still gives "&=" and the value. "Да" in CP866 is the
    // bytes 84 and A0.
    const CliResult dos = compose({"--gate", "Шлюз", "--phone", "8904", "--text", "Да"});
    EXPECT_EQ(dos.status, 0);
    EXPECT_TRUE(dos.out.starts_with("POST /dos HTTP/1.0\r\n")) << dos.out;
    EXPECT_TRUE(dos.out.ends_with("\r\n\r\nphone=8904&=%84%A0\r\n")) << dos.out; // CP866

    // The options are given as flash, then russian, but the body has lang=ru first: its order is
    // the program's, not that of the command line.
    const CliResult both =
        compose({"--gate", "GateTwo", "--phone", "1", "--text", "x", "--flash", "--russian"});
    EXPECT_TRUE(both.out.ends_with("\r\n\r\nphone=1&lang=ru&flash=1&text=x\r\n")) << both.out;
}

TEST(CliComposeGates, EachGateOfTheNameGetsItsRequestAndFailuresSayWhy) {
    const TempDirectory directory;
    directory.write("opsoses.ini", "");
    // The second [Twin] has no lines of its own, yet it must yield the same request as the first.
    directory.write("gates.ini", "[Twin]\nhost=h\ntextfield=t\n[Twin]\n"
                                 "[NoHost]\ntextfield=t\n"
                                 "[Utf16]\nhost=h\nencoding=UTF16\n");
    const auto compose = [&](const std::string& gate) {
        return runCli(withCatalogues(directory.path(),
                                     {"compose", "--gate", gate, "--phone", "1", "--text", "x"}));
    };

    const CliResult twin = compose("Twin");
    EXPECT_EQ(twin.status, 0);
    // Without a path the request line keeps both of its spaces, and without a referer the host h
    // takes its place. "phone=1&t=x" is 11 bytes.
    const std::string request = "POST  HTTP/1.0\r\nContent-type: application/octet-stream\r\n"
                                "Referer: h\r\nContent-length: 11\r\n\r\nphone=1&t=x\r\n";
    EXPECT_EQ(twin.out, request + request);

    // "twin" is not found although [Twin] exists, so a gate's name must match in case. An empty
    // name gets past the argument check and fails here as an unknown gate, with status 1.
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

    // The gate is good and would compose, so the text file is what fails; nothing may be left half
    // written in the output.
    const CliResult unreadable =
        runCli(withCatalogues(directory.path(), {"compose", "--gate", "Twin", "--phone", "1",
                                                 "--text-file", "/nonexistent/text"}));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "Can't read /nonexistent/text: No such file or directory\n");
}

// Waits, at most 10 s, until `gate` has ended `count` connections, and returns what each
// received.
std::vector<std::string> receivedBy(const LoopbackGate& gate, std::size_t count) {
    // The program can exit before the gate has noted the end of a connection, hence the wait of up
    // to 1000 times 10 ms. When the time runs out the function returns what there is, and the
    // caller's comparison fails instead of hanging.
    for (int i = 0; i < 1000 && gate.ended() < count; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> requests;
    for (const auto& connection : gate.connections()) {
        requests.push_back(connection.received);
    }
    return requests;
}

class CliSend : public ::testing::Test {
protected:
    // gates.ini with the worked GateTwo at 127.0.0.1:`port` twice (with the lines `more`),
    // [NoHost] without a host and [Unresolvable], whose name has an empty label: the resolver
    // refuses it without asking a name server, so the test never leaves the machine.
    std::string catalogues(std::uint16_t port, const std::string& more = "") const {
        m_directory.write("opsoses.ini", "");
        // `more` goes before the second [Local] and so belongs to the first. The second one has no
        // lines, and the tests expect it to send with the first one's values, so each send to
        // Local makes two requests.
        m_directory.write("gates.ini",
                          "[Local]\nhost=127.0.0.1\nport=" + std::to_string(port) +
                              "\npath=/cgi/sms\nreferer=gatehost\nrussian=lang=ru\n"
                              "textfield=text\nencoding=CP1251\n" +
                              more + "[Local]\n[NoHost]\n[Unresolvable]\nhost=gate..invalid\n");
        return m_directory.path();
    }
    // The number, text and --russian are those behind kGateTwoRequest. A test that changes them
    // has to change the 146 bytes it expects as well.
    static Args send(const std::string& gate) {
        return {"send",        "--gate", gate,       "--phone",
                "89021234567", "--text", "Hi there", "--russian"};
    }

private:
    TempDirectory m_directory;
};

TEST_F(CliSend, DeliversEachRequestWholeOverItsOwnConnectionAndPrintsTheAnswer) {
    LoopbackGate gate;
    const std::string directory = catalogues(gate.port());
    const CliResult result = runCli(withCatalogues(directory, send("Local")));
    EXPECT_EQ(result.status, 0);
    // The port is picked anew in each run, so the expected line is built from gate.port().
    const std::string line =
        "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": HTTP/1.0 200 OK\n";
    EXPECT_EQ(result.out, line + line); // two records of the name
    EXPECT_EQ(result.err, "");
    // Two entries, each one whole request, show that the requests did not share a connection.
    EXPECT_EQ(receivedBy(gate, 2), (std::vector<std::string>{kGateTwoRequest, kGateTwoRequest}));
}

TEST_F(CliSend, FailsWithTheSocketsMessage) {
    // Has to live until the last run that uses its port, or another program might take the port
    // and accept the connection.
    const RefusingPort refusing;
    const std::string directory = catalogues(refusing.port());

    const CliResult refused = runCli(withCatalogues(directory, send("Local")));
    EXPECT_EQ(refused.status, 1);
    // 111 is Linux's ECONNREFUSED. The message comes twice because the second record is still
    // tried after the first has failed.
    EXPECT_EQ(refused.err, "Asynchronous socket error 111\nAsynchronous socket error 111\n");
    EXPECT_EQ(refused.out, "");

    const CliResult noHost = runCli(withCatalogues(directory, send("NoHost")));
    EXPECT_EQ(noHost.status, 1);
    EXPECT_EQ(noHost.err, "No address specified\n");

    const CliResult unresolvable = runCli(withCatalogues(directory, send("Unresolvable")));
    EXPECT_EQ(unresolvable.status, 1);
    // Checks the two ends of the message and leaves open the resolver's own code and words between
    // them.
    EXPECT_TRUE(unresolvable.err.starts_with("Windows socket error: ")) << unresolvable.err;
    EXPECT_TRUE(unresolvable.err.ends_with("), on API 'ASync Lookup'\n")) << unresolvable.err;
}

TEST_F(CliSend, ARejectionFailsWithTheGatesStatusLine) {
    GateBehaviour forbidding;
    // A status line and no headers or body: the program has to judge by the status alone.
    forbidding.answer = "HTTP/1.1 403 Forbidden\r\n\r\n";
    LoopbackGate gate(forbidding);
    // catalogues() writes gates.ini anew with this gate's port; the second half of the test does
    // the same for another gate.
    const CliResult forbidden = runCli(withCatalogues(catalogues(gate.port()), send("Local")));
    EXPECT_EQ(forbidden.status, 1);
    EXPECT_EQ(forbidden.err, "Gate Local answered \"HTTP/1.1 403 Forbidden\"\n"
                             "Gate Local answered \"HTTP/1.1 403 Forbidden\"\n");
    EXPECT_EQ(forbidden.out, "");

    LoopbackGate ok;
    // This gate answers 200, but the catalogue demands "accepted" in the reply, so a good status
    // is not enough. The key stands in the first [Local] and holds for both records.
    const CliResult unconfirmed =
        runCli(withCatalogues(catalogues(ok.port(), "replystring=accepted\n"), send("Local")));
    EXPECT_EQ(unconfirmed.status, 1);
    EXPECT_EQ(unconfirmed.err, "Gate Local answered \"HTTP/1.0 200 OK\" without \"accepted\"\n"
                               "Gate Local answered \"HTTP/1.0 200 OK\" without \"accepted\"\n");
    EXPECT_EQ(unconfirmed.out, "");
}

TEST_F(CliSend, TimeoutReplacesEveryGatesOwn) {
    GateBehaviour silent;
    silent.answers = false;
    LoopbackGate gate(silent);
    // The catalogue's 30 s are long enough that a run which ignored --timeout would miss the limit
    // of 10 s below.
    const std::string directory = catalogues(gate.port(), "timeout=30\n");
    Args args = send("Local");
    args.insert(args.end(), {"--timeout", "1"});
    // A steady clock, so that setting the system's time during the run can't upset the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = runCli(withCatalogues(directory, args));
    // Two requests of 1 s each should take about 2 s; the wide margin is for slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result.status, 0);
    const std::string line =
        "sent 146 bytes to 127.0.0.1:" + std::to_string(gate.port()) + ": no answer\n";
    EXPECT_EQ(result.out, line + line);
}

// A form handler of a common web stack, PHP's, reading what Telvoro sends.
class CliFormHandler : public ::testing::Test {
protected:
    // m_root is declared before m_php, so its path is ready when the server's arguments are built.
    // It serves as document root and receives form.log.
    CliFormHandler()
        : m_php("php",
                {"-q", "-S", "127.0.0.1:0", "-t", QString::fromStdString(m_root.path().string()),
                 QStringLiteral(TELVORO_CLI_FIXTURES "/form-handler.php")}) {
        const std::string port = std::to_string(m_php.port());
        const std::string server = "host=127.0.0.1\nport=" + port +
                                   "\nnumberfield=phone\n"
                                   "textfield=text\n";
        // PHP fills its form fields when the body is labelled as a form. [Octet stream] leaves
        // this line out and keeps the default type.
        const std::string form = "contenttype=application/x-www-form-urlencoded\n";
        m_catalogues.write("opsoses.ini", "");
        // The path of [Query] already has a query string, so number and text have to be joined to
        // it with &, after username and password.
        m_catalogues.write(
            "gates.ini", "[KOI8 form]\n" + server + form + "path=/send.php\nencoding=KOI8R\n" +
                             "[UTF-8 form]\n" + server + form +
                             "path=/send.php\nencoding=UTF8\nhostheader=1\n" + "[Octet stream]\n" +
                             server + "path=/send.php\nencoding=KOI8R\n" + "[Query]\n" + server +
                             "method=GET\npath=/cgi-bin/sendsms?username=demo&password=x\n"
                             "encoding=utf-8\n");
    }

    // Sends "Привет" to 89021234567 through `gate` and returns what PHP found in the request.
    std::string sendThrough(const std::string& gate) {
        // The text is given as UTF-8 each time; what the log holds depends on the gate's encoding.
        const CliResult result =
            runCli(withCatalogues(m_catalogues.path(), {"send", "--gate", gate, "--phone",
                                                        "89021234567", "--text", "Привет"}));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(result.out.starts_with("sent ")) << result.out;
        EXPECT_TRUE(result.out.ends_with(": HTTP/1.0 200 OK\n")) << result.out;
        // The log is removed after reading, so the next call sees its own request alone.
        const std::string log = readFile((m_root.path() / "form.log").string());
        std::filesystem::remove(m_root.path() / "form.log");
        return log;
    }

private:
    // Declared in this order so that the server, built last, is also destroyed first, before its
    // directories are removed.
    TempDirectory m_root;
    TempDirectory m_catalogues;
    ServerProcess m_php;
};

TEST_F(CliFormHandler, ReadsNumberAndTextFromTheFormOrTheQuery) {
    // PHP decodes the percent signs but leaves the character set alone, so the log holds the raw
    // KOI8-R bytes.
    EXPECT_EQ(sendThrough("KOI8 form"),
              "POST phone=89021234567\nPOST text=\xF0\xD2\xC9\xD7\xC5\xD4\n--\n");
    EXPECT_EQ(sendThrough("UTF-8 form"), "POST phone=89021234567\nPOST text=Привет\n--\n");
    // labelled a stream of bytes, the body is no form to it
    EXPECT_EQ(sendThrough("Octet stream"), "--\n");
    // The parameters of the path come first and unchanged, then the number and the text as UTF-8.
    EXPECT_EQ(sendThrough("Query"), "GET username=demo\nGET password=x\nGET phone=89021234567\n"
                                    "GET text=Привет\n--\n");
}

TEST(CliSendTls, DeliversToAVerifiedGateAndRefusesAnUnverifiedOne) {
    const TempDirectory directory;
    // Writes its keys and certificates into the catalogue directory, which is why cafile can be
    // the bare name trusted.pem.
    const TestCertificates certificates(directory.path());
    certificates.authority("trusted");
    // The names include localhost, the host that both gates use; a certificate has to match the
    // name asked for as well as its authority.
    const std::string certificate =
        certificates.certificate("gate", "trusted", "IP:127.0.0.1,DNS:localhost");
    const ServerProcess tls("python3",
                            {supportFile("tls_gate.py"), QString::fromStdString(certificate),
                             QString::fromStdString(certificates.key("gate"))});
    const std::string port = std::to_string(tls.port());
    directory.write("opsoses.ini", "");
    // the authority as a catalogue names it, relative to its directory
    directory.write("gates.ini", "[Secure]\nhost=localhost\nport=" + port +
                                     "\ntls=1\ncafile=trusted.pem\ntextfield=text\n"
                                     "[Unverified]\nhost=localhost\nport=" +
                                     port + "\ntls=1\ntextfield=text\n");
    const auto run = [&](const char* command, const char* gate) {
        return runCli(withCatalogues(directory.path(),
                                     {command, "--gate", gate, "--phone", "1", "--text", "hi"}));
    };

    // compose gives the bytes that send should deliver. Their digest is compared with the one the
    // server computed over what it received, which proves the content without printing it.
    const std::string request = run("compose", "Secure").out;
    const std::string digest =
        QCryptographicHash::hash(QByteArray::fromStdString(request), QCryptographicHash::Sha1)
            .toHex()
            .toStdString();
    const CliResult secure = run("send", "Secure");
    EXPECT_EQ(secure.status, 0) << secure.err;
    // sni=localhost shows that the client named the host in its handshake. The size, too, is taken
    // from the composed request, so nothing here has to be counted by hand.
    EXPECT_EQ(secure.out, "sent " + std::to_string(request.size()) + " bytes to localhost:" + port +
                              ": HTTP/1.0 200 OK sni=localhost sha1=" + digest + "\n");

    // The same server and certificate, but no cafile: the test's own authority is unknown to the
    // client, so the connection ends before anything is reported as sent.
    const CliResult unverified = run("send", "Unverified");
    EXPECT_EQ(unverified.status, 1);
    EXPECT_EQ(unverified.err, "TLS error: certificate verify failed: unable to get local issuer "
                              "certificate (localhost:" +
                                  port + ")\n");
    EXPECT_EQ(unverified.out, "");
}

// The program loads the TLS module from beside itself alone: a copy elsewhere finds none,
// although the build tree's module is still where it was made, and names it nowhere.
TEST(CliSendTls, LoadsTheModuleBesideTheProgramAndNoOther) {
    const TempDirectory directory;
    // The copy goes alone into a fresh directory, without the module that the build put beside the
    // original.
    const auto copy = directory.path() / "telvoro-cli";
    std::filesystem::copy_file(TELVORO_CLI, copy);
    directory.write("opsoses.ini", "");
    // No server is needed: the expected error is the module's, not one about connecting to port 1.
    directory.write("gates.ini", "[Secure]\nhost=127.0.0.1\nport=1\ntls=1\n");
    CliProgram program;
    program.path = copy.string();
    const CliResult result =
        runCli(withCatalogues(directory.path(),
                              {"send", "--gate", "Secure", "--phone", "1", "--text", "x"}),
               {}, program);
    EXPECT_EQ(result.status, 1);
    // The path in the message starts with the copy's directory, which shows where the program
    // looked.
    EXPECT_TRUE(result.err.starts_with("TLS error: can't load the TLS module: " +
                                       directory.withSeparator()))
        << result.err;
    EXPECT_NE(result.err.find("cannot open shared object file"), std::string::npos) << result.err;
    // Searches the executable's bytes for the build's module path; a path compiled in would let
    // the copy find the module on this machine and fail elsewhere.
    EXPECT_EQ(readFile(copy.string()).find(TELVORO_TLS_MODULE), std::string::npos)
        << "the program holds the build's module path";
}

TEST(CliConvert, ReencodesStandardInput) {
    // in and out are std::string, as zero bytes would end a C string; the case for them gives its
    // length of 4. 70,000 bytes need more than one read of 65,536. In the last case that read ends
    // with the first byte of Ж, which must be kept and joined to the second, giving \xC6 and not
    // "?". The malformed pair \xE2\x82 yields a single "?".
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
        // The names are accepted in any case, and CP1251 and WIN1251 stand for the same page, as
        // do UTF8 and utf-8.
        const CliResult result = runCli({"convert", "--from", c.from, "--to", c.to}, c.in);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliConvert, SamePageTwiceOrAnUnknownNameFails) {
    // Three pairs name one page twice, also under two names or in another case. The other two hold
    // an unknown name: KOI8-R with a hyphen and UTF16.
    for (const auto& [from, to] :
         {std::pair{"CP1251", "WIN1251"}, std::pair{"koi8r", "KOI8R"},
          std::pair{"KOI8-R", "CP1251"}, std::pair{"UTF8", "utf-8"}, std::pair{"CP866", "UTF16"}}) {
        SCOPED_TRACE(from);
        // Empty input fails as well, so the names are judged even when there is nothing to
        // convert.
        for (const char* input : {"", "text"}) {
            const CliResult result = runCli({"convert", "--from", from, "--to", to}, input);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.err, "Found error in codepage settings\n");
            EXPECT_EQ(result.out, "");
        }
    }
}

TEST(CliCheck, ReportsOneLineForEachSilentFix) {
    // The closing slash is part of the string, so the replacement below takes it along and leaves
    // paths such as DIR/gates.ini.
    const std::string directory = kFixtures + "/check/";
    const CliResult result = runCli({"--catalogues", directory, "check"});
    EXPECT_EQ(result.status, 1);
    std::string out = result.out;
    // The fixtures' directory differs between machines, so each occurrence is replaced before the
    // comparison. The search goes on from the place just replaced, and the loop ends when find
    // returns npos.
    for (std::size_t at = 0; (at = out.find(directory, at)) != std::string::npos;) {
        out.replace(at, directory.size(), "DIR/");
    }
    EXPECT_EQ(out, readFile(directory + "expected.txt"));
    EXPECT_EQ(result.err, "");
}

// The counterpart of the test above: no line and status 0, so a script can rely on the exit status
// alone.
TEST(CliCheck, CleanCataloguesPassSilently) {
    const CliResult result = runCli({"--catalogues", kWorked, "check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

// Every section past the tables and past the section list is named, however many there are.
TEST(CliCheck, NamesEverySectionItLeavesOut) {
    const TempDirectory directory;
    const std::string dir = directory.withSeparator();
    directory.write("opsoses.ini", "");

    // 100,000 gates: the first 200 are loaded (and no operator lists them), the rest are not
    std::string gates;
    std::string notLoaded;
    for (int n = 1; n <= 100000; ++n) {
        gates += "[G" + std::to_string(n) + "]\nhost=h\npath=/p\n";
        // Gates 201 to 100,000 don't fit the table, which gives 99,800 expected lines in the order
        // of the file.
        if (n > 200) {
            notLoaded += dir + "gates.ini: [G" + std::to_string(n) +
                         "]: not loaded: the gateway table holds 200 records\n";
        }
    }
    directory.write("gates.ini", gates);
    const CliResult many = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(many.status, 1);
    // The loaded gates come first, each with a line because opsoses.ini is empty.
    EXPECT_TRUE(many.out.starts_with(dir + "gates.ini: [G1]: no operator lists this gate"));
    EXPECT_TRUE(many.out.ends_with(notLoaded));
    std::size_t lines = 0;
    for (const char c : many.out) {
        lines += c == '\n' ? 1 : 0;
    }
    // 200 lines for the loaded gates and 99,800 for the rest: one for each section, with none
    // dropped or reported twice.
    EXPECT_EQ(lines, 100000u);

    // 180 operators of 100-character names: the 16,384 bytes of the section list hold 162
    // names and a zero byte each, then 20 characters of the 163rd; 17 are never listed
    std::string operators;
    std::vector<std::string> names;
    for (int n = 1; n <= 180; ++n) {
        // Four digits and 96 letters make 100 characters, 101 bytes with the zero byte. 162 names
        // take 16,362 bytes of the 16,384, which leaves 22 for the next.
        names.push_back(std::to_string(1000 + n) + std::string(96, 'x'));
        operators += "[" + names.back() + "]\n";
    }
    directory.write("opsoses.ini", operators);
    // Emptied so that the gates above don't add lines after those about the operators, which must
    // come last.
    directory.write("gates.ini", "");
    const CliResult lost = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(lost.status, 1);
    const std::string file = dir + "opsoses.ini: [";
    // Index 162 is the 163rd name: "1163" and the first 16 of its letters. No section has that
    // short name, so the record is loaded with defaults alone.
    const std::string listed = names[162].substr(0, 20);
    EXPECT_NE(lost.out.find(file + names[162] +
                            "]: the 16384 bytes of the section list end within this name: listed "
                            "as [" +
                            listed + "]; its keys are read from [" + listed +
                            "], which the file lacks, so every key takes its default\n"),
              std::string::npos)
        << lost.out;
    std::string never;
    // Indexes 163 to 179, the 17 names that found no room at all.
    for (std::size_t n = 163; n < names.size(); ++n) {
        never += file + names[n] +
                 "]: not loaded: the 16384 bytes of the section list are full before this name\n";
    }
    EXPECT_TRUE(lost.out.ends_with(never)) << lost.out;
}

// A file that Notepad saved as "Unicode" reads as the profile functions read it.
TEST(CliCheck, ReadsUtf16LittleEndianAsItsWindows1251Twin) {
    // The UTF-16 text below needs its length because every second byte of its Latin letters is
    // zero: 2 bytes of mark, then 23 characters of 2 bytes each, 48 in all.
    const std::string gates1251 = "[\xD8\xEB\xFE\xE7]\nhost=h\npath=/\xEF\r\n"; // [Шлюз], /п
    // the same text as UTF-16LE: Ш=0428, л=043B, ю=044E, з=0437, п=043F
    const std::string utf16(
        "\xFF\xFE[\0\x28\x04\x3B\x04\x4E\x04\x37\x04]\0\n\0h\0o\0s\0t\0=\0h\0\n\0p\0a"
        "\0t\0h\0=\0/\0\x3F\x04\r\0\n\0",
        48);
    const TempDirectory twin;
    // Both directories name the gate in Windows-1251, so they differ in gates.ini alone and the
    // name read from UTF-16 must match across the two encodings.
    twin.write("opsoses.ini", "[Op]\nprefix_1=1\ngate_1=\xD8\xEB\xFE\xE7\n");
    twin.write("gates.ini", gates1251);
    const TempDirectory unicode;
    unicode.write("opsoses.ini", "[Op]\nprefix_1=1\ngate_1=\xD8\xEB\xFE\xE7\n");
    unicode.write("gates.ini", utf16);

    // Compares the two outputs with each other, so this check doesn't depend on how show lays out
    // a record.
    EXPECT_EQ(runCli(withCatalogues(unicode.path(), {"show", "gates"})).out,
              runCli(withCatalogues(twin.path(), {"show", "gates"})).out);
    const CliResult check = runCli(withCatalogues(unicode.path(), {"check"}));
    EXPECT_EQ(check.status, 1);
    // The note about the encoding is the whole output: the gate is found to be listed, and nothing
    // else is wrong. It is enough for status 1, while the twin below exits with 0.
    EXPECT_EQ(check.out, unicode.withSeparator() +
                             "gates.ini: starts with a UTF-16LE byte-order mark: read as "
                             "UTF-16LE (saved as \"Unicode\"), every character that "
                             "Windows-1251 lacks becoming \"?\"\n");
    EXPECT_EQ(runCli(withCatalogues(twin.path(), {"check"})).status, 0);
}

// Run as a user that cannot read the file: as root, which reads every file, the child
// becomes nobody.
TEST(CliCheck, AnUnreadableCatalogueFailsWithItsOwnMessage) {
    const TempDirectory directory;
    // Others get the right to pass through the directory, so that the child, when it runs as
    // nobody, reaches the file and is refused there and not on the way.
    std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_exec);
    directory.write("opsoses.ini", "");
    const auto gates = directory.write("gates.ini", "[G]\nhost=h\n");
    // Taken away after writing, since the test itself must first fill the file. Even its owner
    // can't open it now.
    std::filesystem::permissions(gates, std::filesystem::perms::none);
    CliProgram program;
    // Root ignores the mode bits, so the check would find the file readable. Other users need no
    // change.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        // Stops the test before the null pointer is used in the next lines.
        ASSERT_NE(nobody, nullptr) << "running as root, and there is no user nobody";
        program.user = nobody->pw_uid;
        program.group = nobody->pw_gid;
    }
    // Both commands go through the loader and must stop there; show needs one word more than
    // check, added below.
    for (const char* command : {"check", "show"}) {
        SCOPED_TRACE(command);
        Args args{"--catalogues", directory.withSeparator(), command};
        if (std::string_view(command) == "show") {
            args.push_back("gates");
        }
        const CliResult result = runCli(args, {}, program);
        EXPECT_EQ(result.status, 1);
        // The system's reason is given, so a file that is there but closed to the user is not
        // reported as "not found".
        EXPECT_EQ(result.err,
                  "ERROR! File: " + gates.string() + " cannot be read: Permission denied\n");
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace telvoro::testing
