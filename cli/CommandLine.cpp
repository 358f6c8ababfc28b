#include "cli/CommandLine.h"

#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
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
    std::vector<std::string>* values = nullptr; // an option that may be given again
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
        const bool seen = rule->value != nullptr  ? rule->value->has_value()
                          : rule->flag != nullptr ? *rule->flag
                                                  : false;
        if (seen) {
            throw UsageError("option '"s.append(arg).append("' given twice"));
        }
        if (rule->flag != nullptr) {
            *rule->flag = true;
        } else if (i + 1 == args.size() || (rule->word && args[i + 1].starts_with("--"))) {
            throw UsageError("option '"s.append(arg).append("' needs a value"));
        } else if (rule->values != nullptr) {
            rule->values->emplace_back(args[++i]);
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

void requireOneText(std::string_view command, const Message& message) {
    if (message.text.has_value() == message.textFile.has_value()) {
        throw UsageError(
            std::string(command).append(" needs exactly one of --text TEXT and --text-file FILE"));
    }
}

// Any name of the converter's table for Windows-1251 or UTF-8, in any letter case, as
// convert takes them; only a text file has an encoding to name.
std::optional<TextEncoding> readTextEncoding(const std::optional<std::string>& name,
                                             const Message& message) {
    if (!name) {
        return std::nullopt;
    }
    if (!message.textFile) {
        throw UsageError("--text-encoding goes with --text-file; --text is UTF-8");
    }
    if (namesUtf8(*name)) {
        return TextEncoding::utf8;
    }
    if (codePageNamed(*name) == TCodePage::CP1251) {
        return TextEncoding::windows1251;
    }
    throw UsageError("--text-encoding takes UTF8 or CP1251, not '" + *name + "'");
}

// compose and send: returns nullopt when help was asked for. `phones`, for send alone,
// takes every --phone, which may then be given again and is not required here; `extra` are
// the command's own further options.
std::optional<Message> readMessage(std::string_view command, std::span<const std::string_view> args,
                                   std::vector<std::string>* phones = nullptr,
                                   std::span<const OptionRule> extra = {}) {
    std::optional<std::string> gate;
    std::optional<std::string> phone;
    std::optional<std::string> encoding;
    Message message;
    std::vector<OptionRule> options{
        {"--gate", &gate, nullptr, true},         {"--text", &message.text},
        {"--text-file", &message.textFile},       {"--text-encoding", &encoding, nullptr, true},
        {"--russian", nullptr, &message.russian}, {"--flash", nullptr, &message.flash}};
    if (phones != nullptr) {
        options.push_back({"--phone", nullptr, nullptr, true, phones});
    } else {
        options.push_back({"--phone", &phone, nullptr, true});
    }
    options.insert(options.end(), extra.begin(), extra.end());
    const auto positional = readArguments(args, options);
    if (!positional) {
        return std::nullopt;
    }
    expectArguments(command, *positional, 0, "");
    message.gate = required(std::move(gate), command, "--gate NAME");
    if (phones == nullptr) {
        message.phone = required(std::move(phone), command, "--phone NUMBER");
    }
    requireOneText(command, message);
    message.textEncoding = readTextEncoding(encoding, message);
    requireUtf8("--gate", message.gate);
    requireUtf8("--phone", message.phone);
    for (const std::string& each : phones != nullptr ? *phones : std::vector<std::string>()) {
        requireUtf8("--phone", each);
    }
    if (message.text) {
        requireUtf8("--text", *message.text);
    }
    return message;
}

// count: the text as compose takes it, and the gate when named; nullopt when help was asked
// for.
std::optional<Count> readCount(std::span<const std::string_view> args) {
    std::optional<std::string> gate;
    std::optional<std::string> encoding;
    Count count;
    const OptionRule options[] = {{"--gate", &gate, nullptr, true},
                                  {"--text", &count.message.text},
                                  {"--text-file", &count.message.textFile},
                                  {"--text-encoding", &encoding, nullptr, true}};
    const auto positional = readArguments(args, options);
    if (!positional) {
        return std::nullopt;
    }
    expectArguments("count", *positional, 0, "");
    requireOneText("count", count.message);
    count.message.textEncoding = readTextEncoding(encoding, count.message);
    if (gate) {
        requireUtf8("--gate", *gate);
        count.message.gate = std::move(*gate);
        count.throughGate = true;
    }
    if (count.message.text) {
        requireUtf8("--text", *count.message.text);
    }
    return count;
}

// A whole number in decimal from `least` to `most`; raises UsageError(`refusal` + " not 'X'").
int readWhole(const std::string& value, int least, int most, std::string_view refusal) {
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least ||
        number > most) {
        throw UsageError(std::string(refusal).append(", not '").append(value).append("'"));
    }
    return number;
}

// Whole seconds from 1 on, in decimal.
int readTimeout(const std::string& value) {
    return readWhole(value, 1, std::numeric_limits<int>::max(),
                     "--timeout takes whole seconds, at least 1");
}

// Messages a second: a decimal number above 0, "0.5" or "20"; no sign, exponent or
// infinity.
double readRate(const std::string& value) {
    double rate = 0;
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), rate, std::chars_format::fixed);
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front())) ||
        error != std::errc() || end != value.data() + value.size() || !(rate > 0)) {
        throw UsageError("--rate takes messages a second, a number above 0, not '" + value + "'");
    }
    return rate;
}

std::optional<Send> readSend(std::span<const std::string_view> args) {
    Send send;
    std::optional<std::string> timeout;
    std::optional<std::string> parallel;
    std::optional<std::string> rate;
    bool noTextInLog = false;
    bool noLog = false;
    const OptionRule extra[] = {{"--phones", &send.phonesFile},
                                {"--timeout", &timeout, nullptr, true},
                                {"--failover", nullptr, &send.failover},
                                {"--parallel", &parallel, nullptr, true},
                                {"--rate", &rate, nullptr, true},
                                {"--failed", &send.failedFile},
                                {"--no-text-in-log", nullptr, &noTextInLog},
                                {"--no-log", nullptr, &noLog}};
    auto message = readMessage("send", args, &send.phones, extra);
    if (!message) {
        return std::nullopt;
    }
    send.message = std::move(*message);
    if (send.phones.empty() && !send.phonesFile) {
        throw UsageError("send needs --phone NUMBER or --phones FILE");
    }
    if (send.phonesFile == "-" && send.message.textFile == "-") {
        throw UsageError("send can't read both --phones and --text-file from standard input");
    }
    if (timeout) {
        send.timeout = readTimeout(*timeout);
    }
    if (parallel) {
        send.parallel = readWhole(*parallel, 1, 64, "--parallel takes a whole number from 1 to 64");
    }
    if (rate) {
        send.rate = readRate(*rate);
    }
    send.textInLog = !noTextInLog;
    send.log = !noLog;
    return send;
}

std::optional<History> readHistory(std::span<const std::string_view> args) {
    History history;
    std::optional<std::string> last;
    const OptionRule options[] = {{"--last", &last, nullptr, true},
                                  {"--number", &history.number, nullptr, true},
                                  {"--json", nullptr, &history.json}};
    const auto positional = readArguments(args, options);
    if (!positional) {
        return std::nullopt;
    }
    expectArguments("history", *positional, 0, "");
    if (last) {
        history.last =
            static_cast<std::size_t>(readWhole(*last, 1, std::numeric_limits<int>::max(),
                                               "--last takes a whole number of at least 1"));
    }
    if (history.number) {
        requireUtf8("--number", *history.number);
    }
    return history;
}

Command readCommand(std::string_view command, std::span<const std::string_view> args) {
    if (command == "send") {
        auto send = readSend(args);
        if (!send) {
            return Help{};
        }
        return std::move(*send);
    }
    if (command == "compose") {
        bool showSecrets = false;
        const OptionRule extra[] = {{"--show-secrets", nullptr, &showSecrets}};
        auto message = readMessage(command, args, nullptr, extra);
        if (!message) {
            return Help{};
        }
        return Compose{std::move(*message), showSecrets};
    }
    if (command == "history") {
        auto history = readHistory(args);
        if (!history) {
            return Help{};
        }
        return std::move(*history);
    }
    if (command == "count") {
        auto count = readCount(args);
        if (!count) {
            return Help{};
        }
        return std::move(*count);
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
    if (command == "secret") {
        if (positional->empty() ||
            (positional->front() != "set" && positional->front() != "delete")) {
            throw UsageError("secret takes 'set GATE' or 'delete GATE'");
        }
        const std::vector<std::string> gate(positional->begin() + 1, positional->end());
        expectArguments("secret " + positional->front(), gate, 1, "a GATE");
        requireUtf8("GATE", gate.front());
        return Secret{positional->front() == "delete", gate.front()};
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
          [--text-encoding UTF8|CP1251] [--show-secrets]
        Write the exact request bytes that a send through the gate NAME would post, one
        request for each gate of that name. --text sends line breaks (LF or CR LF) as
        CR LF; --text-file FILE ("-" for standard input) takes its bytes as Windows-1251
        exactly as they stand, or as UTF-8 with --text-encoding UTF8, its line breaks as
        they stand; a file that starts with the UTF-8 byte-order mark is UTF-8 whatever
        the option says, and the mark is dropped. A file taken as Windows-1251 without
        --text-encoding that looks like UTF-8 gets a warning on standard error. Every
        byte that came from the gate's secret ({secret}, {basic}) is written as "*",
        unless --show-secrets is given. A text that needs more SMS than a gate's
        maxparts is refused before anything is written.
  send --gate NAME|auto (--phone NUMBER | --phones FILE) ...
       (--text TEXT | --text-file FILE) [--text-encoding UTF8|CP1251] [--russian] [--flash]
       [--timeout SECONDS] [--failover] [--parallel N] [--rate R] [--failed FILE]
       [--no-text-in-log] [--no-log]
        Compose as above, deliver each request and read the gate's answer until it is
        whole. One number alone (one --phone, no --phones) prints "sent N bytes to
        HOST:PORT: STATUS LINE" (the answer's first line) for each request the gate took
        (a 2xx or a status its okstatus lists, with its replystring and the replyjson
        value where set), followed by ", id ID" when its messageid finds the gate's id in
        the JSON, and "sent N bytes to HOST:PORT: not confirmed: REASON" for one that
        went out but that no answer confirms ("no answer", "HTTP/1.1 302 Found, to
        /login", "the answer was cut", "the answer's Content-Length is invalid"). Where
        no rule reads a body that the gate cut, its status decides, followed on the line
        by (answer cut). A gate that answers with a status of 400 or above or one its
        okstatus does not list, or without its replystring or replyjson value, rejected
        the request: its message goes to standard error, as every failure's does.
        --timeout replaces every gate's own timeout (whole seconds, at least 1).
        --phone may be given again; --phones FILE ("-" for standard input) reads one
        NUMBER or NUMBER,NAME a line, skipping blank lines and lines starting with "#",
        as the numbers are sent. A number given again is sent once. --gate auto sends
        each number through its own operator's first gate, as the window detects it.
        From two numbers on, one line a number: "NUMBER: sent via GATE: STATUS",
        "NUMBER: not confirmed via GATE: REASON", "NUMBER: failed: MESSAGE", then the
        summary "N numbers: N sent, N not confirmed, N failed"; on a terminal a
        progress line on standard error meanwhile. --failover tries the operator's next
        gate when nothing can have been taken (not delivered before the request went out
        whole, a failure before sending, or a 408, 429 or 5xx), printing "NUMBER: GATE:
        MESSAGE, trying NEXT" on standard error; a 429 is first tried once more through
        the same gate after its Retry-After (1 s without one) when that fits the gate's
        timeout. --parallel N requests at once (1 to 64, default 4); --rate R starts at
        most R a second. --failed FILE writes the numbers that failed, and those an
        interruption left, as a list for --phones. SIGINT or SIGTERM starts no new
        request, lets those under way end, and prints the summary with the numbers not
        started. Every attempt is appended to the record (see history), its text
        unless --no-text-in-log; --no-log writes nothing.
  count [--gate NAME] (--text TEXT | --text-file FILE) [--text-encoding UTF8|CP1251]
        Print how long the text is in SMS terms, taken as compose takes it: its coding
        ("coding: GSM-7", "UCS-2" or "8-bit"), the units it takes ("units: N": septets,
        16-bit units or bytes), the SMS it goes out as ("parts: N"), the units still
        free in the last one ("left: N"), and "replaced: N" for characters that a gate
        with coding=gsm7 sends as "?". GSM-7 when every character is in the GSM 03.38
        alphabet, UCS-2 otherwise; with --gate, that gate's coding, and its maxparts:
        a text that needs more SMS fails, as compose and send do.
  convert --from CP --to CP
        Re-encode standard input to standard output between the code pages
        )";
    text.append(encodingNamesInWords());
    text.append(R"(,
        named in any letter case.
  check [--strict]
        Report, one line each, everything the loader would handle silently: cut values,
        counts above capacity or without their keys, numbers that fell back to their
        default, keys never read or known to no table, duplicate sections, gate names no
        gate bears, gates no operator lists, unknown encodings, values that cannot work
        (templates, header lines, secret=, okstatus, JSON pointers), UTF-8 where
        Windows-1251 is read, and a password in the clear in a gates.ini that others may
        read. A byte-order mark, and a file read under a name in other letter case, are
        notes ("note:" before the text): the file is read as it was meant. --strict
        counts the notes as problems.
  history [--last N] [--number NUMBER] [--json]
        Print the record of what was sent, from $XDG_STATE_HOME/telvoro/sent.log
        (~/.local/state/telvoro/sent.log), newest last, one line a send attempt: the
        local time, the number, the gate, the outcome (delivered, rejected, unconfirmed,
        undelivered) and the status or error; --last the last N, --number those of one
        number, --json the record's own JSON lines. A line that holds no record is named
        on standard error and skipped.
  secret set GATE | secret delete GATE
        Store the secret of the gate GATE in the system keyring (for secret=keyring),
        read from standard input up to its first line end, without echo on a terminal;
        or remove it.

Options:
  --catalogues DIR   read the catalogues from DIR alone
  -h, --help         print this help
  --version          print the name and version

Exit status: 0 on success (for send: every number's message delivered), 1 when the
command fails, check reports a problem (with --strict, a note too) or send had a number
rejected or not delivered, 2 for a usage error, 3 when send had none of those but one not
confirmed; a send stopped by SIGINT exits with 130, by SIGTERM with 143, after its
summary.
)");
    return text;
}

} // namespace telvoro::cli
