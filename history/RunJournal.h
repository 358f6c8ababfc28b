#pragma once

#include "history/RunRecord.h"
#include "history/SentRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the record holds of a run of many numbers, read back for `send --resume` and
// `history --run` and `--runs`: its first line, and how each of its numbers stands.
namespace telvoro {

// How a number of a run stands, from its lines: delivered when an attempt was, else not
// confirmed when one was, else started when a request's note has no outcome (it may have
// gone out as the program died), else rejected when one was, else undelivered (nothing went
// out whole). In this order, the least good first.
enum class Standing : std::uint8_t { undelivered, rejected, started, notConfirmed, delivered };

struct RunNumber {
    std::string number; // as the record holds it, UTF-8
    Standing standing = Standing::undelivered;
    SentRecord last; // its last line
};

// One run as the record holds it.
class RunJournal {
public:
    RunRecord run;
    std::vector<RunNumber> numbers; // in the order the record first names them
    // false: `numbers` stays empty, and only summary() tells of them, in a tenth of the memory
    bool keepsNumbers = true;
    std::uint64_t lastRequest = 0; // the highest request of the run's lines

    // The number of the run with the key of `number` (numberKey()); nullptr for one that the
    // run never named, and for every one when it keeps no numbers.
    [[nodiscard]] const RunNumber* find(std::string_view number) const;

    // Takes in a line of the run, a started note or an attempt, in file order.
    void take(SentRecord record);
    // Every line is in: a started note without an outcome leaves its number started.
    void close();
    // How many numbers the run named, and how many stand delivered, and rejected or
    // undelivered; once closed.
    struct Counts {
        std::size_t numbers = 0;
        std::size_t delivered = 0;
        std::size_t failed = 0;
    };
    [[nodiscard]] Counts counts() const;

private:
    struct Seen {
        bool delivered = false;
        bool notConfirmed = false;
        bool rejected = false;
        std::size_t open = 0; // started notes without an outcome yet

        [[nodiscard]] Standing standing() const noexcept;
    };
    std::unordered_map<std::string, std::size_t> m_byKey;  // numberKey() to index
    std::vector<Seen> m_seen;                              // by index
    std::unordered_map<std::uint64_t, std::size_t> m_open; // request to index
};

// The run `id` of the record at `path` ("last": the one that started last), its lines read
// through once (twice for "last"). Raises std::runtime_error("No run ID in the record") (and
// "No run in the record" for "last" where there is none), and what scanSentLog() raises.
[[nodiscard]] RunJournal readRunJournal(const std::string& path, std::string_view id);

// A run as `history --runs` lists it: how many numbers it named, how many were delivered and
// how many failed (rejected or undelivered as they stand).
struct RunSummary {
    RunRecord run;
    std::size_t numbers = 0;
    std::size_t sent = 0;
    std::size_t failed = 0;
};

// Every run of the record at `path`, in the order they started. Raises what scanSentLog()
// raises.
[[nodiscard]] std::vector<RunSummary> readRunSummaries(const std::string& path);

} // namespace telvoro
