#include "cli/UsageText.h"

#include "cli/ExitStatus.h"
#include "cli/OptionTable.h"
#include "cyrcoder/CyrCoder.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace telvoro::cli {
namespace {

// As a sentence gives them: "and" before the last, commas before the others.
std::string inWords(const std::vector<std::string>& items) {
    std::string words;
    for (std::size_t i = 0; i < items.size(); ++i) {
        words.append(i == 0 ? "" : i + 1 == items.size() ? " and " : ", ").append(items[i]);
    }
    return words;
}

// "show operators|gates", "secret set|delete GATE", "detect NUMBER".
std::string label(const CommandRow& command) {
    std::string text(command.name);
    std::string_view separator = " ";
    forEachWord(command.words, [&](std::string_view word) {
        text.append(separator).append(word);
        separator = "|";
    });
    if (!command.argument.empty()) {
        text.append(" ").append(command.argument);
    }
    return text;
}

// "-h, --help", "--gate NAME".
std::string label(const OptionRow& option) {
    std::string text;
    if (!option.shortName.empty()) {
        text.append(option.shortName).append(", ");
    }
    text.append(option.name);
    if (!option.valueName.empty()) {
        text.append(" ").append(option.valueName);
    }
    return text;
}

// The encoding names as a sentence gives them: a code page's other names in brackets after
// its first ("CP1251 (or WIN1251), ... and UTF8 (or UTF-8)").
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
    return inWords(pages);
}

class Lines {
public:
    explicit Lines(std::size_t width) : m_width(width) {}

    // "  LABEL  HELP", the helps of a section in one column.
    void add(const std::string& label, std::string_view help) {
        m_text.append("  ").append(label);
        m_text.append(label.size() < m_width ? m_width - label.size() : 0, ' ');
        m_text.append("  ").append(help).append("\n");
    }
    void heading(std::string_view words) { m_text.append(words).append("\n"); }

    [[nodiscard]] std::string text() && { return std::move(m_text); }

private:
    std::size_t m_width;
    std::string m_text;
};

std::size_t labelWidth() {
    std::size_t width = 0;
    for (const CommandRow& command : kCommands) {
        width = std::max(width, label(command).size());
    }
    for (const OptionRow& option : kOptions) {
        width = std::max(width, label(option).size());
    }
    return width;
}

} // namespace

std::string usageText() {
    std::string usage = "Usage: telvoro-cli";
    for (const OptionRow& option : kOptions) {
        if (option.beforeCommand && !option.valueName.empty()) {
            usage.append(" [").append(label(option)).append("]");
        }
    }
    usage.append(" COMMAND ...\n"
                 "Works with opsoses.ini and gates.ini as the desktop program reads them.\n\n");

    Lines lines(labelWidth());
    lines.heading("Commands:");
    for (const CommandRow& command : kCommands) {
        lines.add(label(command), command.help);
    }
    lines.heading("\nOptions before the command:");
    for (const OptionRow& option : kOptions) {
        if (option.beforeCommand) {
            lines.add(label(option), option.help);
        }
    }
    // a heading for each run of rows that the same commands take
    std::string_view commands;
    for (const OptionRow& option : kOptions) {
        if (option.beforeCommand) {
            continue;
        }
        if (option.commands != commands) {
            commands = option.commands;
            std::vector<std::string> names;
            forEachWord(commands, [&](std::string_view name) { names.emplace_back(name); });
            lines.heading("Options of " + inWords(names) + ":");
        }
        lines.add(label(option), option.help);
    }
    lines.heading("\nCode pages (CP), in any letter case:\n  " + encodingNamesInWords());

    std::size_t codeWidth = 0;
    for (const ExitStatusRow& status : kExitStatuses) {
        codeWidth = std::max(codeWidth, status.code.size());
    }
    Lines statuses(codeWidth);
    statuses.heading("\nExit status:");
    for (const ExitStatusRow& status : kExitStatuses) {
        statuses.add(std::string(status.code), status.help);
    }
    statuses.heading(
        "\ntelvoro-cli(1) describes it all, and telvoro-catalogues(5) the catalogues.");
    return usage + std::move(lines).text() + std::move(statuses).text();
}

} // namespace telvoro::cli
