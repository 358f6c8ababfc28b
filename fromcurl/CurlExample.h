#pragma once

#include "fromcurl/GateDraft.h"
#include "fromcurl/ShellWords.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace telvoro::fromcurl {

// The environment the example's variables are read from: a variable's value, nullopt when
// it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The secret of the example, as it stands there.
struct ExampleSecret {
    enum class Kind { none, variable, literal };
    Kind kind = Kind::none;
    std::string value; // the variable's name, or the secret itself
    std::string from;  // where it stood, as the notes name it
};

// A gate made from a curl command: its keys but secret=, and its secret.
struct CurlGate {
    std::vector<GateKey> keys;
    ExampleSecret secret;
    std::vector<std::string> notes;
};

// The gate for `words`, a curl command as readShellWords() reads it (or as a shell gave its
// arguments): the first word must be curl (or a path ending in /curl), and the rest are
// read by readCurlArguments(), exampleRequest() and draftGate(). A secret that the example
// writes as a variable alone ("$TOKEN", "${TOKEN}") is that variable, and every other
// variable is expanded from `environment`, with a note. Raises ExampleError for a command
// that is not curl's, a variable that is not set, an unquoted one whose value the shell
// would split (a blank in it, or nothing where it is the whole word), the secret's variable
// standing elsewhere in the example too, and what those three raise.
[[nodiscard]] CurlGate gateFromCurl(const std::vector<ShellWord>& words,
                                    const ExampleValues& values, const Environment& environment);

} // namespace telvoro::fromcurl
