#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// telvoro-cli's commands and options, each written once: the parsing (CommandLine), --help
// (UsageText) and the bash completion (packaging/CompletionFile.cpp) all walk these tables,
// and tests/cli/CliManualTest.cpp holds telvoro-cli(1) to them. A new option is one more row
// of kOptions, which its command's reader then asks for by name; a new command is one more
// row of kCommands and its reader.
namespace telvoro::cli {

// What an option's value, or a command's argument, is: how the parsing takes it and what the
// completion offers for it.
enum class Value {
    none,      // a switch: the option takes no value
    word,      // a word of the program's, a number or a count: one that starts with "--" is
               // taken for the next option, its value left out ("--phone --russian")
    choice,    // a word, one of those that the option's valueName names ("UTF8|CP1251"), as
               // the completion offers them
    gate,      // a word: the name of a gate of the catalogues
    text,      // a text, taken as it stands, a leading "--" and all
    file,      // a file's path, taken as it stands
    directory, // a directory's path, taken as it stands
    codePage,  // a name of the converter's table, taken as it stands as convert always took it
};

// Whether a value that starts with "--" is the next option rather than the value.
[[nodiscard]] constexpr bool isWord(Value value) noexcept {
    return value == Value::word || value == Value::choice || value == Value::gate;
}

struct CommandRow {
    std::string_view name;
    // the words its first argument is one of, space-separated ("set delete"); empty when it
    // takes none
    std::string_view words = {};
    // the argument after those words, or its only one, as --help names it ("GATE"); empty
    // when it takes none
    std::string_view argument = {};
    Value argumentValue = Value::none;
    std::string_view help = {}; // its line in --help
};

struct OptionRow {
    std::string_view name;
    std::string_view shortName = {}; // "-h"; empty for most
    Value value = Value::none;
    // its value as --help and the usage errors name it ("NAME"); empty for a switch
    std::string_view valueName = {};
    // the commands that take it after their word, space-separated; "*" for every command
    std::string_view commands = {};
    bool beforeCommand = false;  // taken before the command word too
    std::string_view again = {}; // the commands in which it may be given more than once
    std::string_view help = {};  // its line in --help
};

// In the order --help lists them.
inline constexpr std::array kCommands{
    CommandRow{.name = "show",
               .words = "operators gates",
               .help = "print every operator or every gate, as INI text"},
    CommandRow{.name = "detect",
               .argument = "NUMBER",
               .argumentValue = Value::word,
               .help = "print the operator and the gates for NUMBER"},
    CommandRow{.name = "compose", .help = "write the requests that a send would post"},
    CommandRow{.name = "send", .help = "send the message; tell each number's outcome"},
    CommandRow{.name = "count", .help = "print how long the text is in SMS"},
    CommandRow{.name = "convert", .help = "re-encode standard input to standard output"},
    CommandRow{.name = "check", .help = "report silent fixes and values that cannot work"},
    CommandRow{.name = "history", .help = "print the record of what was sent"},
    CommandRow{.name = "reports", .help = "listen and poll for the reports of what was sent"},
    CommandRow{.name = "secret",
               .words = "set delete",
               .argument = "GATE",
               .argumentValue = Value::gate,
               .help = "store or remove the gate's secret in the keyring"},
    CommandRow{.name = "gate",
               .words = "from-curl",
               .argument = "NAME",
               .argumentValue = Value::text,
               .help = "write a gate that sends what a curl command sends"},
    CommandRow{.name = "stop",
               .words = "add remove list",
               .argument = "NUMBER",
               .argumentValue = Value::word,
               .help = "keep the stop list, the numbers never sent to"},
};

// --help lists them in this order, those taken before the command first, then under one
// heading each run of rows for the same commands.
inline constexpr std::array kOptions{
    OptionRow{.name = "--catalogues",
              .value = Value::directory,
              .valueName = "DIR",
              .beforeCommand = true,
              .help = "read the catalogues from DIR alone"},
    OptionRow{.name = "--help",
              .shortName = "-h",
              .commands = "*",
              .beforeCommand = true,
              .help = "print this help, before or after the command"},
    OptionRow{.name = "--version", .beforeCommand = true, .help = "print the name and version"},

    OptionRow{.name = "--gate",
              .value = Value::gate,
              .valueName = "NAME",
              .commands = "compose send count",
              .help = "the gate; for send, auto: each number's own"},
    OptionRow{.name = "--text",
              .value = Value::text,
              .valueName = "TEXT",
              .commands = "compose send count",
              .help = "the message, its line breaks sent as CR LF"},
    OptionRow{.name = "--text-file",
              .value = Value::file,
              .valueName = "FILE",
              .commands = "compose send count",
              .help = "the message in FILE, - for standard input"},
    OptionRow{.name = "--text-encoding",
              .value = Value::choice,
              .valueName = "UTF8|CP1251",
              .commands = "compose send count",
              .help = "the encoding of a FILE without a byte-order mark"},
    OptionRow{.name = "--latin",
              .commands = "compose send count",
              .help = "Cyrillic in Latin letters, as on a passport"},
    OptionRow{.name = "--plain",
              .commands = "compose send count",
              .help = "plain quotes, dashes, spaces for typographic"},

    OptionRow{.name = "--phone",
              .value = Value::word,
              .valueName = "NUMBER",
              .commands = "compose send",
              .again = "send",
              .help = "the number; send takes more than one"},
    OptionRow{.name = "--russian",
              .commands = "compose send",
              .help = "tick the window's Russian option"},
    OptionRow{.name = "--flash",
              .commands = "compose send",
              .help = "tick the window's Flash SMS option"},
    OptionRow{.name = "--check-numbers",
              .commands = "compose send",
              .help = "refuse a number that its country never gives out"},

    OptionRow{.name = "--region",
              .value = Value::word,
              .valueName = "REGION",
              .commands = "detect compose send",
              .help = "read numbers in REGION (RU), not each gate's own"},

    OptionRow{.name = "--show-secrets",
              .commands = "compose",
              .help = "write the secret's bytes as they are, not as *"},

    OptionRow{.name = "--phones",
              .value = Value::file,
              .valueName = "FILE",
              .commands = "send",
              .help = "the numbers, one a line, - for standard input"},
    OptionRow{.name = "--timeout",
              .value = Value::word,
              .valueName = "SECONDS",
              .commands = "send",
              .help = "replace every gate's own timeout"},
    OptionRow{.name = "--failover",
              .commands = "send",
              .help = "try the next gate if no gate can have taken it"},
    OptionRow{.name = "--parallel",
              .value = Value::word,
              .valueName = "N",
              .commands = "send",
              .help = "N requests at once, 1 to 64 (4 unless given)"},
    OptionRow{.name = "--rate",
              .value = Value::word,
              .valueName = "R",
              .commands = "send",
              .help = "start at most R requests a second"},
    OptionRow{.name = "--failed",
              .value = Value::file,
              .valueName = "FILE",
              .commands = "send",
              .help = "write the numbers that failed, for --phones"},
    OptionRow{.name = "--no-text-in-log", .commands = "send", .help = "no text in the record"},
    OptionRow{.name = "--no-log", .commands = "send", .help = "write no record of the attempts"},
    OptionRow{.name = "--dry-run",
              .commands = "send",
              .help = "print the plan, its SMS and cost; send nothing"},
    OptionRow{
        .name = "--verbose", .commands = "send", .help = "with --dry-run, a line for each number"},
    OptionRow{.name = "--resume",
              .value = Value::word,
              .valueName = "RUN",
              .commands = "send",
              .help = "send what run RUN (or last) left unsent"},
    OptionRow{.name = "--resend-unconfirmed",
              .commands = "send",
              .help = "with --resume, resend unconfirmed and started"},

    OptionRow{.name = "--stoplist",
              .value = Value::file,
              .valueName = "FILE",
              .commands = "send stop",
              .help = "the stop list in FILE, not the user's own"},

    OptionRow{.name = "--wait",
              .value = Value::word,
              .valueName = "SECONDS",
              .commands = "send",
              .help = "stay up to SECONDS for the messages' reports"},

    OptionRow{.name = "--listen",
              .value = Value::word,
              .valueName = "ADDR:PORT",
              .commands = "send reports",
              .help = "the report listener's address (127.0.0.1:8126)"},
    OptionRow{.name = "--advertise",
              .value = Value::word,
              .valueName = "HOST:PORT",
              .commands = "send reports",
              .help = "the address that the gateways are told instead"},

    OptionRow{.name = "--from",
              .value = Value::codePage,
              .valueName = "CP",
              .commands = "convert",
              .help = "the code page of standard input"},
    OptionRow{.name = "--to",
              .value = Value::codePage,
              .valueName = "CP",
              .commands = "convert",
              .help = "the code page to write"},

    OptionRow{.name = "--strict", .commands = "check", .help = "count the notes as problems"},

    OptionRow{.name = "--last",
              .value = Value::word,
              .valueName = "N",
              .commands = "history",
              .help = "only the last N attempts"},
    OptionRow{.name = "--number",
              .value = Value::word,
              .valueName = "NUMBER",
              .commands = "history",
              .help = "only the records of NUMBER"},
    OptionRow{.name = "--json", .commands = "history", .help = "the record's own JSON lines"},

    OptionRow{.name = "--number",
              .value = Value::word,
              .valueName = "NUMBER",
              .commands = "gate",
              .help = "the number that the curl command sends"},
    OptionRow{.name = "--text",
              .value = Value::text,
              .valueName = "TEXT",
              .commands = "gate",
              .help = "the text that the curl command sends"},
    OptionRow{.name = "--into",
              .value = Value::file,
              .valueName = "FILE",
              .commands = "gate",
              .help = "append the gate to FILE, not to standard output"},
    OptionRow{.name = "--secret",
              .value = Value::word,
              .valueName = "PLACE",
              .commands = "gate",
              .help = "the secret's place: keyring, env:NAME, file:PATH"},
    OptionRow{.name = "--run",
              .value = Value::word,
              .valueName = "RUN",
              .commands = "history",
              .help = "each number of RUN (or last) and its outcome"},
    OptionRow{.name = "--runs",
              .commands = "history",
              .help = "the runs: id, start, numbers, sent, failed"},
};

// Calls `each` with every word of the space-separated `words`, in order.
template <typename Each>
constexpr void forEachWord(std::string_view words, Each each) {
    while (!words.empty()) {
        const std::size_t end = words.find(' ');
        each(words.substr(0, end));
        words = end == std::string_view::npos ? std::string_view() : words.substr(end + 1);
    }
}

// Whether `word` is one of the space-separated `words`.
[[nodiscard]] constexpr bool isOneOf(std::string_view words, std::string_view word) noexcept {
    bool found = false;
    forEachWord(words, [&](std::string_view each) { found = found || each == word; });
    return found;
}

// Whether `command` takes the option after its word; "*" rows are taken by any word, one that
// names no command too, as --help is.
[[nodiscard]] constexpr bool takes(const OptionRow& option, std::string_view command) noexcept {
    return option.commands == "*" || isOneOf(option.commands, command);
}

// A row of kOptions named at compile time: a name that no row bears does not build.
class OptionName {
public:
    // implicit, so that a call names its row by the option's name: value("--gate"); the
    // first row of that name
    consteval OptionName(const char* name) : m_index(indexOf(name, {})) {}
    // The row of that name that `command` takes, where two commands' rows share a name.
    consteval OptionName(const char* name, const char* command) : m_index(indexOf(name, command)) {}

    [[nodiscard]] constexpr const OptionRow& row() const noexcept { return kOptions[m_index]; }
    [[nodiscard]] constexpr std::size_t index() const noexcept { return m_index; }

private:
    static consteval std::size_t indexOf(std::string_view name, std::string_view command) {
        for (std::size_t i = 0; i < kOptions.size(); ++i) {
            if (kOptions[i].name == name && (command.empty() || takes(kOptions[i], command))) {
                return i;
            }
        }
        throw "no row of kOptions bears this name";
    }

    std::size_t m_index;
};

} // namespace telvoro::cli
