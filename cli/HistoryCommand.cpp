#include "cli/HistoryCommand.h"

#include "base/NumberText.h"
#include "base/TextBytes.h"
#include "history/RunJournal.h"
#include "history/SentLog.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <ostream>
#include <unordered_set>
#include <vector>

namespace telvoro::cli {
namespace {

[[nodiscard]] std::string localMinute(std::chrono::sys_seconds time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M", &local);
    return {text.data(), length};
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

[[nodiscard]] Row rowOf(const SentRecord& record) {
    const auto shown = [](std::string_view text) { return escapedBytes(text, HighBytes::kept); };
    Row row{localMinute(record.time), shown(record.number), shown(record.gate),
            shown(record.outcome), ""};
    if (record.name) {
        row.number.append(" (").append(shown(*record.name)).append(")");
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

void printRows(const std::vector<SentRecord>& records, std::ostream& out) {
    std::vector<Row> rows;
    rows.reserve(records.size());
    Widths widths;
    for (const SentRecord& record : records) {
        rows.push_back(rowOf(record));
        widths.take(rows.back());
    }
    for (const Row& row : rows) {
        printRow(out, row, widths);
    }
}

// The whole record, streamed: a first reading finds the columns' widths and the started
// notes that no outcome follows, a second prints, so that a record of any length takes the
// memory of a line. A started note that its outcome follows is left out; its number and gate
// are its outcome's, and "started" is narrower than every outcome, so that the widths of the
// first reading are those of the lines printed.
void streamHistory(const History& history, const std::string& path, std::ostream& out,
                   std::ostream& err) {
    const auto wanted = [&](const SentRecord& record) {
        return !history.number || record.number == *history.number;
    };
    Widths widths;
    std::unordered_set<std::string> underWay; // attemptKey() of the started notes
    const std::uint64_t size = scanSentLog(path, [&](std::size_t number, std::string_view line) {
        if (line.empty()) {
            return;
        }
        const auto record = parseRecordLine(line);
        if (!record) {
            if (!isOtherKindOfLine(line)) {
                err << path << ": line " << number << " is no record, skipped\n";
            }
            return;
        }
        if (!wanted(*record)) {
            return;
        }
        if (const auto key = attemptKey(*record)) {
            if (record->kind == kStartedKind) {
                underWay.insert(*key);
            } else {
                underWay.erase(*key);
            }
        }
        if (!history.json) {
            widths.take(rowOf(*record));
        }
    });
    scanSentLog(
        path,
        [&](std::size_t, std::string_view line) {
            auto record = line.empty() ? std::nullopt : parseRecordLine(line);
            if (!record || !wanted(*record)) {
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
            } else {
                printRow(out, rowOf(*record), widths);
            }
        },
        size);
}

// `history --run RUN`: each number of the run, with its last line.
void printRun(const std::string& run, const std::string& path, std::ostream& out) {
    const RunJournal journal = readRunJournal(path, run);
    std::vector<SentRecord> last;
    last.reserve(journal.numbers.size());
    for (const RunNumber& number : journal.numbers) {
        last.push_back(number.last);
    }
    printRows(last, out);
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
        for (const HistoryEntry& entry : entries) {
            out << entry.line << '\n';
        }
        return;
    }
    std::vector<SentRecord> records;
    records.reserve(entries.size());
    for (const HistoryEntry& entry : entries) {
        records.push_back(entry.record);
    }
    printRows(records, out);
}

} // namespace telvoro::cli
