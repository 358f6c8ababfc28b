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
#include <thread>
#include <unistd.h>
#include <vector>

namespace telvoro::testing {
namespace {

TEST(CliCheck, ReportsOneLineForEachSilentFix) {
    const std::string directory = kFixtures + "/check/";
    const CliResult result = runCli({"--catalogues", directory, "check"});
    EXPECT_EQ(result.status, 1);
    std::string out = result.out;
    for (std::size_t at = 0; (at = out.find(directory, at)) != std::string::npos;) {
        out.replace(at, directory.size(), "DIR/");
    }
    EXPECT_EQ(out, readFile(directory + "expected.txt"));
    EXPECT_EQ(result.err, "");
}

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
        names.push_back(std::to_string(1000 + n) + std::string(96, 'x'));
        operators += "[" + names.back() + "]\n";
    }
    directory.write("opsoses.ini", operators);
    directory.write("gates.ini", "");
    const CliResult lost = runCli({"--catalogues", dir, "check"});
    EXPECT_EQ(lost.status, 1);
    const std::string file = dir + "opsoses.ini: [";
    const std::string listed = names[162].substr(0, 20);
    EXPECT_NE(lost.out.find(file + names[162] +
                            "]: the 16384 bytes of the section list end within this name: listed "
                            "as [" +
                            listed + "]; its keys are read from [" + listed +
                            "], which the file lacks, so every key takes its default\n"),
              std::string::npos)
        << lost.out;
    std::string never;
    for (std::size_t n = 163; n < names.size(); ++n) {
        never += file + names[n] +
                 "]: not loaded: the 16384 bytes of the section list are full before this name\n";
    }
    EXPECT_TRUE(lost.out.ends_with(never)) << lost.out;
}

// A file that Notepad saved as "Unicode" reads as the profile functions read it.
TEST(CliCheck, ReadsUtf16LittleEndianAsItsWindows1251Twin) {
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
    unicode.write("opsoses.ini", "[Op]\nprefix_1=1\ngate_1=\xD8\xEB\xFE\xE7\n");
    unicode.write("gates.ini", utf16);

    EXPECT_EQ(runCli(withCatalogues(unicode.path(), {"show", "gates"})).out,
              runCli(withCatalogues(twin.path(), {"show", "gates"})).out);
    const CliResult check = runCli(withCatalogues(unicode.path(), {"check"}));
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out, unicode.withSeparator() +
                             "gates.ini: note: starts with a UTF-16LE byte-order mark: read as "
                             "UTF-16LE (saved as \"Unicode\"), every character that "
                             "Windows-1251 lacks becoming \"?\"\n");
    EXPECT_EQ(runCli(withCatalogues(twin.path(), {"check"})).out, "");
}

// How a file was read is a note, which alone passes unless --strict counts it; anything else
// is a problem either way.
TEST(CliCheck, NotesAlonePassUnlessStrict) {
    const std::string clean = "[Op]\nprefix_1=1\ngate_1=G\n";
    const std::string gates = "[G]\nhost=h\npath=/p\n";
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
        EXPECT_EQ(strict.out, expected);
        EXPECT_EQ(strict.status, c.strictStatus);
        EXPECT_EQ(result.err + strict.err, "");
    }
}

// The README's example: the shipped catalogues hold notes only.
TEST(CliCheck, TheShippedExamplesPass) {
    const CliResult result = runCli({"--catalogues", TELVORO_EXAMPLES, "check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(TELVORO_EXAMPLES) +
                              "/opsoses.ini: note: starts with a UTF-8 byte-order mark: read as "
                              "UTF-8, every character that Windows-1251 lacks becoming \"?\"\n");
    EXPECT_EQ(result.err, "");
}

// Run as a user that cannot read the file: as root, which reads every file, the child
// becomes nobody.
TEST(CliCheck, AnUnreadableCatalogueFailsWithItsOwnMessage) {
    const TempDirectory directory;
    std::filesystem::permissions(directory.path(), std::filesystem::perms::owner_all |
                                                       std::filesystem::perms::group_exec |
                                                       std::filesystem::perms::others_exec);
    directory.write("opsoses.ini", "");
    const auto gates = directory.write("gates.ini", "[G]\nhost=h\n");
    std::filesystem::permissions(gates, std::filesystem::perms::none);
    CliProgram program;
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
