#include "history/RunJournal.h"

#include "history/SentLog.h"
#include "stoplist/NumberKey.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace telvoro {
namespace {

// How our writer starts a run's first line: the lines that can be one hold it, so that the
// others need not be parsed.
constexpr std::string_view kRunMark = "{\"kind\":\"run\"";

// The id of the run that started last.
std::string lastRunOf(const std::string& path) {
    std::string last;
    scanSentLog(path, [&](std::size_t, std::string_view line) {
        if (line.starts_with(kRunMark)) {
            if (const auto run = parseRunRecordLine(line)) {
                last = run->run;
            }
        }
    });
    if (last.empty()) {
        throw std::runtime_error("No run in the record");
    }
    return last;
}

} // namespace

const RunNumber* RunJournal::find(std::string_view number) const {
    const auto found = m_byKey.find(numberKey(number));
    return found == m_byKey.end() ? nullptr : &numbers[found->second];
}

void RunJournal::take(SentRecord record) {
    const auto [found, added] = m_byKey.try_emplace(numberKey(record.number), numbers.size());
    const std::size_t index = found->second;
    if (added) {
        numbers.push_back({record.number, Standing::undelivered, {}});
        m_seen.emplace_back();
    }
    Seen& seen = m_seen[index];
    lastRequest = std::max(lastRequest, record.request.value_or(0));
    if (record.kind == kStartedKind) {
        if (record.request && m_open.emplace(*record.request, index).second) {
            ++seen.open;
        }
    } else {
        if (record.request) {
            if (const auto open = m_open.find(*record.request); open != m_open.end()) {
                --m_seen[open->second].open;
                m_open.erase(open);
            }
        }
        seen.delivered = seen.delivered || record.outcome == "delivered";
        seen.notConfirmed = seen.notConfirmed || record.outcome == "unconfirmed";
        seen.rejected = seen.rejected || record.outcome == "rejected";
    }
    if (keepsLast) {
        numbers[index].last = std::move(record);
    }
}

void RunJournal::close() {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const Seen& seen = m_seen[i];
        numbers[i].standing = seen.delivered      ? Standing::delivered
                              : seen.notConfirmed ? Standing::notConfirmed
                              : seen.open > 0     ? Standing::started
                              : seen.rejected     ? Standing::rejected
                                                  : Standing::undelivered;
    }
}

RunJournal readRunJournal(const std::string& path, std::string_view id) {
    const std::string run = id == "last" ? lastRunOf(path) : std::string(id);
    RunJournal journal;
    bool found = false;
    scanSentLog(path, [&](std::size_t, std::string_view line) {
        // a line of the run holds its id
        if (line.find(run) == std::string_view::npos) {
            return;
        }
        if (line.starts_with(kRunMark)) {
            if (auto record = parseRunRecordLine(line); record && record->run == run && !found) {
                journal.run = std::move(*record);
                found = true;
            }
            return;
        }
        if (auto record = parseRecordLine(line); record && record->run == run) {
            journal.take(std::move(*record));
        }
    });
    if (!found) {
        throw std::runtime_error("No run " + run + " in the record");
    }
    journal.close();
    return journal;
}

std::vector<RunSummary> readRunSummaries(const std::string& path) {
    std::vector<RunRecord> runs;
    std::map<std::string, RunJournal> journals;
    scanSentLog(path, [&](std::size_t, std::string_view line) {
        if (line.starts_with(kRunMark)) {
            if (auto record = parseRunRecordLine(line); record && !journals.contains(record->run)) {
                journals[record->run].run = *record;
                journals[record->run].keepsLast = false;
                runs.push_back(std::move(*record));
            }
            return;
        }
        // only a run's lines hold the member
        if (line.find("\"run\":") == std::string_view::npos) {
            return;
        }
        if (auto record = parseRecordLine(line); record && record->run) {
            if (const auto journal = journals.find(*record->run); journal != journals.end()) {
                journal->second.take(std::move(*record));
            }
        }
    });
    std::vector<RunSummary> summaries;
    for (const RunRecord& run : runs) {
        RunJournal& journal = journals[run.run];
        journal.close();
        RunSummary summary{run, journal.numbers.size(), 0, 0};
        for (const RunNumber& number : journal.numbers) {
            summary.sent += number.standing == Standing::delivered ? 1 : 0;
            summary.failed += number.standing <= Standing::rejected ? 1 : 0;
        }
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

} // namespace telvoro
