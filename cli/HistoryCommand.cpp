#include "cli/HistoryCommand.h"

#include "base/TextBytes.h"
#include "history/SentLog.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <ostream>
#include <vector>

namespace telvoro::cli {
namespace {

// The local time, with its date or without.
[[nodiscard]] std::string localTime(std::chrono::sys_seconds time, bool withDate) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    const std::size_t length =
        withDate ? std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local)
                 : std::strftime(text.data(), text.size(), "%H:%M", &local);
    return {text.data(), length};
}

[[nodiscard]] std::string localMinute(std::chrono::sys_seconds time) {
    return localTime(time, true);
}

// The outcome in the words of the window's status line and the batch's lines: "delivered"
// is kept for the phone's report, the record's own word for a gate that took the message
// notwithstanding.
[[nodiscard]] std::string outcomeWords(const std::string& outcome) {
    if (outcome == "delivered") {
        return "sent";
    }
    if (outcome == "unconfirmed") {
        return "not confirmed";
    }
    if (outcome == "undelivered") {
        return "not delivered";
    }
    return outcome;
}

// The characters of UTF-8 text, as a terminal's columns count them for most scripts.
[[nodiscard]] std::size_t characters(std::string_view utf8) noexcept {
    return static_cast<std::size_t>(std::ranges::count_if(
        utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U; }));
}

struct Row {
    std::string time;
    std::string number;
    std::string gate;
    std::string outcome;
    std::string detail;
};

[[nodiscard]] Row rowOf(const HistoryEntry& entry) {
    const SentRecord& record = entry.record;
    const auto shown = [](std::string_view text) { return escapedBytes(text, HighBytes::kept); };
    Row row{localMinute(record.time), shown(record.number), shown(record.gate),
            shown(outcomeWords(record.outcome)), ""};
    if (record.name) {
        row.number.append(" (").append(shown(*record.name)).append(")");
    }
    if (!entry.reports.empty()) {
        const ReportRecord& latest = entry.reports.back().report;
        row.outcome.append(" · ")
            .append(shown(latest.report))
            .append(" ")
            .append(localTime(latest.time, false))
            .append(" (")
            .append(shown(latest.state))
            .append(")");
    }
    const bool delivered = record.outcome == "delivered" || record.error.empty();
    row.detail = shown(delivered ? record.status : record.error);
    if (record.id) {
        row.detail.append(", id ").append(shown(*record.id));
    }
    return row;
}

void padded(std::ostream& out, const std::string& text, std::size_t width) {
    out << text << std::string(width - characters(text) + 2, ' ');
}

} // namespace

void printHistory(const History& history, const std::string& path, std::ostream& out,
                  std::ostream& err) {
    std::vector<std::size_t> skipped;
    const auto entries = readSentLog(path, {history.last, history.number}, skipped);
    for (const std::size_t line : skipped) {
        err << path << ": line " << line << " is no record, skipped\n";
    }
    if (history.json) {
        // the attempts and their reports, as the file holds them
        std::vector<std::pair<std::size_t, const std::string*>> lines;
        for (const HistoryEntry& entry : entries) {
            lines.emplace_back(entry.lineNumber, &entry.line);
            for (const ReportEntry& report : entry.reports) {
                lines.emplace_back(report.lineNumber, &report.line);
            }
        }
        std::ranges::sort(lines);
        for (const auto& [number, line] : lines) {
            out << *line << '\n';
        }
        return;
    }
    std::vector<Row> rows;
    rows.reserve(entries.size());
    std::size_t numberWidth = 0;
    std::size_t gateWidth = 0;
    std::size_t outcomeWidth = 0;
    for (const HistoryEntry& entry : entries) {
        rows.push_back(rowOf(entry));
        numberWidth = std::max(numberWidth, characters(rows.back().number));
        gateWidth = std::max(gateWidth, characters(rows.back().gate));
        outcomeWidth = std::max(outcomeWidth, characters(rows.back().outcome));
    }
    for (const Row& row : rows) {
        out << row.time << "  ";
        padded(out, row.number, numberWidth);
        padded(out, row.gate, gateWidth);
        if (row.detail.empty()) {
            out << row.outcome << '\n';
        } else {
            padded(out, row.outcome, outcomeWidth);
            out << row.detail << '\n';
        }
    }
}

} // namespace telvoro::cli
