#include "cli/CommandLine.h"

#include "catalogue/SecretPlace.h"
#include "cli/OptionTable.h"
#include "cyrcoder/CyrCoder.h"
#include "cyrcoder/Windows1251.h"
#include "numbers/PhoneNumber.h"
#include "watch/ListenAddress.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace telvoro::cli {
namespace {

using namespace std::string_literals;

// The rows of the table that the parsing meets by name.
constexpr OptionName kHelp = "--help";
constexpr OptionName kVersion = "--version";

// Every command that a row names is a command of kCommands.
constexpr bool namesCommands(std::string_view words) {
    bool known = true;
    forEachWord(words, [&](std::string_view word) {
        known = known && (word == "*" || std::ranges::any_of(kCommands, [&](const CommandRow& c) {
                              return c.name == word;
                          }));
    });
    return known;
}
static_assert(std::ranges::all_of(kOptions,
                                  [](const OptionRow& option) {
                                      return namesCommands(option.commands) &&
                                             namesCommands(option.again);
                                  }),
              "an option of kOptions names a command that kCommands lacks");

// Rows may share a name, but no command takes two of them.
constexpr bool namesOnceForEachCommand() {
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        for (std::size_t j = i + 1; j < kOptions.size(); ++j) {
            bool both = false;
            forEachWord(kOptions[i].commands, [&](std::string_view command) {
                both = both || takes(kOptions[j], command);
            });
            if (kOptions[i].name == kOptions[j].name &&
                (both || kOptions[i].beforeCommand || kOptions[j].beforeCommand)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(namesOnceForEachCommand(), "a command takes two rows of kOptions of one name");

// "--name" and "--" are options, and the short names of the table; "-5" or "-" is an argument
// like any other.
bool isOption(std::string_view arg) {
    return arg.starts_with("--") || std::ranges::any_of(kOptions, [&](const OptionRow& option) {
               return !option.shortName.empty() && option.shortName == arg;
           });
}

// The row that `arg` names among those that `placed` accepts; nullptr for none.
template <typename Placed>
const OptionRow* optionNamed(std::string_view arg, Placed placed) {
    const auto row = std::ranges::find_if(kOptions, [&](const OptionRow& option) {
        return (option.name == arg || (!option.shortName.empty() && option.shortName == arg)) &&
               placed(option);
    });
    return row == kOptions.end() ? nullptr : &*row;
}

bool isRow(const OptionRow* row, OptionName name) {
    return row == &name.row();
}

// The options given, by row, and the other arguments in order.
class GivenOptions {
public:
    // The value of a row given once; nullopt when it was not given.
    [[nodiscard]] std::optional<std::string> value(OptionName option) const {
        const auto& values = m_values[option.index()];
        if (values.empty()) {
            return std::nullopt;
        }
        return values.back();
    }
    // Every value of a row that may be given again, in order.
    [[nodiscard]] const std::vector<std::string>& values(OptionName option) const {
        return m_values[option.index()];
    }
    [[nodiscard]] bool given(OptionName option) const { return !m_values[option.index()].empty(); }

    // Takes the option `row`, which `args[i]` names, and its value from args[i + 1],
    // advancing `i` past it; raises UsageError for one given again where it may not be, or
    // without its value. `command` is where it stands, empty before the command word.
    void take(const OptionRow& row, std::span<const std::string_view> args, std::size_t& i,
              std::string_view command) {
        const std::string_view arg = args[i];
        auto& values = m_values[static_cast<std::size_t>(&row - kOptions.data())];
        if (!values.empty() && (command.empty() || !isOneOf(row.again, command))) {
            throw UsageError("option '"s.append(arg).append("' given twice"));
        }
        if (row.value == Value::none) {
            values.emplace_back();
        } else if (i + 1 == args.size() || (isWord(row.value) && args[i + 1].starts_with("--"))) {
            throw UsageError("option '"s.append(arg).append("' needs a value"));
        } else {
            values.emplace_back(args[++i]);
        }
    }

    std::vector<std::string> positional;
    // how many of `positional` came before "--"; nullopt when no "--" ended the options
    std::optional<std::size_t> optionsEnd;

private:
    // a switch given holds one empty value
    std::array<std::vector<std::string>, kOptions.size()> m_values;
};

// What follows the command word, as the rows that `command` takes read it; nullopt when help
// was asked for. After "--" everything is an argument.
std::optional<GivenOptions> readArguments(std::string_view command,
                                          std::span<const std::string_view> args) {
    GivenOptions given;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || !isOption(arg)) {
            given.positional.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            given.optionsEnd = given.positional.size();
            continue;
        }
        const OptionRow* row =
            optionNamed(arg, [&](const OptionRow& option) { return takes(option, command); });
        if (row == nullptr) {
            throw UsageError("unknown option '"s.append(arg).append("'"));
        }
        if (isRow(row, kHelp)) {
            return std::nullopt;
        }
        given.take(*row, args, i, command);
    }
    return given;
}

// `what` is used only when too few arguments came, which is why callers expecting none pass an
// empty string. For a surplus, `positional[count]` is the first argument too many, and the message
// names that one.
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

// What a usage error calls the option: its name and its value's ("--gate NAME").
std::string withValueName(OptionName option) {
    const OptionRow& row = option.row();
    return std::string(row.name).append(" ").append(row.valueName);
}

std::string required(std::optional<std::string> value, std::string_view command,
                     OptionName option) {
    if (!value) {
        throw UsageError(std::string(command).append(" needs ").append(withValueName(option)));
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
        throw UsageError(std::string(command)
                             .append(" needs exactly one of ")
                             .append(withValueName("--text"))
                             .append(" and ")
                             .append(withValueName("--text-file")));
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

// --region's letters in capitals, which libphonenumber must know; empty when not given.
std::string readRegion(const GivenOptions& given) {
    const auto region = given.value("--region");
    if (!region) {
        return {};
    }
    if (!isKnownRegion(*region)) {
        throw UsageError("--region takes the two letters of a region, such as RU, not '" + *region +
                         "'");
    }
    return regionCode(*region);
}

// --latin and --plain, which count takes as compose and send do.
void readTextOptions(const GivenOptions& given, Message& message) {
    message.latin = given.given("--latin");
    message.plain = given.given("--plain");
}

// compose and send. For send, every --phone goes into `phones`, and none is required here.
Message readMessage(std::string_view command, const GivenOptions& given,
                    std::vector<std::string>* phones = nullptr, bool gateRequired = true) {
    expectArguments(command, given.positional, 0, "");
    Message message;
    message.gate = gateRequired ? required(given.value("--gate"), command, "--gate")
                                : given.value("--gate").value_or("");
    if (phones == nullptr) {
        message.phone = required(given.value("--phone"), command, "--phone");
    } else {
        *phones = given.values("--phone");
    }
    message.text = given.value("--text");
    message.textFile = given.value("--text-file");
    message.russian = given.given("--russian");
    message.flash = given.given("--flash");
    readTextOptions(given, message);
    message.region = readRegion(given);
    message.checkNumbers = given.given("--check-numbers");
    requireOneText(command, message);
    message.textEncoding = readTextEncoding(given.value("--text-encoding"), message);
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

// A whole number in decimal from `least` to `most`; raises UsageError(`refusal` + " not 'X'").
int readWhole(const std::string& value, int least, int most, std::string_view refusal) {
    int number = 0;
    // The parse has to use up the whole value: "12x", " 12", "+12" and an empty value are refused,
    // and so is a number too large for int, which comes back as an error. With limits 1 and 64,
    // "064" is taken as 64, while "65" and "-5" parse but fail the range.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size() || number < least ||
        number > most) {
        throw UsageError(std::string(refusal).append(", not '").append(value).append("'"));
    }
    return number;
}

// Messages a second: a decimal number above 0, "0.5" or "20"; no sign, exponent or
// infinity.
double readRate(const std::string& value) {
    // The fixed format stops at an exponent, so "1e3" leaves "e3" unread and is refused. The test
    // for a leading digit turns away "-1", ".5", "inf" and "nan", and `!(rate > 0)` refuses "0".
    // An empty value must be tested before front(), and the cast keeps isdigit() from getting a
    // negative char.
    double rate = 0;
    const auto [end, error] =
        std::from_chars(value.data(), value.data() + value.size(), rate, std::chars_format::fixed);
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value.front())) ||
        error != std::errc() || end != value.data() + value.size() || !(rate > 0)) {
        throw UsageError("--rate takes messages a second, a number above 0, not '" + value + "'");
    }
    return rate;
}

// --listen and --advertise: ADDR:PORT, an IPv6 address in brackets.
std::optional<std::string> readAddress(const GivenOptions& given, OptionName option) {
    const auto value = given.value(option);
    if (value && !parseListenAddress(*value)) {
        throw UsageError(std::string(option.row().name) +
                         " takes ADDR:PORT, an IPv6 address in brackets, not '" + *value + "'");
    }
    return value;
}

// -- each command's reader, from what the table read of its arguments

Command readCompose(const GivenOptions& given) {
    return Compose{readMessage("compose", given), given.given("--show-secrets")};
}

// What goes with --dry-run and --resume alone, and what never goes with them.
void requirePartners(const Send& send, const GivenOptions& given) {
    if (send.verbose && !send.dryRun) {
        throw UsageError("--verbose goes with --dry-run");
    }
    if (send.resendUnconfirmed && !send.resume) {
        throw UsageError("--resend-unconfirmed goes with --resume");
    }
    if (send.resume && !send.log) {
        throw UsageError("--resume reads and keeps the record; it can't go with --no-log");
    }
    if (send.resume && send.phonesFile == "-") {
        throw UsageError("--resume reads the run's list again, which standard input can't give");
    }
    if (send.dryRun && given.given("--failed")) {
        throw UsageError("--dry-run sends nothing, so nothing fails for --failed");
    }
}

Command readSend(const GivenOptions& given) {
    Send send;
    send.resume = given.value("--resume");
    send.gateGiven = given.given("--gate");
    send.message = readMessage("send", given, &send.phones, !send.resume);
    send.phonesFile = given.value("--phones");
    if (send.phones.empty() && !send.phonesFile) {
        throw UsageError("send needs " + withValueName("--phone") + " or " +
                         withValueName("--phones"));
    }
    if (send.phonesFile == "-" && send.message.textFile == "-") {
        throw UsageError("send can't read both --phones and --text-file from standard input");
    }
    if (const auto timeout = given.value("--timeout")) {
        send.timeout = readWhole(*timeout, 1, std::numeric_limits<int>::max(),
                                 "--timeout takes whole seconds, at least 1");
    }
    if (const auto parallel = given.value("--parallel")) {
        send.parallel = readWhole(*parallel, 1, 64, "--parallel takes a whole number from 1 to 64");
    }
    if (const auto rate = given.value("--rate")) {
        send.rate = readRate(*rate);
    }
    send.failover = given.given("--failover");
    send.failedFile = given.value("--failed");
    send.textInLog = !given.given("--no-text-in-log");
    send.log = !given.given("--no-log");
    send.dryRun = given.given("--dry-run");
    send.verbose = given.given("--verbose");
    send.resendUnconfirmed = given.given("--resend-unconfirmed");
    send.stopListFile = given.value("--stoplist");
    send.parallelGiven = given.given("--parallel");
    if (send.resume) {
        requireUtf8("--resume", *send.resume);
    }
    requirePartners(send, given);
    if (const auto wait = given.value("--wait")) {
        send.wait = readWhole(*wait, 1, std::numeric_limits<int>::max(),
                              "--wait takes whole seconds, at least 1");
    }
    if (auto listen = readAddress(given, "--listen")) {
        send.listen = std::move(*listen);
    }
    send.advertise = readAddress(given, "--advertise");
    // every address of the machine is none that a gateway could call back to
    const std::string host = parseListenAddress(send.listen)->host;
    if (!send.advertise && (host == "0.0.0.0" || host == "::")) {
        throw UsageError("--listen " + send.listen +
                         " needs --advertise HOST:PORT, the address that the gateways call");
    }
    return send;
}

Command readReports(const GivenOptions& given) {
    expectArguments("reports", given.positional, 0, "");
    Reports reports;
    if (auto listen = readAddress(given, "--listen")) {
        reports.listen = std::move(*listen);
    }
    reports.advertise = readAddress(given, "--advertise");
    return reports;
}

// count: the text as compose takes it, and the gate when named.
Command readCount(const GivenOptions& given) {
    expectArguments("count", given.positional, 0, "");
    Count count;
    count.message.text = given.value("--text");
    count.message.textFile = given.value("--text-file");
    requireOneText("count", count.message);
    count.message.textEncoding = readTextEncoding(given.value("--text-encoding"), count.message);
    readTextOptions(given, count.message);
    if (const auto gate = given.value("--gate")) {
        requireUtf8("--gate", *gate);
        count.message.gate = *gate;
        count.throughGate = true;
    }
    if (count.message.text) {
        requireUtf8("--text", *count.message.text);
    }
    return count;
}

Command readConvert(const GivenOptions& given) {
    expectArguments("convert", given.positional, 0, "");
    std::string from = required(given.value("--from"), "convert", "--from");
    return Convert{std::move(from), required(given.value("--to"), "convert", "--to")};
}

Command readCheck(const GivenOptions& given) {
    expectArguments("check", given.positional, 0, "");
    return Check{given.given("--strict")};
}

Command readHistory(const GivenOptions& given) {
    expectArguments("history", given.positional, 0, "");
    History history;
    if (const auto last = given.value("--last")) {
        history.last =
            static_cast<std::size_t>(readWhole(*last, 1, std::numeric_limits<int>::max(),
                                               "--last takes a whole number of at least 1"));
    }
    history.number = given.value("--number");
    if (history.number) {
        requireUtf8("--number", *history.number);
    }
    history.json = given.given("--json");
    history.run = given.value("--run");
    history.runs = given.given("--runs");
    if ((history.run || history.runs) &&
        (history.last > 0 || history.number || history.json || (history.run && history.runs))) {
        throw UsageError(history.runs ? "--runs takes no other option of history"
                                      : "--run takes no other option of history");
    }
    if (history.run) {
        requireUtf8("--run", *history.run);
    }
    return history;
}

// The row of kCommands that bears `name`.
const CommandRow& commandRow(std::string_view name) {
    return *std::ranges::find(kCommands, name, &CommandRow::name);
}

// The words of a command's first argument as its usage errors quote them, each with the
// argument after it: "'operators' or 'gates'", "'set GATE' or 'delete GATE'".
std::string quotedWords(const CommandRow& command) {
    std::vector<std::string> words;
    forEachWord(command.words, [&](std::string_view word) {
        std::string quoted = std::string(1, '\'').append(word);
        if (!command.argument.empty()) {
            quoted.append(" ").append(command.argument);
        }
        words.push_back(quoted + "'");
    });
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text.append(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ").append(words[i]);
    }
    return text;
}

Command readShow(const GivenOptions& given) {
    const CommandRow& show = commandRow("show");
    expectArguments("show", given.positional, 1, quotedWords(show));
    if (!isOneOf(show.words, given.positional.front())) {
        throw UsageError("show takes " + quotedWords(show) + ", not '" + given.positional.front() +
                         "'");
    }
    return Show{given.positional.front() == "gates"};
}

Command readDetect(const GivenOptions& given) {
    const CommandRow& detect = commandRow("detect");
    expectArguments("detect", given.positional, 1, "a " + std::string(detect.argument));
    requireUtf8(detect.argument, given.positional.front());
    return Detect{given.positional.front(), readRegion(given)};
}

Command readSecret(const GivenOptions& given) {
    const CommandRow& secret = commandRow("secret");
    const auto& positional = given.positional;
    if (positional.empty() || !isOneOf(secret.words, positional.front())) {
        throw UsageError("secret takes " + quotedWords(secret));
    }
    const std::vector<std::string> gate(positional.begin() + 1, positional.end());
    expectArguments("secret " + positional.front(), gate, 1, "a " + std::string(secret.argument));
    requireUtf8(secret.argument, gate.front());
    return Secret{positional.front() == "delete", gate.front()};
}

// `gate from-curl NAME`, then "--" and the curl command, or "-".
Command readGate(const GivenOptions& given) {
    const CommandRow& gate = commandRow("gate");
    const auto& positional = given.positional;
    if (positional.empty() || !isOneOf(gate.words, positional.front())) {
        throw UsageError("gate takes " + quotedWords(gate));
    }
    const std::string usage = "gate from-curl needs NAME, then -- and the curl command, or -";
    GateFromCurl command;
    if (given.optionsEnd) {
        if (*given.optionsEnd != 2 || positional.size() == 2) {
            throw UsageError(usage);
        }
        command.curl.assign(positional.begin() + 2, positional.end());
    } else if (positional.size() == 3 && positional[2] == "-") {
        command.fromInput = true;
    } else if (positional.size() > 3 && positional[2] == "-") {
        throw UsageError("unexpected argument '" + positional[3] + "' after gate from-curl");
    } else {
        throw UsageError(usage);
    }
    command.name = positional[1];
    requireUtf8(gate.argument, command.name);
    command.number = given.value({"--number", "gate"});
    command.text = given.value({"--text", "gate"});
    for (const auto& [option, value] :
         {std::pair{"--number", command.number}, std::pair{"--text", command.text}}) {
        if (value) {
            requireUtf8(option, *value);
        }
    }
    command.into = given.value("--into");
    command.secret = given.value("--secret");
    // never quoted: a secret given in its place would be shown
    if (command.secret && (secretPlace(*command.secret).kind == SecretPlace::Kind::none ||
                           secretPlace(*command.secret).kind == SecretPlace::Kind::invalid)) {
        throw UsageError("--secret takes keyring, env:NAME or file:PATH");
    }
    return command;
}

Command readStop(const GivenOptions& given) {
    const CommandRow& stop = commandRow("stop");
    const auto& positional = given.positional;
    if (positional.empty() || !isOneOf(stop.words, positional.front())) {
        throw UsageError("stop takes 'add NUMBER', 'remove NUMBER' or 'list'");
    }
    Stop command;
    command.stopListFile = given.value("--stoplist");
    const std::vector<std::string> rest(positional.begin() + 1, positional.end());
    if (positional.front() == "list") {
        command.action = Stop::Action::list;
        expectArguments("stop list", rest, 0, "");
        return command;
    }
    command.action = positional.front() == "add" ? Stop::Action::add : Stop::Action::remove;
    expectArguments("stop " + positional.front(), rest, 1, "a " + std::string(stop.argument));
    requireUtf8(stop.argument, rest.front());
    command.number = rest.front();
    return command;
}

struct CommandReader {
    std::string_view name;
    Command (*read)(const GivenOptions&);
};

// One reader for each row of kCommands, in its order.
constexpr CommandReader kReaders[] = {
    {"show", readShow},     {"detect", readDetect},   {"compose", readCompose},
    {"send", readSend},     {"count", readCount},     {"convert", readConvert},
    {"check", readCheck},   {"history", readHistory}, {"reports", readReports},
    {"secret", readSecret}, {"gate", readGate},       {"stop", readStop},
};
static_assert(std::size(kReaders) == kCommands.size() &&
                  std::ranges::equal(kReaders, kCommands, {}, &CommandReader::name,
                                     &CommandRow::name),
              "each command of kCommands has its reader, in the table's order");

Command readCommand(std::string_view command, std::span<const std::string_view> args) {
    const auto given = readArguments(command, args);
    if (!given) {
        return Help{};
    }
    const auto reader = std::ranges::find(kReaders, command, &CommandReader::name);
    if (reader == std::end(kReaders)) {
        throw UsageError("unknown command '"s.append(command).append("'"));
    }
    return reader->read(*given);
}

} // namespace

Invocation parseCommandLine(std::span<const std::string_view> args) {
    Invocation invocation;
    GivenOptions given;
    std::size_t i = 0;
    for (; i < args.size() && isOption(args[i]); ++i) {
        const OptionRow* row =
            optionNamed(args[i], [](const OptionRow& option) { return option.beforeCommand; });
        if (row == nullptr) {
            throw UsageError("unknown option '"s.append(args[i]).append("'"));
        }
        if (isRow(row, kHelp)) {
            return invocation;
        }
        if (isRow(row, kVersion)) {
            invocation.command = Version{};
            return invocation;
        }
        given.take(*row, args, i, {});
    }
    if (i == args.size()) {
        throw UsageError("no command given");
    }
    invocation.catalogues = given.value("--catalogues");
    invocation.command = readCommand(args[i], args.subspan(i + 1));
    return invocation;
}

} // namespace telvoro::cli
