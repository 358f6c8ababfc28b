// The manual page of the command line, telvoro-cli(1), held to the command line's own tables:
// each command's synopsis lists exactly the options that the command takes, every option and
// command is described, and EXIT STATUS lists the statuses that the program returns. A row
// added to a table without a word in the page fails here.

#include "cli/ExitStatus.h"
#include "cli/OptionTable.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::cli {
namespace {

std::string manualPage() {
    std::ifstream in(TELVORO_CLI_MANUAL, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the section headed ".SH NAME", up to the next section.
std::string section(const std::string& page, const std::string& name) {
    const std::string head = "\n.SH " + name + "\n";
    const std::size_t start = page.find(head);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find("\n.SH ", start + head.size());
    return page.substr(start + head.size(), end - start - head.size());
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;) {
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// The words of troff text as a reader sees them: no requests (".B"), font changes ("\fB"),
// quotation marks or the synopsis's brackets and bars, "\-" a hyphen.
std::vector<std::string> wordsOf(std::string text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\-") == 0) {
            plain.push_back('-');
            ++i;
        } else if (text.compare(i, 2, "\\f") == 0) {
            i += 2;
        } else {
            plain.push_back(std::string_view("[]()|\"").find(text[i]) == std::string_view::npos
                                ? text[i]
                                : ' ');
        }
    }
    std::vector<std::string> words;
    std::istringstream in(plain);
    for (std::string word; in >> word;) {
        if (!word.starts_with(".")) {
            words.push_back(word);
        }
    }
    return words;
}

bool isCommand(const std::string& word) {
    return std::ranges::any_of(kCommands,
                               [&](const CommandRow& command) { return command.name == word; });
}

// The synopsis's lines (".br" between them), each as the command it names ("" for none)
// and the options it lists.
struct SynopsisLine {
    std::string command;
    std::set<std::string> options;
};

std::vector<SynopsisLine> synopsis(const std::string& page) {
    std::vector<SynopsisLine> lines;
    for (const std::string& block : split(section(page, "SYNOPSIS"), "\n.br\n")) {
        SynopsisLine line;
        for (const std::string& word : wordsOf(block)) {
            // "--" alone ends the options, as gate from-curl's line shows it
            if (word.starts_with("--") && word != "--") {
                line.options.insert(word);
            } else if (line.command.empty() && isCommand(word)) {
                line.command = word;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(CliManual, EachCommandsSynopsisListsTheOptionsItTakes) {
    const std::string page = manualPage();
    ASSERT_FALSE(page.empty()) << TELVORO_CLI_MANUAL;
    const auto lines = synopsis(page);
    std::set<std::string> before;
    for (const OptionRow& option : kOptions) {
        if (option.beforeCommand) {
            before.insert(std::string(option.name));
        }
    }
    for (const CommandRow& command : kCommands) {
        SCOPED_TRACE(command.name);
        std::set<std::string> expected;
        for (const OptionRow& option : kOptions) {
            // --help, which every command takes, stands once on a line of its own
            if (option.commands != "*" && takes(option, command.name)) {
                expected.insert(std::string(option.name));
            }
        }
        const auto line = std::ranges::find(lines, command.name, &SynopsisLine::command);
        ASSERT_NE(line, lines.end());
        std::set<std::string> listed;
        std::ranges::set_difference(line->options, before, std::inserter(listed, listed.end()));
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(std::ranges::count(lines, command.name, &SynopsisLine::command), 1);
    }
    // the options before the command, and nothing else, on the lines that name none or in
    // the brackets before the command
    std::set<std::string> global;
    for (const SynopsisLine& line : lines) {
        for (const std::string& option : line.options) {
            if (line.command.empty() || before.contains(option)) {
                global.insert(option);
            }
        }
    }
    EXPECT_EQ(global, before);
}

// Whether the page names the option, in its troff spelling, as a whole word.
bool names(const std::string& text, std::string_view option) {
    std::string troff;
    for (const char c : option) {
        troff.append(c == '-' ? "\\-" : std::string(1, c));
    }
    for (std::size_t at = text.find(troff); at != std::string::npos;
         at = text.find(troff, at + 1)) {
        const std::string_view after = std::string_view(text).substr(at + troff.size());
        if (!after.starts_with("\\-") &&
            (after.empty() || std::isalnum(static_cast<unsigned char>(after.front())) == 0)) {
            return true;
        }
    }
    return false;
}

TEST(CliManual, DescribesEveryCommandAndOption) {
    const std::string page = manualPage();
    const std::string description = page.substr(page.find("\n.SH DESCRIPTION\n"));
    for (const OptionRow& option : kOptions) {
        SCOPED_TRACE(option.name);
        EXPECT_TRUE(names(description, option.name));
        if (!option.shortName.empty()) {
            EXPECT_TRUE(names(description, option.shortName));
        }
    }
    // a paragraph of COMMANDS headed by each command
    std::set<std::string> headed;
    for (const std::string& paragraph :
         split(std::string(1, '\n').append(section(page, "COMMANDS")), "\n.TP\n")) {
        const auto words = wordsOf(paragraph.substr(0, paragraph.find('\n')));
        if (!words.empty() && isCommand(words.front())) {
            headed.insert(words.front());
        }
    }
    for (const CommandRow& command : kCommands) {
        EXPECT_TRUE(headed.contains(std::string(command.name))) << command.name;
    }
}

TEST(CliManual, ExitStatusListsEveryStatusOfTheProgram) {
    // the send stops on SIGINT and SIGTERM (StopSignals)
    std::set<std::string> expected;
    for (const ExitStatusRow& row : kExitStatuses) {
        if (row.status == ExitStatus::signalled) {
            expected.insert(std::to_string(code(row.status) + SIGINT));
            expected.insert(std::to_string(code(row.status) + SIGTERM));
        } else {
            expected.insert(std::to_string(code(row.status)));
        }
    }
    std::set<std::string> listed;
    for (const std::string& entry :
         split(std::string(1, '\n').append(section(manualPage(), "EXIT STATUS")), "\n.TP\n")) {
        for (const std::string& word : wordsOf(entry.substr(0, entry.find('\n')))) {
            if (std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; })) {
                listed.insert(word);
            }
        }
    }
    EXPECT_EQ(listed, expected);
}

} // namespace
} // namespace telvoro::cli
