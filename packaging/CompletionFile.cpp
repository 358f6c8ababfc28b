// Writes the bash completion of telvoro-cli: the template (argument 1) with its placeholders
// replaced, into argument 2: the commands, their options and what each option's value is
// from the command line's own table (cli/OptionTable.h), and the names of the code pages
// that the converter's table offers. Run by the build, so that the completion offers what
// the command line takes, and no list of names is kept by hand.
#include "cli/OptionTable.h"
#include "cyrcoder/CyrCoder.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace telvoro::cli;

// The kinds of value as the template's `case` knows them; empty for a switch.
std::string_view kindName(Value value) {
    switch (value) {
    case Value::none:
        return "";
    case Value::word:
        return "word";
    case Value::choice:
        return "choice";
    case Value::gate:
        return "gate";
    case Value::text:
        return "text";
    case Value::file:
        return "file";
    case Value::directory:
        return "directory";
    case Value::codePage:
        return "codepage";
    }
    return "";
}

void appendWord(std::string& words, std::string_view word) {
    words.append(words.empty() ? "" : " ").append(word);
}

// "[KEY]=\"VALUE\"", an element of a bash associative array.
void appendElement(std::string& elements, std::string_view key, std::string_view value) {
    appendWord(elements,
               std::string(1, '[').append(key).append("]=\"").append(value).append(1, '"'));
}

// Each placeholder of the template and what the build writes in its place.
std::vector<std::pair<std::string_view, std::string>> filling() {
    std::string commands;
    std::string before;
    std::string commandOptions;
    std::string commandWords;
    std::string commandArguments;
    std::string optionValues;
    std::string optionChoices;
    for (const CommandRow& command : kCommands) {
        appendWord(commands, command.name);
        std::string options;
        for (const OptionRow& option : kOptions) {
            if (takes(option, command.name)) {
                appendWord(options, option.name);
            }
        }
        appendElement(commandOptions, command.name, options);
        if (!command.words.empty()) {
            appendElement(commandWords, command.name, command.words);
        }
        if (command.argumentValue != Value::none) {
            appendElement(commandArguments, command.name, kindName(command.argumentValue));
        }
    }
    for (const OptionRow& option : kOptions) {
        if (option.beforeCommand) {
            appendWord(before, option.name);
        }
        if (option.value != Value::none) {
            appendElement(optionValues, option.name, kindName(option.value));
        }
        if (option.value == Value::choice) {
            std::string choices(option.valueName);
            std::ranges::replace(choices, '|', ' ');
            appendElement(optionChoices, option.name, choices);
        }
    }
    return {{"@COMMANDS@", commands},
            {"@OPTIONS_BEFORE_COMMAND@", before},
            {"@COMMAND_OPTIONS@", commandOptions},
            {"@COMMAND_WORDS@", commandWords},
            {"@COMMAND_ARGUMENTS@", commandArguments},
            {"@OPTION_VALUES@", optionValues},
            {"@OPTION_CHOICES@", optionChoices},
            {"@ENCODING_NAMES@", telvoro::offeredEncodingNames(" ")}};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: completion-file TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string text = bytes.str();
    for (const auto& [placeholder, value] : filling()) {
        const std::size_t at = text.find(placeholder);
        if (!in || at == std::string::npos) {
            std::cerr << "completion-file: no " << placeholder << " in " << argv[1] << '\n';
            return 1;
        }
        text.replace(at, placeholder.size(), value);
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!(out << text) || !out.flush()) {
        std::cerr << "completion-file: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
