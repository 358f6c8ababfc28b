// telvoro-cli check: what the loader made of the catalogues, and what cannot work.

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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

// Runs check on a fixture directory whose expected.txt lies beside the catalogues it describes.
// The messages name files by full path, so the directory is rewritten to DIR/ before the
// comparison, and the expected text holds wherever the sources are checked out.
TEST(CliCheck, ReportsOneLineForEachSilentFix) {
    const std::string directory = kFixtures + "/check/";
    const CliResult result = runCli({"--catalogues", directory, "check"});
    EXPECT_EQ(result.status, 1);
    std::string out = result.out;
    // The search resumes at the place just replaced, not after it. The loop still ends, because
    // DIR/ does not contain the much longer directory name. The slash at the end of directory is
    // replaced along with it, so the replacement has to bring its own.
    for (std::size_t at = 0; (at = out.find(directory, at)) != std::string::npos;) {
        out.replace(at, directory.size(), "DIR/");
    }
    // The whole text is compared, so the order of the lines counts as much as their wording.
    EXPECT_EQ(out, readFile(directory + "expected.txt"));
    EXPECT_EQ(result.err, "");
}

// The counterpart of the test above: catalogues without a finding give status 0 and not a byte on
// either stream, so a new check that speaks up about sound files fails here.
TEST(CliCheck, CleanCataloguesPassSilently) {
    const CliResult result = runCli({"--catalogues", kWorked, "check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
}

// The keys that reach the gates of today, each bad in its own way, and keys no table knows.
TEST(CliCheck, ReportsTheBadValuesOfTheKeysOfTodaysGates) {
    const TempDirectory directory;
    const std::string dir = directory.withSeparator();
    directory.write("opsoses.ini", "[Op]\nprefixescount=1\nprefix_1=8\nsupportedgatescount=3\n"
                                   "gate_1=Api\ngate_2=Xml\ngate_3=Get\ncolour=red\n"
                                   "; a comment=with an equals sign\n");
    directory.write("gates.ini",
                    "[Api]\nhost=h\npath=/send/{phone}\n"
                    "body={\"to\": \"{number}\", \"text\": \"{text}\", \"key\": \"{basic}\"}\n"
                    "bodyformat=json\nencoding=KOI8R\nheaderscount=3\n"
                    "header_1=Authorization Basic {basic}\nheader_2=X-Key: {secret}\n"
                    "header_4=X: y\nsecret=vault:main\nokstatus=200-2x\nreplyjson=status\n"
                    "messageid=id\nauthorization=Bearer x\n"
                    "[Xml]\nhost=h\npath=/x\nbodyformat=xml\nsecret=file:open.txt\n"
                    "okstatus=200-202, 204\nreplyjson=/messages/0/status=0\n"
                    "messageid=/messages/0/message-id\n"
                    "[Get]\nhost=h\npath=/g?u={user}\nmethod=GET\nbody=x\nbodyformat=yaml\n"
                    "replyjson=/a~2=1\n");
    std::filesystem::permissions(dir + "gates.ini", std::filesystem::perms::owner_read |
                                                        std::filesystem::perms::owner_write);
    directory.write("open.txt", "s3cret\n");
    std::filesystem::permissions(dir + "open.txt", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_write |
                                                       std::filesystem::perms::others_read);
    const std::string gates = dir + "gates.ini: ";
    const CliResult result = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(
        result.out,
        dir + "opsoses.ini: [Op] colour: not a key of opsoses.ini, never read\n" + gates +
            "[Api] path: holds {phone}, which is no placeholder here: it goes out as it stands\n" +
            gates + "note: [Api] sends its secret without TLS\n" + gates +
            "[Api] body: holds {basic}, which is no placeholder here: it goes out as it stands\n" +
            gates +
            "[Api] bodyformat: json with encoding=KOI8R, though JSON is UTF-8: every send "
            "through this gate fails with \"Gate Api: bodyformat=json needs encoding=UTF8\"\n" +
            gates + "[Api] header_3: missing, though headerscount is 3: entry 3 is empty\n" +
            gates + "[Api] header_4: never read: headerscount is 3\n" + gates +
            "[Api] header_1: is not Name: value without control bytes: every send through this "
            "gate fails with \"Gate Api: header_1 is not a header line\"\n" +
            gates +
            "[Api] header_3: is not Name: value without control bytes: every send through this "
            "gate fails with \"Gate Api: header_3 is not a header line\"\n" +
            gates + "[Api] header_1: uses {basic}, but user is empty\n" + gates +
            "[Api] secret: holds none of keyring, env:NAME, file:PATH; a secret itself never "
            "goes into the catalogue\n" +
            gates +
            "[Api] okstatus: \"200-2x\" is no list of HTTP statuses such as 200-202,204: every "
            "send through this gate fails with \"Gate Api: okstatus=200-2x is no list of HTTP "
            "statuses such as 200-202,204\"\n" +
            gates +
            "[Api] replyjson: \"status\" is not POINTER=VALUE: every send through this gate "
            "fails with \"Gate Api: replyjson=status is not POINTER=VALUE\"\n" +
            gates +
            "[Api] messageid: \"id\" is no JSON pointer: it must be empty or begin with /: every "
            "send through this gate fails with \"Gate Api: messageid=id is no JSON pointer: it "
            "must be empty or begin with /\"\n" +
            gates + "[Api] authorization: not a key of gates.ini, never read\n" + gates +
            "[Xml] bodyformat: \"xml\" without a body: the form goes out, and nothing is "
            "escaped as xml\n" +
            gates + "[Xml] secret: " + dir + "open.txt may be read by others: chmod 600 " + dir +
            "open.txt\n" + gates + "[Get] path: uses {user}, but user is empty\n" + gates +
            "[Get] body: set with method=GET: every send through this gate fails with \"Gate "
            "Get: body with method=GET: a GET sends no body\"\n" +
            gates +
            "[Get] bodyformat: \"yaml\" is none of form, json, xml: every send through this "
            "gate fails with \"Gate Get: bodyformat=yaml is none of form, json, xml\"\n" +
            gates +
            "[Get] replyjson: the pointer \"/a~2\" holds a ~ followed by neither 0 nor 1: every "
            "send through this gate fails with \"Gate Get: replyjson=/a~2=1: its pointer holds a "
            "~ followed by neither 0 nor 1\"\n");
}

// A password in the clear is worth a line only where others may read it.
TEST(CliCheck, WarnsOfAPasswordInTheClearInAFileThatOthersMayRead) {
    const TempDirectory directory;
    const std::string dir = directory.withSeparator();
    directory.write("opsoses.ini", "[Op]\nprefixescount=1\nprefix_1=8\nsupportedgatescount=5\n"
                                   "gate_1=Query\ngate_2=Templated\ngate_3=Header\n"
                                   "gate_4=Fine header\ngate_5=Body\n");
    directory.write(
        "gates.ini",
        "[Query]\nhost=h\npath=/s?username=demo&PassWord=demo\n"
        // placeholders alone, or nothing, hold no password
        "[Templated]\nhost=h\npath=/s?user={user}&password={secret}&api_key=&token={secret}{user}"
        "\nuser=u\nsecret=env:X\n"
        "[Header]\nhost=h\npath=/p\nheaderscount=2\nheader_1=Authorization: Bearer abc123\n"
        "header_2=X-Token: x\n"
        "[Fine header]\nhost=h\npath=/p\nheaderscount=1\nheader_1=authorization: Bearer "
        "{secret}\nsecret=env:X\n"
        "[Body]\nhost=h\npath=/p\nbody={\"apikey\": \"k\", \"note\": \"Token=zz\"}\n");
    namespace fs = std::filesystem;
    fs::permissions(dir + "gates.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::string line = dir + "gates.ini: gates.ini may be read by others, and [";
    const std::string advice = " holds a password: move it into secret=, or chmod 600\n";
    // the gates that keep their secret in its place send it to a host "h" without TLS
    const std::string note = dir + "gates.ini: note: [";
    const std::string clear = "] sends its secret without TLS\n";
    const CliResult readable = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(readable.status, 1);
    EXPECT_EQ(readable.out, line + "Query] path" + advice + note + "Templated" + clear + line +
                                "Header] header_1" + advice + note + "Fine header" + clear + line +
                                "Body] body" + advice);

    fs::permissions(dir + "gates.ini", fs::perms::owner_read | fs::perms::owner_write);
    const CliResult own = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(own.status, 0);
    EXPECT_EQ(own.out, note + "Templated" + clear + note + "Fine header" + clear);
}

// A secret that crosses a network in the clear is worth a note; on loopback it never leaves
// the machine, and a note alone passes.
TEST(CliCheck, NotesAGateThatSendsItsSecretWithoutTls) {
    const struct {
        const char* name;
        std::string keys;
        bool noted;
    } cases[] = {
        {"Remote", "host=sms.example\npath=/s?psw={secret}\n", true},
        {"Address", "host=10.0.0.7\npath=/s\nheaderscount=1\nheader_1=X-Key: {secret}\n", true},
        {"Basic",
         "host=gate.example\npath=/s\nuser=u\nheaderscount=1\nheader_1=Authorization: Basic "
         "{basic}\n",
         true},
        {"Almost loopback", "host=128.0.0.1\npath=/s\nbody=key={secret}\n", true},
        {"Loopback name", "host=127.0.0.1.example\npath=/s?psw={secret}\n", true},
        {"Loopback", "host=127.0.0.1\npath=/s?psw={secret}\n", false},
        {"Loopback range", "host=127.12.0.9\npath=/s?psw={secret}\n", false},
        {"Localhost", "host=LocalHost\npath=/s?psw={secret}\n", false},
        {"IPv6 loopback", "host=::1\npath=/s?psw={secret}\n", false},
        {"Bracketed", "host=[::1]\npath=/s?psw={secret}\n", false},
        {"Over TLS", "host=sms.example\ntls=1\npath=/s?psw={secret}\n", false},
        {"No secret in use", "host=sms.example\npath=/s\n", false},
    };
    const TempDirectory directory;
    std::string operators =
        "[Op]\nprefix_1=8\nsupportedgatescount=" + std::to_string(std::size(cases)) + "\n";
    std::string gates;
    std::string expected;
    int n = 0;
    for (const auto& c : cases) {
        operators += "gate_" + std::to_string(++n) + "=" + c.name + "\n";
        gates += std::string("[") + c.name + "]\nsecret=env:KEY\n" + c.keys;
        if (c.noted) {
            expected += directory.withSeparator() + "gates.ini: note: [" + c.name +
                        "] sends its secret without TLS\n";
        }
    }
    directory.write("opsoses.ini", operators);
    directory.write("gates.ini", gates);
    const CliResult result = runCli(withCatalogues(directory.path(), {"check"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, expected);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(runCli(withCatalogues(directory.path(), {"check", "--strict"})).status, 1);
}

// Every section past the tables and past the section list is named, however many there are.
TEST(CliCheck, NamesEverySectionItLeavesOut) {
    const TempDirectory directory;
    const std::string dir = directory.withSeparator();
    // With no operators at all, the gates that do load are listed by nobody, and so they are
    // reported as well.
    directory.write("opsoses.ini", "");

    // 100,000 gates: the first 200 are loaded (and no operator lists them), the rest are not
    std::string gates;
    // The expected end of the output: one line for each gate from G201 to G100000, in file order.
    std::string notLoaded;
    for (int n = 1; n <= 100000; ++n) {
        gates += "[G" + std::to_string(n) + "]\nhost=h\npath=/p\n";
        if (n > 200) {
            notLoaded += dir + "gates.ini: [G" + std::to_string(n) +
                         "]: not loaded: the gate table holds 200 records\n";
        }
    }
    directory.write("gates.ini", gates);
    const CliResult many = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(many.status, 1);
    EXPECT_TRUE(many.out.starts_with(dir + "gates.ini: [G1]: no operator lists this gate"));
    EXPECT_TRUE(many.out.ends_with(notLoaded));
    // The checks on the first line and the tail leave the middle open, and the count closes it:
    // 100,000 lines less the 99,800 of the tail leave exactly 200 for the loaded gates. A line
    // lost or printed twice shows up here.
    std::size_t lines = 0;
    for (const char c : many.out) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, 100000u);

    // 180 operators of 100-character names: the 16,384 bytes of the section list hold 162
    // names and a zero byte each, then 20 characters of the 163rd; 17 are never listed
    std::string operators;
    std::vector<std::string> names;
    for (int n = 1; n <= 180; ++n) {
        // Counting from 1001 to 1180 keeps the number at four digits, so with 96 x every name has
        // exactly 100 characters, which the arithmetic above relies on. The names differ within
        // their first four characters, so a name cut short still cannot be mistaken for another.
        names.push_back(std::to_string(1000 + n) + std::string(96, 'x'));
        operators += "[" + names.back() + "]\n";
    }
    directory.write("opsoses.ini", operators);
    // An empty gate catalogue keeps gates out of this half of the test.
    directory.write("gates.ini", "");
    const CliResult lost = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(lost.status, 1);
    const std::string file = dir + "opsoses.ini: [";
    // Index 162 is the 163rd name, 1163 followed by x. The 162 names before it take 162 × 101 =
    // 16,362 bytes, which leaves 22. The expected text gives 20 of them to this name, 1163 and 16
    // x, and two remain for the zero bytes that close the list.
    const std::string listed = names[162].substr(0, 20);
    // A search rather than an exact comparison: the test does not fix what check says about the
    // 162 operators that were listed whole.
    EXPECT_NE(lost.out.find(file + names[162] +
                            "]: the 16384 bytes of the section list end within this name: listed "
                            "as [" +
                            listed + "]; its keys are read from [" + listed +
                            "], which the file lacks, so every key takes its default\n"),
              std::string::npos)
        << lost.out;
    // Indexes 163 to 179 are the 17 names that found no room. They must close the output, in file
    // order.
    std::string never;
    for (std::size_t n = 163; n < names.size(); ++n) {
        never += file + names[n] +
                 "]: not loaded: the 16384 bytes of the section list are full before this name\n";
    }
    EXPECT_TRUE(lost.out.ends_with(never)) << lost.out;
}

// A file that Notepad saved as "Unicode" reads as the profile functions read it.
TEST(CliCheck, ReadsUtf16LittleEndianAsItsWindows1251Twin) {
    // The bytes are Windows-1251. Only the last line ends in a carriage return and a line feed,
    // the others in a line feed alone, and the UTF-16 text below mixes its line ends in the same
    // way.
    const std::string gates1251 = "[\xD8\xEB\xFE\xE7]\nhost=h\npath=/\xEF\r\n"; // [Шлюз], /п
    // the same text as UTF-16LE: Ш=0428, л=043B, ю=044E, з=0437, п=043F
    const std::string utf16(
        "\xFF\xFE[\0\x28\x04\x3B\x04\x4E\x04\x37\x04]\0\n\0h\0o\0s\0t\0=\0h\0\n\0p\0a"
        "\0t\0h\0=\0/\0\x3F\x04\r\0\n\0",
        48);
    const TempDirectory twin;
    twin.write("opsoses.ini", "[Op]\nprefix_1=1\ngate_1=\xD8\xEB\xFE\xE7\n");
    twin.write("gates.ini", gates1251);
    const TempDirectory unicode;
    // The operators stay in Windows-1251 while the gates are UTF-16. gate_1 therefore finds its
    // gate only if the section name is converted to the same four bytes; otherwise check would
    // have more to say than the note expected below.
    unicode.write("opsoses.ini", "[Op]\nprefix_1=1\ngate_1=\xD8\xEB\xFE\xE7\n");
    unicode.write("gates.ini", utf16);

    // The two outputs are compared with each other, so the test does not depend on how show lays
    // out a gate.
    EXPECT_EQ(runCli(withCatalogues(unicode.path(), {"show", "gates"})).out,
              runCli(withCatalogues(twin.path(), {"show", "gates"})).out);
    const CliResult check = runCli(withCatalogues(unicode.path(), {"check"}));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, unicode.withSeparator() +
                             "gates.ini: note: starts with a UTF-16LE byte-order mark: read as "
                             "UTF-16LE (saved as \"Unicode\"), every character that "
                             "Windows-1251 lacks becoming \"?\"\n");
    // The twin draws no note, so the one above comes from the encoding and not from the content.
    EXPECT_EQ(runCli(withCatalogues(twin.path(), {"check"})).out, "");
}

// How a file was read is a note, which alone passes unless --strict counts it; anything else
// is a problem either way.
TEST(CliCheck, NotesAlonePassUnlessStrict) {
    // Leaves out the counts on purpose: prefixescount then reads as 1, enough for prefix_1. The
    // last case adds prefix_2, which falls outside that default and so becomes a problem.
    const std::string clean = "[Op]\nprefix_1=1\ngate_1=G\n";
    const std::string gates = "[G]\nhost=h\npath=/p\n";
    // One row for each case. operatorsFile is the name the catalogue is written under, which lets
    // a row vary its letter case, and status and strictStatus are the exit codes without and with
    // --strict. They differ only in the rows that hold notes alone.
    const struct {
        const char* name;
        const char* operatorsFile;
        std::string operators;
        std::vector<std::string> lines; // each after the directory
        int status;
        int strictStatus;
    } cases[] = {
        {"clean", "opsoses.ini", clean, {}, 0, 0},
        {"a byte-order mark",
         "opsoses.ini",
         "\xEF\xBB\xBF" + clean,
         {"opsoses.ini: note: starts with a UTF-8 byte-order mark: read as UTF-8, every "
          "character that Windows-1251 lacks becoming \"?\""},
         0,
         1},
        {"a name in other letter case",
         "OPSOSES.INI",
         clean,
         {"OPSOSES.INI: note: read as opsoses.ini, since no file bears that name in that letter "
          "case"},
         0,
         1},
        {"a note and a problem",
         "Opsoses.ini",
         clean + "prefix_2=2\n",
         {"Opsoses.ini: note: read as opsoses.ini, since no file bears that name in that letter "
          "case",
          "Opsoses.ini: [Op] prefix_2: never read: prefixescount, which the section lacks, reads "
          "as 1"},
         1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that no opsoses.ini from an earlier row stands beside
        // one spelled differently.
        const TempDirectory directory;
        directory.write(c.operatorsFile, c.operators);
        directory.write("gates.ini", gates);
        std::string expected;
        for (const std::string& line : c.lines) {
            expected += directory.withSeparator() + line + "\n";
        }
        const CliResult result = runCli(withCatalogues(directory.path(), {"check"}));
        EXPECT_EQ(result.out, expected);
        EXPECT_EQ(result.status, c.status);
        const CliResult strict = runCli(withCatalogues(directory.path(), {"check", "--strict"}));
        // --strict changes the exit status and nothing in the text, so the same expected lines
        // serve both runs.
        EXPECT_EQ(strict.out, expected);
        EXPECT_EQ(strict.status, c.strictStatus);
        EXPECT_EQ(result.err + strict.err, "");
    }
}

// The shipped example catalogues hold notes only.
TEST(CliCheck, TheShippedExamplesPass) {
    // The directory is passed without a slash at its end, and the expected message has one between
    // it and the file name. The run is made without --strict, under which this note would count.
    const CliResult result = runCli({"--catalogues", TELVORO_EXAMPLES, "check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(TELVORO_EXAMPLES) +
                              "/opsoses.ini: note: starts with a UTF-8 byte-order mark: read as "
                              "UTF-8, every character that Windows-1251 lacks becoming \"?\"\n");
    EXPECT_EQ(result.err, "");
}

// What the send would refuse of a method, a port and a file of authorities, found without
// ever blocking: a FIFO that nobody writes to is neither waited for nor read.
TEST(CliCheck, ReportsAMethodInSmallLettersPortZeroAndAnUnusableCafile) {
    const TempDirectory directory;
    const std::string dir = directory.withSeparator();
    // Opening a FIFO for reading normally waits for a writer, and this one never gets any. The
    // test stops here if it cannot be made, since the point about blocking would be lost.
    ASSERT_EQ(::mkfifo((dir + "ca.fifo").c_str(), 0600), 0);
    const auto large = directory.write("large.pem", "");
    // 2 << 20 is 2,097,152 bytes, twice the limit of 1 MiB and the number the message must show.
    // Resizing gives the file its length without writing any content.
    std::filesystem::resize_file(large, 2 << 20);
    directory.write("text.pem", "no certificate here\n");
    const TestCertificates certificates(directory.path());
    certificates.authority("good");
    std::string gates;
    // The count has to match the number of rows in sections below: a gate that no operator lists
    // would add a line of its own.
    std::string operators = "[Op]\nprefix_1=1\nsupportedgatescount=7\n";
    // Each gate has one thing to find, except Good, which must draw no line. Fifo, Device and
    // Large do not set tls and are reported all the same.
    const char* sections[][2] = {
        {"Small", "method=get\n"},
        {"Zero", "port=0\n"},
        {"Fifo", "cafile=ca.fifo\n"},
        {"Device", "cafile=/dev/null\n"},
        {"Large", "cafile=large.pem\n"},
        {"Text", "tls=1\ncafile=text.pem\n"},
        {"Good", "tls=1\ncafile=good.pem\n"},
    };
    int n = 0;
    for (const auto& [name, keys] : sections) {
        gates += std::string("[") + name + "]\nhost=gatehost\npath=/send\n" + keys;
        operators += "gate_" + std::to_string(++n) + "=" + name + "\n";
    }
    directory.write("opsoses.ini", operators);
    directory.write("gates.ini", gates);

    // A steady clock, so that setting the system time during the run cannot upset the measurement.
    // The five seconds cover the whole run of the child, its start included.
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = runCli(withCatalogues(dir, {"check"}));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(result.status, 1);
    const std::string file = dir + "gates.ini: ";
    // Builds the line for a cafile that is not a usable regular file. The path occurs twice, once
    // in the finding and once in the quoted failure of the send. Relative names are expected with
    // the catalogue directory in front, /dev/null as it was given.
    const auto refused = [&](const char* gate, const std::string& path, const char* found) {
        return file + "[" + gate + "] cafile: \"" + path + "\" is " + found +
               ": a TLS send through this gate fails with \"cafile " + path +
               " is not a regular file of at most 1 MiB\"\n";
    };
    EXPECT_EQ(result.out,
              file +
                  "[Small] method: \"get\" is not in capitals: servers take a method as "
                  "written, and refuse it in small letters\n" +
                  file +
                  "[Zero] port: reads as 0, a port that no server listens on: every "
                  "send through this gate fails\n" +
                  refused("Fifo", dir + "ca.fifo", "a FIFO") +
                  refused("Device", "/dev/null", "a character device") +
                  refused("Large", dir + "large.pem", "a file of 2097152 bytes") + file +
                  "[Text] cafile: \"" + dir +
                  "text.pem\" holds no certificate: no certificate or crl found\n");
    EXPECT_EQ(result.err, "");
}

// Run as a user that cannot read the file: as root, which reads every file, the child
// becomes nobody. Nobody may not reach the build's program, wherever the checkout is (a
// clone in a directory of root's alone), so a copy runs from the test's own directory.
TEST(CliCheck, AnUnreadableCatalogueFailsWithItsOwnMessage) {
    const TempDirectory directory;
    std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_exec);
    directory.write("opsoses.ini", "");
    const auto gates = directory.write("gates.ini", "[G]\nhost=h\n");
    std::filesystem::permissions(gates, std::filesystem::perms::none);
    const auto programs = directory.path() / "bin";
    std::filesystem::create_directory(programs);
    std::filesystem::permissions(programs, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    CliProgram program;
    program.path = programs / "telvoro-cli";
    std::filesystem::copy_file(TELVORO_CLI, program.path);
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "running as root, and there is no user nobody";
        program.user = nobody->pw_uid;
        program.group = nobody->pw_gid;
    }
    for (const char* command : {"check", "show"}) {
        SCOPED_TRACE(command);
        Args args{"--catalogues", directory.withSeparator(), command};
        if (std::string_view(command) == "show") {
            args.push_back("gates");
        }
        const CliResult result = runCli(args, {}, program);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "ERROR! File: " + gates.string() + " cannot be read: Permission denied\n");
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace telvoro::testing
