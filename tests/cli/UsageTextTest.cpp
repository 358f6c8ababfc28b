// --help is a synopsis of the tables: a line for each command, option and exit status, none
// wider than a terminal.

#include "cli/UsageText.h"

#include "cli/ExitStatus.h"
#include "cli/OptionTable.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace telvoro::cli {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// How many lines begin with "  " `head` and a blank, and end with `help`.
std::size_t linesFor(const std::vector<std::string>& lines, const std::string& head,
                     std::string_view help) {
    std::size_t count = 0;
    for (const std::string& line : lines) {
        if (line.starts_with("  " + head + " ") && line.ends_with(help)) {
            ++count;
        }
    }
    return count;
}

TEST(UsageText, HasOneLineForEachCommandOptionAndExitStatus) {
    const auto lines = linesOf(usageText());
    for (const CommandRow& command : kCommands) {
        SCOPED_TRACE(command.name);
        EXPECT_EQ(linesFor(lines, std::string(command.name), command.help), 1u);
    }
    for (const OptionRow& option : kOptions) {
        SCOPED_TRACE(option.name);
        std::string head = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
        head.append(option.name);
        if (!option.valueName.empty()) {
            head.append(" ").append(option.valueName);
        }
        EXPECT_EQ(linesFor(lines, head, option.help), 1u);
    }
    for (const ExitStatusRow& status : kExitStatuses) {
        SCOPED_TRACE(status.code);
        EXPECT_EQ(linesFor(lines, std::string(status.code), status.help), 1u);
    }
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u) << line;
    }
}

} // namespace
} // namespace telvoro::cli
