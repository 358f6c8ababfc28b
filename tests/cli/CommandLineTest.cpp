// telvoro-cli's arguments as parseCommandLine reads them, in-process: what each command gets,
// and which of two problems wins. The words of every usage error, and the exit status, are
// CliUsage's, which runs the program.

#include "cli/CommandLine.h"

#include "ExpectThrowMessage.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro::cli {
namespace {

struct Args {
    std::vector<std::string_view> words;
    Args(std::initializer_list<std::string_view> list) : words(list) {}
};

std::string joined(const Args& args) {
    std::string text;
    for (const std::string_view word : args.words) {
        text.append(text.empty() ? "" : " ").append(word);
    }
    return text;
}

// A command of type T as `fill` sets it, from its defaults.
template <typename T, typename Fill>
Command made(Fill fill) {
    T command;
    fill(command);
    return command;
}

TEST(CommandLine, EachCommandGetsItsValuesAsGiven) {
    const struct {
        Args args;
        Command expected;
        std::optional<std::string> catalogues = std::nullopt;
    } cases[] = {
        // a text that starts with "--" is the text, "-5" a value like any other
        {{"compose", "--text", "--flash", "--gate", "G", "--phone", "-5"},
         made<Compose>([](Compose& c) {
             c.message.gate = "G";
             c.message.phone = "-5";
             c.message.text = "--flash";
         })},
        {{"compose", "--gate", "G", "--phone", "1", "--text-file", "f", "--text-encoding",
          "win1251", "--russian", "--show-secrets"},
         made<Compose>([](Compose& c) {
             c.message.gate = "G";
             c.message.phone = "1";
             c.message.textFile = "f";
             c.message.textEncoding = TextEncoding::windows1251;
             c.message.russian = true;
             c.showSecrets = true;
         })},
        // every --phone in order, a number given again too (the batch sends it once), beside
        // the list
        {{"send", "--phone", "2", "--gate", "auto", "--phone", "1", "--phone", "2", "--phones", "-",
          "--text-file", "f"},
         made<Send>([](Send& s) {
             s.message.gate = "auto";
             s.message.textFile = "f";
             s.phones = {"2", "1", "2"};
             s.phonesFile = "-";
         })},
        // the defaults: each gate's own timeout, 4 at once, no rate, the text in the record
        {{"send", "--gate", "G", "--phone", "1", "--text", "a"}, made<Send>([](Send& s) {
             s.message.gate = "G";
             s.message.text = "a";
             s.phones = {"1"};
         })},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--timeout", "5", "--parallel",
          "64", "--rate", "0.5", "--failover", "--failed", "out", "--no-text-in-log", "--no-log",
          "--flash"},
         made<Send>([](Send& s) {
             s.message.gate = "G";
             s.message.text = "a";
             s.message.flash = true;
             s.phones = {"1"};
             s.timeout = 5;
             s.failover = true;
             s.parallel = 64;
             s.rate = 0.5;
             s.failedFile = "out";
             s.textInLog = false;
             s.log = false;
             s.parallelGiven = true;
         })},
        // a resumed run may leave out the gate, which it takes from the run
        {{"send", "--resume", "last", "--phones", "list", "--text", "a", "--resend-unconfirmed",
          "--stoplist", "stop"},
         made<Send>([](Send& s) {
             s.message.text = "a";
             s.phonesFile = "list";
             s.resume = "last";
             s.resendUnconfirmed = true;
             s.stopListFile = "stop";
             s.gateGiven = false;
         })},
        {{"send", "--gate", "auto", "--phones", "list", "--text", "a", "--dry-run", "--verbose"},
         made<Send>([](Send& s) {
             s.message.gate = "auto";
             s.message.text = "a";
             s.phonesFile = "list";
             s.dryRun = true;
             s.verbose = true;
         })},
        {{"send", "--gate", "G", "--phone", "1", "--text", "a", "--wait", "600", "--listen",
          "[::]:9000", "--advertise", "sms.example:80"},
         made<Send>([](Send& s) {
             s.message.gate = "G";
             s.message.text = "a";
             s.phones = {"1"};
             s.wait = 600;
             s.listen = "[::]:9000";
             s.advertise = "sms.example:80";
         })},
        {{"reports"}, Reports{}},
        {{"reports", "--listen", "0.0.0.0:8126"}, Reports{"0.0.0.0:8126", std::nullopt}},
        {{"count", "--text-file", "-", "--text-encoding", "utf-8", "--gate", "G"},
         made<Count>([](Count& c) {
             c.message.gate = "G";
             c.message.textFile = "-";
             c.message.textEncoding = TextEncoding::utf8;
             c.throughGate = true;
         })},
        {{"count", "--text", "a"}, made<Count>([](Count& c) { c.message.text = "a"; })},
        // the letters of the text, and how numbers are read; the region in capitals
        {{"count", "--plain", "--text", "a", "--latin"}, made<Count>([](Count& c) {
             c.message.text = "a";
             c.message.latin = true;
             c.message.plain = true;
         })},
        {{"compose", "--gate", "G", "--phone", "1", "--text", "a", "--region", "ru",
          "--check-numbers", "--latin"},
         made<Compose>([](Compose& c) {
             c.message.gate = "G";
             c.message.phone = "1";
             c.message.text = "a";
             c.message.latin = true;
             c.message.region = "RU";
             c.message.checkNumbers = true;
         })},
        {{"send", "--region", "kz", "--gate", "G", "--phone", "1", "--text", "a", "--plain"},
         made<Send>([](Send& s) {
             s.message.gate = "G";
             s.message.text = "a";
             s.message.plain = true;
             s.message.region = "KZ";
             s.phones = {"1"};
         })},
        {{"detect", "--region", "Ru", "8 901"}, Detect{"8 901", "RU"}},
        // a directory is taken as it stands, a leading "--" and all
        {{"--catalogues", "--dir", "check", "--strict"}, Check{true}, "--dir"},
        // "--" ends the options
        {{"detect", "--", "--help"}, Detect{"--help", ""}},
        {{"convert", "--to", "koi8r", "--from", "CP1251"}, Convert{"CP1251", "koi8r"}},
        {{"history"}, History{}},
        {{"history", "--json", "--last", "3", "--number", "8902"}, made<History>([](History& h) {
             h.last = 3;
             h.number = "8902";
             h.json = true;
         })},
        {{"history", "--run", "last"}, made<History>([](History& h) { h.run = "last"; })},
        {{"history", "--runs"}, made<History>([](History& h) { h.runs = true; })},
        {{"stop", "add", "+7 901"}, Stop{Stop::Action::add, "+7 901", std::nullopt}},
        {{"stop", "remove", "8901", "--stoplist", "f"}, Stop{Stop::Action::remove, "8901", "f"}},
        {{"stop", "list"}, Stop{Stop::Action::list, "", std::nullopt}},
        {{"show", "operators"}, Show{false}},
        {{"show", "gates"}, Show{true}},
        {{"secret", "delete", "Шлюз"}, Secret{true, "Шлюз"}},
        {{"secret", "set", "G"}, Secret{false, "G"}},
        // the curl command after "--" as it stands, its own options and a second "--" too;
        // gate's --number and --text are its rows, not history's and compose's
        {{"gate", "from-curl", "--number", "7999", "Acme", "--text", "--hi", "--into", "g.ini",
          "--secret", "env:TOKEN", "--", "curl", "--text", "--", "-d", "x"},
         made<GateFromCurl>([](GateFromCurl& g) {
             g.name = "Acme";
             g.number = "7999";
             g.text = "--hi";
             g.into = "g.ini";
             g.secret = "env:TOKEN";
             g.curl = {"curl", "--text", "--", "-d", "x"};
         })},
        {{"gate", "from-curl", "Шлюз", "-", "--secret", "KEYRING"},
         made<GateFromCurl>([](GateFromCurl& g) {
             g.name = "Шлюз";
             g.secret = "KEYRING";
             g.fromInput = true;
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        const Invocation invocation = parseCommandLine(c.args.words);
        EXPECT_TRUE(invocation.command == c.expected);
        EXPECT_EQ(invocation.catalogues, c.catalogues);
    }
}

// The first problem from the left is told, and help or the version, where they may stand,
// comes before any problem after them: nothing else is read.
TEST(CommandLine, HelpAndVersionWinOnlyWhereTheyStand) {
    const struct {
        Args args;
        const char* error; // nullptr: the command below
        bool help = false;
    } cases[] = {
        {{"compose", "--help", "--bogus"}, nullptr, true},
        {{"compose", "--bogus", "--help"}, "unknown option '--bogus'"},
        {{"send", "--gate", "G", "-h"}, nullptr, true},
        {{"show", "--help", "everything", "else"}, nullptr, true},
        // a word that names no command takes help too, and no other option
        {{"frobnicate", "--help"}, nullptr, true},
        {{"frobnicate", "--gate", "G"}, "unknown option '--gate'"},
        {{"--version", "--bogus"}, nullptr},
        {{"--catalogues", "d", "--version", "check"}, nullptr},
        {{"--bogus", "--version"}, "unknown option '--bogus'"},
        {{"check", "--version"}, "unknown option '--version'"},
        {{"--", "check"}, "unknown option '--'"},
        // the directory's value is "--help"
        {{"--catalogues", "--help"}, "no command given"},
        {{"compose", "--gate", "G", "--phone", "1", "--phone", "2", "--help"},
         "option '--phone' given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.args));
        if (c.error != nullptr) {
            EXPECT_THROW_MSG((void)parseCommandLine(c.args.words), c.error);
        } else if (c.help) {
            EXPECT_TRUE(std::holds_alternative<Help>(parseCommandLine(c.args.words).command));
        } else {
            EXPECT_TRUE(std::holds_alternative<Version>(parseCommandLine(c.args.words).command));
        }
    }
}

} // namespace
} // namespace telvoro::cli
