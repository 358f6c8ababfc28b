/*
 * Rebuilds the state of runs from the sent log, line by line. Lines of attempts go through
 * RunJournal::take, which gathers per number what has happened; standing() turns that into one
 * verdict. readRunJournal follows a single run and calls close() at the end to store the verdicts,
 * while readRunSummaries follows every run at once and keeps counts only. m_seen and, when kept,
 * numbers share the indexes held in m_byKey.
 */
#include "history/RunJournal.h"

#include "history/SentLog.h"
#include "numbers/NumberKey.h"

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
    // Overwritten by each run line that parses, so the last one in the file's order wins.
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
    // Without kept numbers the key can still be found, but numbers is empty and must not be
    // indexed.
    return found == m_byKey.end() || !keepsNumbers ? nullptr : &numbers[found->second];
}

void RunJournal::take(SentRecord record) {
    // The size before the insertion is the index that the new entry gets below. Numbers with the
    // same key share one entry, and keepsNumbers must be set before the first call, or the two
    // vectors lose step.
    const auto [found, added] = m_byKey.try_emplace(numberKey(record.number), m_seen.size());
    const std::size_t index = found->second;
    if (added) {
        m_seen.emplace_back();
        if (keepsNumbers) {
            numbers.push_back({record.number, Standing::undelivered, {}});
        }
    }
    Seen& seen = m_seen[index];
    lastRequest = std::max(lastRequest, record.request.value_or(0));
    if (record.kind == kStartedKind) {
        // A repeated start of a request still open is not counted twice, since emplace then adds
        // nothing.
        if (record.request && m_open.emplace(*record.request, index).second) {
            ++seen.open;
        }
    } else {
        if (record.request) {
            if (const auto open = m_open.find(*record.request); open != m_open.end()) {
                // Lowers the count of the number that opened the request, looked up by request.
                // Example: starts of 5 and 6 for one number give open 2; the end of 5 leaves 1, so
                // the number may still stand as started.
                --m_seen[open->second].open;
                m_open.erase(open);
            }
        }
        seen.delivered = seen.delivered || record.outcome == "delivered";
        seen.notConfirmed = seen.notConfirmed || record.outcome == "unconfirmed";
        seen.rejected = seen.rejected || record.outcome == "rejected";
    }
    if (keepsNumbers) {
        // Moves the record away, so this must stay the last use of it.
        numbers[index].last = std::move(record);
    }
}

Standing RunJournal::Seen::standing() const noexcept {
    // The order is the rule: one delivery outweighs any later rejection, and an open request
    // outweighs a rejection, as its result is not known.
    return delivered      ? Standing::delivered
           : notConfirmed ? Standing::notConfirmed
           : open > 0     ? Standing::started
           : rejected     ? Standing::rejected
                          : Standing::undelivered;
}

void RunJournal::close() {
    // Until this has run, each number stands as undelivered; without kept numbers the loop has
    // nothing to do.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        numbers[i].standing = m_seen[i].standing();
    }
}

RunJournal::Counts RunJournal::counts() const {
    Counts counts{m_seen.size(), 0, 0};
    for (const Seen& seen : m_seen) {
        const Standing standing = seen.standing();
        counts.delivered += standing == Standing::delivered ? 1 : 0;
        // Relies on the order in which Standing declares its values: moving one across rejected
        // changes what counts as failed.
        counts.failed += standing <= Standing::rejected ? 1 : 0;
    }
    return counts;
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
            // The first line of the run is kept and later ones with the same id are ignored.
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
                // Copied here because the record itself is moved into runs, which keeps the file's
                // order; the map sorts by id.
                journals[record->run].run = *record;
                journals[record->run].keepsNumbers = false;
                runs.push_back(std::move(*record));
            }
            return;
        }
        // only a run's lines hold the member
        if (line.find("\"run\":") == std::string_view::npos) {
            return;
        }
        if (auto record = parseRecordLine(line); record && record->run) {
            // Attempts count only once their run's line has been read; those of an unknown run are
            // passed over.
            if (const auto journal = journals.find(*record->run); journal != journals.end()) {
                journal->second.take(std::move(*record));
            }
        }
    });
    std::vector<RunSummary> summaries;
    for (const RunRecord& run : runs) {
        const RunJournal::Counts counts = journals[run.run].counts();
        summaries.push_back({run, counts.numbers, counts.delivered, counts.failed});
    }
    return summaries;
}

} // namespace telvoro
