// telvoro-cli's arguments: usage errors, --help and --version.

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

TEST(CliUsage, WrongArgumentsExitWithTwoAndSayWhy) {
    const struct {
        Args args;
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
        {{"send", "--gate", "G", "--text", "a"}, "send needs --phone NUMBER or --phones FILE"},
        {{"send", "--gate", "G", "--phones", "-", "--text-file", "-"},
         "send can't read both --phones and --text-file from standard input"},
        {{"send", "--gate", "G", "--phones", "a", "--phones", "b", "--text", "a"},
         "option '--phones' given twice"},
        {{"send", "--gate", "G", "--phone", "1", "--phone", "\xC0", "--text", "a"},
         "--phone is not UTF-8 text"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--parallel", "0"},
         "--parallel takes a whole number from 1 to 64, not '0'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--parallel", "65"},
         "--parallel takes a whole number from 1 to 64, not '65'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--rate", "0"},
         "--rate takes messages a second, a number above 0, not '0'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--rate", "-1"},
         "--rate takes messages a second, a number above 0, not '-1'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--rate", "1e3"},
         "--rate takes messages a second, a number above 0, not '1e3'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--rate", "fast"},
         "--rate takes messages a second, a number above 0, not 'fast'"},
        {{"compose", "--gate", "G", "--phone", "1", "--phone", "2", "--text", "a"},
         "option '--phone' given twice"},
        {{"compose", "--gate", "G", "--phone", "1", "--text", "a", "--failover"},
         "unknown option '--failover'"},
        {{"detect", "--region", "XX", "8901"},
         "--region takes the two letters of a region, such as RU, not 'XX'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--region", "RUS"},
         "--region takes the two letters of a region, such as RU, not 'RUS'"},
        {{"count", "--text", "a", "--region", "RU"}, "unknown option '--region'"},
        {{"count", "--text", "a", "--check-numbers"}, "unknown option '--check-numbers'"},
        {{"detect", "--latin", "8901"}, "unknown option '--latin'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--wait", "0"},
         "--wait takes whole seconds, at least 1, not '0'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--listen", "::1:8126"},
         "--listen takes ADDR:PORT, an IPv6 address in brackets, not '::1:8126'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--listen", "0.0.0.0:8126"},
         "--listen 0.0.0.0:8126 needs --advertise HOST:PORT, the address that the gateways call"},
        {{"reports", "--advertise", "gate.example"},
         "--advertise takes ADDR:PORT, an IPv6 address in brackets, not 'gate.example'"},
        {{"reports", "now"}, "unexpected argument 'now' after reports"},
        {{"history", "--last", "0"}, "--last takes a whole number of at least 1, not '0'"},
        {{"history", "--number", "\xFF"}, "--number is not UTF-8 text"},
        {{"history", "all"}, "unexpected argument 'all' after history"},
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
        {{"check", "--strict", "--strict"}, "option '--strict' given twice"},
        {{"check", "--strict", "all"}, "unexpected argument 'all' after check"},
        {{"count"}, "count needs exactly one of --text TEXT and --text-file FILE"},
        {{"count", "--text", "a", "--phone", "1"}, "unknown option '--phone'"},
        {{"count", "--gate", "--text", "a"}, "option '--gate' needs a value"},
        {{"count", "--text", "a", "extra"}, "unexpected argument 'extra' after count"},
        {{"count", "--gate", "\xD0", "--text", "a"}, "--gate is not UTF-8 text"},
        {{"count", "--text", "\xC0\xAF"}, "--text is not UTF-8 text"},
        {{"count", "--text-file", "f", "--text-encoding", "KOI8R"},
         "--text-encoding takes UTF8 or CP1251, not 'KOI8R'"},
        {{"compose", "--gate", "G", "--phone", "1", "--text-file", "f", "--text-encoding", ""},
         "--text-encoding takes UTF8 or CP1251, not ''"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--text-encoding", "UTF8"},
         "--text-encoding goes with --text-file; --text is UTF-8"},
        {{"count", "--text-file", "f", "--text-encoding", "UTF8", "--text-encoding", "UTF8"},
         "option '--text-encoding' given twice"},
        {{"count", "--text-file", "f", "--text-encoding", "--gate", "G"},
         "option '--text-encoding' needs a value"},
        {{"gate"}, "gate takes 'from-curl NAME'"},
        {{"gate", "to-curl", "G", "-"}, "gate takes 'from-curl NAME'"},
        {{"gate", "from-curl", "G"},
         "gate from-curl needs NAME, then -- and the curl command, or -"},
        {{"gate", "from-curl", "--", "curl", "x"},
         "gate from-curl needs NAME, then -- and the curl command, or -"},
        {{"gate", "from-curl", "G", "--"},
         "gate from-curl needs NAME, then -- and the curl command, or -"},
        {{"gate", "from-curl", "G", "-", "curl"},
         "unexpected argument 'curl' after gate from-curl"},
        {{"gate", "from-curl", "G", "curl", "x"},
         "gate from-curl needs NAME, then -- and the curl command, or -"},
        {{"gate", "from-curl", "\xC0", "-"}, "NAME is not UTF-8 text"},
        {{"gate", "from-curl", "G", "--number", "\xFF", "-"}, "--number is not UTF-8 text"},
        {{"gate", "from-curl", "G", "--text", "\xC0\xAF", "-"}, "--text is not UTF-8 text"},
        // the value is never quoted: it may be the secret itself, given in the wrong place
        {{"gate", "from-curl", "G", "--secret", "s3cr3t", "-"},
         "--secret takes keyring, env:NAME or file:PATH"},
        {{"gate", "from-curl", "G", "--secret", "env:", "-"},
         "--secret takes keyring, env:NAME or file:PATH"},
        {{"gate", "from-curl", "G", "--phone", "1", "-"}, "unknown option '--phone'"},
        {{"history", "--text", "a"}, "unknown option '--text'"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--verbose"},
         "--verbose goes with --dry-run"},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--resend-unconfirmed"},
         "--resend-unconfirmed goes with --resume"},
        {{"send", "--resume", "last", "--phones", "l", "--text", "a", "--no-log"},
         "--resume reads and keeps the record; it can't go with --no-log"},
        {{"send", "--resume", "last", "--phones", "-", "--text", "a"},
         "--resume reads the run's list again, which standard input can't give"},
        {{"send", "--gate", "G", "--phones", "l", "--text", "a", "--dry-run", "--failed", "f"},
         "--dry-run sends nothing, so nothing fails for --failed"},
        {{"send", "--phones", "l", "--text", "a"}, "send needs --gate NAME"},
        {{"history", "--runs", "--last", "3"}, "--runs takes no other option of history"},
        {{"history", "--run", "last", "--json"}, "--run takes no other option of history"},
        {{"stop"}, "stop takes 'add NUMBER', 'remove NUMBER' or 'list'"},
        {{"stop", "add"}, "stop add needs a NUMBER"},
        {{"stop", "list", "8901"}, "unexpected argument '8901' after stop list"},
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

TEST(CliUsage, HelpGoesToStandardOutputWhereverAsked) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--catalogues", "x", "--help"},
                             Args{"compose", "--help"}, Args{"check", "-h"}}) {
        SCOPED_TRACE(args.front());
        const CliResult result = runCli(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("Usage: telvoro-cli [--catalogues DIR] COMMAND ...\n"))
            << result.out;
        // the names of the converter's table, each page's spellings together, and where the
        // full text is
        EXPECT_NE(result.out.find("\n  CP1251 (or WIN1251), KOI8R, CP866, ISO8859 and UTF8 "
                                  "(or UTF-8)\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("telvoro-cli(1)"), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
}

TEST(CliUsage, VersionNamesTheProgramAndItsVersion) {
    const CliResult result = runCli({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "telvoro-cli " TELVORO_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
} // namespace telvoro::testing
