#include "fromcurl/CurlExample.h"

#include "fromcurl/CurlArguments.h"
#include "fromcurl/ExampleError.h"
#include "fromcurl/ExampleRequest.h"

#include <algorithm>
#include <span>

namespace telvoro::fromcurl {
namespace {

// How a variable of the example is read: its value there.
using VariableValue = std::function<std::string(const std::string& name)>;

std::vector<std::string> variableNames(const std::vector<ShellWord>& words) {
    std::vector<std::string> names;
    for (const ShellWord& word : words) {
        for (const WordPiece& piece : word.pieces) {
            if (piece.kind == WordPiece::Kind::variable &&
                std::ranges::find(names, piece.text) == names.end()) {
                names.push_back(piece.text);
            }
        }
    }
    return names;
}

// What stands for variable `index` while the example is read to find where its secret
// stands: digits, which every place of a request takes as they are, a JSON number's too.
std::string standIn(std::size_t index) {
    std::string digits = std::to_string(index);
    return "73190" + std::string(4 - std::min<std::size_t>(digits.size(), 4), '0') + digits + "37";
}

// The arguments after "curl", each variable given its value. A value that the shell would
// split, outside double quotes, cannot be carried over as one word.
std::vector<std::string> arguments(const std::vector<ShellWord>& words,
                                   const VariableValue& value) {
    std::vector<std::string> args;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::string arg;
        for (const WordPiece& piece : words[i].pieces) {
            if (piece.kind == WordPiece::Kind::text) {
                arg += piece.text;
                continue;
            }
            const std::string text = value(piece.text);
            const bool alone = words[i].pieces.size() == 1;
            if (!piece.quoted &&
                (text.find_first_of(" \t\n") != std::string::npos || (alone && text.empty()))) {
                throw ExampleError("$" + piece.text +
                                   " stands outside double quotes, where the shell would split "
                                   "its value: write \"$" +
                                   piece.text + "\"");
            }
            arg += text;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

GateDraft drafted(const std::vector<ShellWord>& words, const ExampleValues& values,
                  const VariableValue& value) {
    const std::vector<std::string> args = arguments(words, value);
    return draftGate(exampleRequest(readCurlArguments(args)), values);
}

void requireCurl(const std::vector<ShellWord>& words) {
    if (words.empty()) {
        throw ExampleError("the example holds no command");
    }
    const auto& pieces = words.front().pieces;
    const bool curl = pieces.size() == 1 && pieces.front().kind == WordPiece::Kind::text &&
                      (pieces.front().text == "curl" || pieces.front().text.ends_with("/curl"));
    if (!curl) {
        std::string first;
        for (const WordPiece& piece : pieces) {
            first += piece.kind == WordPiece::Kind::variable ? "$" + piece.text : piece.text;
        }
        throw ExampleError("the example is no curl command: it starts with " + first);
    }
}

} // namespace

CurlGate gateFromCurl(const std::vector<ShellWord>& words, const ExampleValues& values,
                      const Environment& environment) {
    requireCurl(words);
    const std::vector<std::string> names = variableNames(words);
    const auto standInOf = [&](const std::string& name) {
        return standIn(static_cast<std::size_t>(std::ranges::find(names, name) - names.begin()));
    };
    // first with every variable standing in, to see which of them the secret is; an
    // example that cannot be read so (a JSON number that would be text) has none
    std::optional<std::string> secretVariable;
    if (!names.empty()) {
        try {
            const GateDraft draft = drafted(words, values, standInOf);
            const auto name = std::ranges::find_if(
                names, [&](const std::string& each) { return draft.secret == standInOf(each); });
            if (name != names.end()) {
                secretVariable = *name;
            }
        } catch (const ExampleError&) {
        }
    }
    std::vector<std::string> expandedNotes;
    GateDraft draft = drafted(words, values, [&](const std::string& name) {
        if (name == secretVariable) {
            return standInOf(name);
        }
        const std::optional<std::string> value = environment(name);
        if (!value) {
            throw ExampleError("$" + name + " is not set, and the example needs its value");
        }
        if (std::ranges::find(expandedNotes, "$" + name + ": expanded from the environment") ==
            expandedNotes.end()) {
            expandedNotes.push_back("$" + name + ": expanded from the environment");
        }
        return *value;
    });

    CurlGate gate;
    gate.keys = std::move(draft.keys);
    gate.notes = std::move(expandedNotes);
    gate.notes.insert(gate.notes.end(), draft.notes.begin(), draft.notes.end());
    for (const GateKey& key : gate.keys) {
        if (secretVariable && key.value.find(standInOf(*secretVariable)) != std::string::npos) {
            throw ExampleError("$" + *secretVariable +
                               " is the example's secret, and stands in it elsewhere too");
        }
    }
    if (secretVariable && draft.secret == standInOf(*secretVariable)) {
        gate.secret = {ExampleSecret::Kind::variable, *secretVariable, draft.secretFrom};
    } else if (draft.secret) {
        gate.secret = {ExampleSecret::Kind::literal, *draft.secret, draft.secretFrom};
    }
    return gate;
}

} // namespace telvoro::fromcurl
