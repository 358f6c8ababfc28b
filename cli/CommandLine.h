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

struct Help {
    bool operator==(const Help&) const = default;
};

struct Version {
    bool operator==(const Version&) const = default;
};

struct Show {
    bool gates = false; // `show gates`; otherwise `show operators`

    bool operator==(const Show&) const = default;
};

struct Detect {
    std::string number; // UTF-8, as given
    std::string region; // --region, in capitals; empty: each operator's gates' own

    bool operator==(const Detect&) const = default;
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
    bool latin = false; // --latin: Cyrillic in Latin letters
    bool plain = false; // --plain: plain punctuation for typographic
    // compose and send: --region, in capitals (empty: each gate's own), and --check-numbers
    std::string region;
    bool checkNumbers = false;

    bool operator==(const Message&) const = default;
};

struct Compose {
    Message message;
    bool showSecrets = false; // --show-secrets: the secrets' bytes as they are, not as "*"

    bool operator==(const Compose&) const = default;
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
    std::optional<int> wait;               // --wait SECONDS, at least 1; nullopt: none
    std::string listen = "127.0.0.1:8126"; // --listen ADDR:PORT, as parseListenAddress takes it
    std::optional<std::string> advertise;  // --advertise HOST:PORT; nullopt: what it listens at

    // -- a run planned, resumed, kept from the stop list
    bool dryRun = false;                     // --dry-run: the plan alone, nothing sent
    bool verbose = false;                    // --verbose: the plan's line for each number
    std::optional<std::string> resume;       // --resume RUN, "last" too
    bool resendUnconfirmed = false;          // --resend-unconfirmed
    std::optional<std::string> stopListFile; // --stoplist FILE; nullopt: the user's own
    // The options given on the command line, so that a resumed run takes the others from
    // the run it resumes: --gate, --parallel, --rate and --timeout.
    bool gateGiven = true;
    bool parallelGiven = false;

    // One number alone: one --phone and no list, which sends and prints as a send always did.
    [[nodiscard]] bool single() const noexcept { return phones.size() == 1 && !phonesFile; }

    bool operator==(const Send&) const = default;
};

struct Convert {
    std::string from;
    std::string to;

    bool operator==(const Convert&) const = default;
};

struct Check {
    bool strict = false; // --strict: notes count as problems

    bool operator==(const Check&) const = default;
};

// What count takes: the text as compose takes it, and the gate whose rules apply, if any.
struct Count {
    Message message;
    bool throughGate = false; // --gate given

    bool operator==(const Count&) const = default;
};

// `secret set GATE` or `secret delete GATE`.
struct Secret {
    bool remove = false;
    std::string gate; // UTF-8, as given

    bool operator==(const Secret&) const = default;
};

// `history`: the record of what was sent.
struct History {
    std::size_t last = 0;              // --last N, at least 1; 0: every record
    std::optional<std::string> number; // --number NUMBER, UTF-8 as given
    bool json = false;                 // --json: the record's own lines
    std::optional<std::string> run;    // --run RUN: its numbers and their last outcome
    bool runs = false;                 // --runs: the runs

    bool operator==(const History&) const = default;
};

// `gate from-curl NAME`: a gate that sends what a curl command sends.
struct GateFromCurl {
    std::string name;                  // UTF-8, as given
    std::optional<std::string> number; // --number, UTF-8
    std::optional<std::string> text;   // --text, UTF-8
    std::optional<std::string> into;   // --into FILE
    std::optional<std::string> secret; // --secret: keyring, env:NAME or file:PATH
    std::vector<std::string> curl;     // the words after "--", the command itself
    bool fromInput = false;            // "-": the command as pasted, on standard input

    bool operator==(const GateFromCurl&) const = default;
};

// `stop add NUMBER`, `stop remove NUMBER`, `stop list`.
struct Stop {
    enum class Action { add, remove, list };
    Action action = Action::list;
    std::string number;                      // UTF-8, as given; empty for list
    std::optional<std::string> stopListFile; // --stoplist FILE; nullopt: the user's own

    bool operator==(const Stop&) const = default;
};

// `reports`: the listener and the polling for the reports of the record's attempts.
struct Reports {
    std::string listen = "127.0.0.1:8126"; // --listen ADDR:PORT
    std::optional<std::string> advertise;  // --advertise HOST:PORT

    bool operator==(const Reports&) const = default;
};

using Command = std::variant<Help, Version, Show, Detect, Compose, Send, Convert, Check, Count,
                             Secret, History, GateFromCurl, Stop, Reports>;

struct Invocation {
    std::optional<std::string> catalogues; // --catalogues DIR; nullopt for the program directory
    Command command;

    bool operator==(const Invocation&) const = default;
};

// Parses the arguments after the program name by the tables of cli/OptionTable.h: before
// the command word the options taken there, after it those that kOptions gives the command,
// in any order, each once unless its row lets the command take it again; "--" ends them.
// "--help" or "-h" where an option may stand gives Help, "--version" before the command word
// Version. Raises UsageError with a one-line reason, in the words the command line has
// always used ("option '--gate' needs a value", "send needs --phone NUMBER or --phones
// FILE"), for whatever else does not fit: no command or an unknown one, an unknown option or
// one given twice, a value missing or out of its range, a missing or surplus argument, a
// name, number or text that is not UTF-8.
[[nodiscard]] Invocation parseCommandLine(std::span<const std::string_view> args);

} // namespace telvoro::cli
