#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace telvoro::cli {

// A command line that names no command, an unknown one, or the wrong arguments for one.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Help {};

struct Version {};

struct Show {
    bool gates = false; // `show gates`; otherwise `show operators`
};

struct Detect {
    std::string number; // UTF-8, as given
};

// What --text-encoding names a text file's bytes as.
enum class TextEncoding { windows1251, utf8 };

// What compose and send take; texts in UTF-8 as given, except the text file's bytes.
struct Message {
    std::string gate;
    std::string phone;
    std::optional<std::string> text;     // --text
    std::optional<std::string> textFile; // --text-file; "-" for standard input
    // --text-encoding, for a text file without the UTF-8 byte-order mark; nullopt: not given
    std::optional<TextEncoding> textEncoding;
    bool russian = false;
    bool flash = false;
};

struct Compose {
    Message message;
    bool showSecrets = false; // --show-secrets: the secrets' bytes as they are, not as "*"
};

// What send takes beyond the message: the numbers, the gates and how the numbers go out.
// message.phone is unused: the numbers are `phones` and the list's.
struct Send {
    Message message;                       // message.gate "auto": each number's own gate
    std::vector<std::string> phones;       // each --phone, in order; UTF-8 as given
    std::optional<std::string> phonesFile; // --phones FILE; "-" for standard input
    std::optional<int> timeout; // --timeout SECONDS, at least 1; nullopt: each gate's own
    bool failover = false;      // --failover
    int parallel = 4;           // --parallel N, 1 to 64
    std::optional<double> rate; // --rate R, messages a second, above 0; nullopt: unlimited
    std::optional<std::string> failedFile; // --failed FILE
    bool textInLog = true;                 // false: --no-text-in-log
    bool log = true;                       // false: --no-log

    // One number alone: one --phone and no list, which sends and prints as a send always did.
    [[nodiscard]] bool single() const noexcept { return phones.size() == 1 && !phonesFile; }
};

struct Convert {
    std::string from;
    std::string to;
};

struct Check {
    bool strict = false; // --strict: notes count as problems
};

// What count takes: the text as compose takes it, and the gate whose rules apply, if any.
struct Count {
    Message message;
    bool throughGate = false; // --gate given
};

// `secret set GATE` or `secret delete GATE`.
struct Secret {
    bool remove = false;
    std::string gate; // UTF-8, as given
};

// `history`: the record of what was sent.
struct History {
    std::size_t last = 0;              // --last N, at least 1; 0: every record
    std::optional<std::string> number; // --number NUMBER, UTF-8 as given
    bool json = false;                 // --json: the record's own lines
};

using Command = std::variant<Help, Version, Show, Detect, Compose, Send, Convert, Check, Count,
                             Secret, History>;

struct Invocation {
    std::optional<std::string> catalogues; // --catalogues DIR; nullopt for the program directory
    Command command;
};

// Parses the arguments after the program name. "--help" or "-h" in the place of an option,
// before or after the command word, gives Help; "--version" before the command word gives
// Version. Raises UsageError with a one-line reason
// for a missing or unknown command, an unknown or repeated option (send's --phone alone may
// be given again), an option without its
// value, a missing or surplus argument, a `show` of anything but "operators" or "gates",
// compose or send without --gate, compose without --phone, send with neither --phone nor
// --phones ("send needs --phone NUMBER or --phones FILE"), compose, send or count with
// neither or both of --text and --text-file, a --text-encoding that names neither UTF-8 nor
// Windows-1251 ("--text-encoding takes UTF8 or CP1251, not 'X'") or comes without
// --text-file ("--text-encoding goes with --text-file; --text is UTF-8"), send with
// --phones - and --text-file - ("send can't read both --phones and --text-file from
// standard input"), --gate or --phone followed by an option instead of their value, a
// --gate, --phone, --text, --number or detect NUMBER that is not well-formed UTF-8 ("--phone
// is not UTF-8 text"), a send --timeout that is not a whole number of at least 1 ("--timeout
// takes whole seconds, at least 1, not 'X'"), a --parallel that is not one from 1 to 64
// ("--parallel takes a whole number from 1 to 64, not 'X'"), a --rate that is no decimal
// number above 0 ("--rate takes messages a second, a number above 0, not 'X'"), a history
// --last that is not a whole number of at least 1 ("--last takes a whole number of at least
// 1, not 'X'"), convert without --from or --to, and a `secret` without
// "set" or "delete" and one GATE, or with a GATE that is not UTF-8.
[[nodiscard]] Invocation parseCommandLine(std::span<const std::string_view> args);

// The text that --help prints.
[[nodiscard]] std::string usageText();

} // namespace telvoro::cli
