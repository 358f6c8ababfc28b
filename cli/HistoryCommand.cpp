#include "cli/HistoryCommand.h"

#include "base/NumberText.h"
#include "base/TextBytes.h"
#include "history/RunJournal.h"
#include "history/SentLog.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <ostream>
#include <unordered_map>
#include <unordered_set>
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
        std::strftime(text.data(), text.size(), withDate ? "%Y-%m-%d %H:%M" : "%H:%M", &local);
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
    // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 continue a character:
    // the two bytes D0 96 count as one.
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

[[nodiscard]] std::string shown(std::string_view text) {
    return escapedBytes(text, HighBytes::kept);
}

// " · delivered 14:32 (DELIVRD)": the report's word, its local time and the gate's state.
[[nodiscard]] std::string reportWords(const ReportRecord& report) {
    return std::string(" · ")
        .append(shown(report.report))
        .append(" ")
        .append(localTime(report.time, false))
        .append(" (")
        .append(shown(report.state))
        .append(")");
}

// The row of an attempt, with its latest report when it has one.
[[nodiscard]] Row rowOf(const SentRecord& record, const ReportRecord* latest = nullptr) {
    Row row{localMinute(record.time), shown(record.number), shown(record.gate),
            shown(outcomeWords(record.outcome)), ""};
    if (record.name) {
        row.number.append(" (").append(shown(*record.name)).append(")");
    }
    if (latest != nullptr) {
        row.outcome.append(reportWords(*latest));
    }
    const bool delivered = record.outcome == "delivered" || record.error.empty();
    row.detail = shown(delivered ? record.status : record.error);
    if (record.id) {
        row.detail.append(", id ").append(shown(*record.id));
    }
    return row;
}

void padded(std::ostream& out, const std::string& text, std::size_t width) {
    // `width` must be at least the characters of `text`, since the subtraction is unsigned: with a
    // width of 12, a text of 9 gets 3 + 2 = 5 blanks. printHistory() ensures it by taking the
    // maximum over the same rows.
    out << text << std::string(width - characters(text) + 2, ' ');
}

// The table's columns, as wide as their widest.
struct Widths {
    std::size_t number = 0;
    std::size_t gate = 0;
    std::size_t outcome = 0;

    void take(const Row& row) {
        number = std::max(number, characters(row.number));
        gate = std::max(gate, characters(row.gate));
        outcome = std::max(outcome, characters(row.outcome));
    }
};

void printRow(std::ostream& out, const Row& row, const Widths& widths) {
    out << row.time << "  ";
    padded(out, row.number, widths.number);
    padded(out, row.gate, widths.gate);
    if (row.detail.empty()) {
        out << row.outcome << '\n';
    } else {
        padded(out, row.outcome, widths.outcome);
        out << row.detail << '\n';
    }
}

void printRows(const std::vector<Row>& rows, std::ostream& out) {
    Widths widths;
    for (const Row& row : rows) {
        widths.take(row);
    }
    for (const Row& row : rows) {
        printRow(out, row, widths);
    }
}

// The whole record, streamed: a first reading finds the columns' widths, the started notes
// that no outcome follows and each attempt's latest report, a second prints, so that a
// record of any length takes the memory of a line and of the attempts that a report can
// find (those with an id or a token). A started note that its outcome follows is left out;
// its number and gate are its outcome's, and "started" is narrower than every outcome, so
// that the widths of the first reading are those of the lines printed.
void streamHistory(const History& history, const std::string& path, std::ostream& out,
                   std::ostream& err) {
    const auto wanted = [&](std::string_view number) {
        return !history.number || number == *history.number;
    };
    Widths widths;
    std::unordered_set<std::string> underWay; // attemptKey() of the started notes
    // what a report needs of its attempt: to be told it is its own, and its row's width
    struct Reportable {
        std::string gate;
        std::optional<std::string> id;
        std::optional<std::string> tokenHash;
        std::string outcome; // as its row shows it
    };
    std::unordered_map<std::string, std::size_t> byKey;   // reportKeys() to the latest attempt
    std::unordered_map<std::size_t, Reportable> attempts; // by line, those a key names
    std::unordered_map<std::size_t, ReportRecord> latest; // by its attempt's line
    std::unordered_set<std::size_t> ofAnAttempt;          // the lines of the reports that found one
    const std::uint64_t size = scanSentLog(path, [&](std::size_t number, std::string_view line) {
        if (line.empty()) {
            return;
        }
        const auto record = parseRecordLine(line);
        if (!record) {
            if (auto report = parseReportLine(line)) {
                for (const std::string& key :
                     reportKeys(report->gate, report->id, report->tokenHash)) {
                    const auto found = byKey.find(key);
                    if (found != byKey.end()) {
                        const Reportable& attempt = attempts.at(found->second);
                        if (report->isOf(attempt.gate, attempt.id, attempt.tokenHash)) {
                            latest[found->second] = std::move(*report);
                            ofAnAttempt.insert(number);
                            break;
                        }
                    }
                }
            } else if (!isOtherKindOfLine(line)) {
                err << path << ": line " << number << " is no record, skipped\n";
            }
            return;
        }
        if (!wanted(record->number)) {
            return;
        }
        if (const auto key = attemptKey(*record)) {
            if (record->kind == kStartedKind) {
                underWay.insert(*key);
            } else {
                underWay.erase(*key);
            }
        }
        const auto keys = reportKeys(record->gate, record->id, record->tokenHash);
        if (!keys.empty() && record->kind != kStartedKind) {
            for (const std::string& key : keys) {
                byKey[key] = number;
            }
            attempts[number] = {record->gate, record->id, record->tokenHash,
                                shown(outcomeWords(record->outcome))};
        }
        if (!history.json) {
            widths.take(rowOf(*record));
        }
    });
    if (!history.json) {
        for (const auto& [line, report] : latest) {
            Row reported;
            reported.outcome = attempts.at(line).outcome + reportWords(report);
            widths.take(reported);
        }
    }
    scanSentLog(
        path,
        [&](std::size_t number, std::string_view line) {
            auto record = line.empty() ? std::nullopt : parseRecordLine(line);
            if (!record) {
                // the reports of the attempts printed, as the file holds them
                if (history.json && ofAnAttempt.contains(number)) {
                    out << line << '\n';
                }
                return;
            }
            if (!wanted(record->number)) {
                return;
            }
            if (record->kind == kStartedKind) {
                const auto key = attemptKey(*record);
                if (key && !underWay.contains(*key)) {
                    return;
                }
            }
            if (history.json) {
                out << line << '\n';
                return;
            }
            const auto report = latest.find(number);
            printRow(out, rowOf(*record, report != latest.end() ? &report->second : nullptr),
                     widths);
        },
        size);
}

// `history --run RUN`: each number of the run, with its last line.
void printRun(const std::string& run, const std::string& path, std::ostream& out) {
    const RunJournal journal = readRunJournal(path, run);
    std::vector<Row> rows;
    rows.reserve(journal.numbers.size());
    for (const RunNumber& number : journal.numbers) {
        rows.push_back(rowOf(number.last));
    }
    printRows(rows, out);
}

// `history --runs`: "ID  START  N numbers  N sent  N failed", one a run.
void printRuns(const std::string& path, std::ostream& out) {
    for (const RunSummary& summary : readRunSummaries(path)) {
        out << escapedBytes(summary.run.run, HighBytes::kept) << "  "
            << localMinute(summary.run.time) << "  " << withThousands(summary.numbers)
            << (summary.numbers == 1 ? " number  " : " numbers  ") << withThousands(summary.sent)
            << " sent  " << withThousands(summary.failed) << " failed\n";
    }
}

} // namespace

void printHistory(const History& history, const std::string& path, std::ostream& out,
                  std::ostream& err) {
    if (history.runs) {
        printRuns(path, out);
        return;
    }
    if (history.run) {
        printRun(*history.run, path, out);
        return;
    }
    if (history.last == 0) {
        streamHistory(history, path, out, err);
        return;
    }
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
    for (const HistoryEntry& entry : entries) {
        rows.push_back(
            rowOf(entry.record, entry.reports.empty() ? nullptr : &entry.reports.back().report));
    }
    printRows(rows, out);
}

} // namespace telvoro::cli
