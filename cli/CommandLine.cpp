#include "cli/CommandLine.h"

#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace telvoro::cli {
namespace {

using namespace std::string_literals;

bool isHelp(std::string_view arg) {
    return arg == "--help" || arg == "-h";
}

// "--name" and "--" are options; "-5" or "-" is an argument like any other.
bool isOption(std::string_view arg) {
    return arg.starts_with("--") || arg == "-h";
}

// One option a command takes: with a value (`value` set) or a flag (`flag` set). A value
// that is a word of the program (`word`), not a path or a text, cannot start with "--": then
// the value was left out and the next option taken for it ("--phone --russian").
struct OptionRule {
    std::string_view name;
    std::optional<std::string>* value = nullptr;
    bool* flag = nullptr;
    bool word = false;
};

// What follows the command word: fills the options and returns the other arguments in
// order, or nullopt when help was asked for. After "--" everything is an argument.
std::optional<std::vector<std::string>> readArguments(std::span<const std::string_view> args,
                                                      std::span<const OptionRule> options) {
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            positional.emplace_back(arg);
            continue;
        }
        if (isHelp(arg)) {
            return std::nullopt;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto rule =
            std::find_if(options.begin(), options.end(),
                         [&](const OptionRule& option) { return option.name == arg; });
        if (rule == options.end()) {
            throw UsageError("unknown option '"s.append(arg).append("'"));
        }
        const bool seen = rule->value != nullptr ? rule->value->has_value() : *rule->flag;
        if (seen) {
            throw UsageError("option '"s.append(arg).append("' given twice"));
        }
        if (rule->flag != nullptr) {
            *rule->flag = true;
        } else if (i + 1 == args.size() || (rule->word && args[i + 1].starts_with("--"))) {
            throw UsageError("option '"s.append(arg).append("' needs a value"));
        } else {
            *rule->value = std::string(args[++i]);
        }
    }
    return positional;
}

void expectArguments(std::string_view command, const std::vector<std::string>& positional,
                     std::size_t count, std::string_view what) {
    if (positional.size() < count) {
        throw UsageError(std::string(command).append(" needs ").append(what));
    }
    if (positional.size() > count) {
        throw UsageError(
            "unexpected argument '"s.append(positional[count]).append("' after ").append(command));
    }
}

template <typename Value>
Value required(std::optional<Value> value, std::string_view command, std::string_view option) {
    if (!value) {
        throw UsageError(std::string(command).append(" needs ").append(option));
    }
    return std::move(*value);
}

// Names, numbers and texts are converted from UTF-8; a byte that is no UTF-8 would become
// "?" without a word and send something else than was typed. Paths are the file system's
// bytes and are not checked.
void requireUtf8(std::string_view what, std::string_view value) {
    if (!isWellFormedUtf8(value)) {
        throw UsageError(std::string(what).append(" is not UTF-8 text"));
    }
}

// compose and send: returns nullopt when help was asked for. `timeout`, for send alone,
// takes the value of --timeout.
std::optional<Message> readMessage(std::string_view command, std::span<const std::string_view> args,
                                   std::optional<std::string>* timeout = nullptr) {
    std::optional<std::string> gate;
    std::optional<std::string> phone;
    Message message;
    std::vector<OptionRule> options{{"--gate", &gate, nullptr, true},
                                    {"--phone", &phone, nullptr, true},
                                    {"--text", &message.text},
                                    {"--text-file", &message.textFile},
                                    {"--russian", nullptr, &message.russian},
                                    {"--flash", nullptr, &message.flash}};
    if (timeout != nullptr) {
        options.push_back({"--timeout", timeout, nullptr, true});
    }
    const auto positional = readArguments(args, options);
    if (!positional) {
        return std::nullopt;
    }
    expectArguments(command, *positional, 0, "");
    message.gate = required(std::move(gate), command, "--gate NAME");
    message.phone = required(std::move(phone), command, "--phone NUMBER");
    if (message.text.has_value() == message.textFile.has_value()) {
        throw UsageError(
            std::string(command).append(" needs exactly one of --text TEXT and --text-file FILE"));
    }
    requireUtf8("--gate", message.gate);
    requireUtf8("--phone", message.phone);
    if (message.text) {
        requireUtf8("--text", *message.text);
    }
    return message;
}

// Whole seconds from 1 on, in decimal.
int readTimeout(const std::string& value) {
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || seconds < 1) {
        throw UsageError("--timeout takes whole seconds, at least 1, not '" + value + "'");
    }
    return seconds;
}

Command readCommand(std::string_view command, std::span<const std::string_view> args) {
    if (command == "send") {
        std::optional<std::string> timeout;
        auto message = readMessage(command, args, &timeout);
        if (!message) {
            return Help{};
        }
        return Send{std::move(*message),
                    timeout ? std::optional(readTimeout(*timeout)) : std::nullopt};
    }
    if (command == "compose") {
        auto message = readMessage(command, args);
        if (!message) {
            return Help{};
        }
        return Compose{std::move(*message)};
    }
    if (command == "convert") {
        std::optional<std::string> from;
        std::optional<std::string> to;
        const OptionRule options[] = {{"--from", &from}, {"--to", &to}};
        const auto positional = readArguments(args, options);
        if (!positional) {
            return Help{};
        }
        expectArguments(command, *positional, 0, "");
        return Convert{required(std::move(from), command, "--from CP"),
                       required(std::move(to), command, "--to CP")};
    }
    if (command == "check") {
        Check check;
        const OptionRule options[] = {{"--strict", nullptr, &check.strict}};
        const auto positional = readArguments(args, options);
        if (!positional) {
            return Help{};
        }
        expectArguments(command, *positional, 0, "");
        return check;
    }
    const auto positional = readArguments(args, {});
    if (!positional) {
        return Help{};
    }
    if (command == "show") {
        expectArguments(command, *positional, 1, "'operators' or 'gates'");
        if (positional->front() != "operators" && positional->front() != "gates") {
            throw UsageError("show takes 'operators' or 'gates', not '" + positional->front() +
                             "'");
        }
        return Show{positional->front() == "gates"};
    }
    if (command == "detect") {
        expectArguments(command, *positional, 1, "a NUMBER");
        requireUtf8("NUMBER", positional->front());
        return Detect{positional->front()};
    }
    throw UsageError("unknown command '"s.append(command).append("'"));
}

// The encoding names as a sentence gives them: a code page's other names in brackets after
// its first, "and" before the last ("CP1251 (or WIN1251), ... and UTF8 (or UTF-8)").
std::string encodingNamesInWords() {
    std::vector<std::string> pages;
    const EncodingName* previous = nullptr;
    for (const EncodingName& encoding : kEncodingNames) {
        if (previous != nullptr && previous->page == encoding.page) {
            pages.back().append(" (or ").append(encoding.name).append(")");
        } else {
            pages.emplace_back(encoding.name);
        }
        previous = &encoding;
    }
    std::string words;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        words.append(i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ").append(pages[i]);
    }
    return words;
}

} // namespace

Invocation parseCommandLine(std::span<const std::string_view> args) {
    Invocation invocation;
    std::size_t i = 0;
    for (; i < args.size() && isOption(args[i]); ++i) {
        if (isHelp(args[i])) {
            return invocation;
        }
        if (args[i] == "--version") {
            invocation.command = Version{};
            return invocation;
        }
        if (args[i] != "--catalogues") {
            throw UsageError("unknown option '"s.append(args[i]).append("'"));
        }
        if (invocation.catalogues) {
            throw UsageError("option '--catalogues' given twice");
        }
        if (i + 1 == args.size()) {
            throw UsageError("option '--catalogues' needs a value");
        }
        invocation.catalogues = std::string(args[++i]);
    }
    if (i == args.size()) {
        throw UsageError("no command given");
    }
    invocation.command = readCommand(args[i], args.subspan(i + 1));
    return invocation;
}

std::string usageText() {
    std::string text = R"(Usage: telvoro-cli [--catalogues DIR] COMMAND ...

Reads opsoses.ini and gates.ini as the desktop program does, and works with what it made
of them. They are read from DIR, or else from the first of these directories that holds
either file: the executable's own, $XDG_CONFIG_HOME/telvoro (~/.config/telvoro), and
telvoro/ in each of $XDG_CONFIG_DIRS (/etc/xdg). Arguments and output are UTF-8; names
and texts are converted to and from Windows-1251, a character that Windows-1251 lacks
becoming "?".

Commands:
  show operators | show gates
        Print every operator or every gate as loaded, in table order, as INI text.
  detect NUMBER
        Print "operator: NAME" and one "gate: NAME" line for each gate offered for
        NUMBER; the first gate is the one the window would choose.
  compose --gate NAME --phone NUMBER (--text TEXT | --text-file FILE) [--russian] [--flash]
        Write the exact request bytes that a send through the gate NAME would post, one
        request for each gate of that name. --text sends line breaks (LF or CR LF) as
        CR LF; --text-file FILE ("-" for standard input) takes its bytes as Windows-1251
        exactly as they stand.
  send --gate NAME --phone NUMBER (--text TEXT | --text-file FILE) [--russian] [--flash]
       [--timeout SECONDS]
        Compose as above, deliver each request and read the gate's answer; prints
        "sent N bytes to HOST:PORT: STATUS LINE" (the answer's first line) or
        "sent N bytes to HOST:PORT: no answer" for each request the gate took. A gate that
        answers with a status of 400 or above, or without its replystring, rejected the
        request: its message goes to standard error, as every failure's does. --timeout
        replaces every gate's own timeout (whole seconds, at least 1).
  convert --from CP --to CP
        Re-encode standard input to standard output between the code pages
        )";
    text.append(encodingNamesInWords());
    text.append(R"(,
        named in any letter case.
  check [--strict]
        Report, one line each, everything the loader would handle silently: cut values,
        counts above capacity or without their keys, numbers that fell back to their
        default, keys never read, duplicate sections, gate names no gate bears, gates no
        operator lists, unknown encodings, and UTF-8 where Windows-1251 is read. A
        byte-order mark, and a file read under a name in other letter case, are notes
        ("note:" before the text): the file is read as it was meant. --strict counts the
        notes as problems.

Options:
  --catalogues DIR   read the catalogues from DIR alone
  -h, --help         print this help
  --version          print the name and version

Exit status: 0 on success, 1 when the command fails or check reports a problem (with
--strict, a note too), 2 for a usage error.
)");
    return text;
}

} // namespace telvoro::cli
