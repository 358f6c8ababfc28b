#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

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

// What compose and send take; texts in UTF-8 as given, except the text file's bytes.
struct Message {
    std::string gate;
    std::string phone;
    std::optional<std::string> text;     // --text
    std::optional<std::string> textFile; // --text-file; "-" for standard input
    bool russian = false;
    bool flash = false;
};

struct Compose {
    Message message;
    bool showSecrets = false; // --show-secrets: the secrets' bytes as they are, not as "*"
};

struct Send {
    Message message;
    std::optional<int> timeout; // --timeout SECONDS, at least 1; nullopt: each gate's own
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

using Command =
    std::variant<Help, Version, Show, Detect, Compose, Send, Convert, Check, Count, Secret>;

struct Invocation {
    std::optional<std::string> catalogues; // --catalogues DIR; nullopt for the program directory
    Command command;
};

// Parses the arguments after the program name. "--help" or "-h" in the place of an option,
// before or after the command word, gives Help; "--version" before the command word gives
// Version. Raises UsageError with a one-line reason
// for a missing or unknown command, an unknown or repeated option, an option without its
// value, a missing or surplus argument, a `show` of anything but "operators" or "gates",
// compose or send without --gate or --phone, compose, send or count with neither or both of
// --text and --text-file, --gate or --phone followed by an option instead of their value, a
// --gate, --phone, --text or detect NUMBER that is not well-formed UTF-8 ("--phone is not
// UTF-8 text"), a send --timeout that is not a whole number of at least 1 ("--timeout takes whole
// seconds, at least 1, not 'X'"), convert without --from or --to, and a `secret` without
// "set" or "delete" and one GATE, or with a GATE that is not UTF-8.
[[nodiscard]] Invocation parseCommandLine(std::span<const std::string_view> args);

// The text that --help prints.
[[nodiscard]] std::string usageText();

} // namespace telvoro::cli
