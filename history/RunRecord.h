#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace telvoro {

// How a run of many numbers was asked to go, as `send --resume` takes it again.
struct RunOptions {
    std::string gate = "auto"; // UTF-8, as given; "auto": each number's own
    bool failover = false;
    bool russian = false;
    bool flash = false;
    int parallel = 4;
    std::optional<double> rate;
    std::optional<int> timeout;
    bool textInLog = true;

    friend bool operator==(const RunOptions&, const RunOptions&) = default;
};

// The first line of a run of many numbers in the record: its id, when it started, how it
// was asked to go, and the SHA-256 of what it sent to and what it sent, by which a resumed
// run is known to be the same.
struct RunRecord {
    std::string run;                 // "20270101-140000-3f9a"
    std::chrono::sys_seconds time{}; // when it started
    RunOptions options;
    std::string list;       // the --phones file as given; empty: --phone alone
    std::string listSha256; // hex, of the --phone numbers and the list's bytes
    std::string textSha256; // hex, of the text as sent (Windows-1251)

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

// The kind of the run's first line.
inline constexpr std::string_view kRunKind = "run";

// `record` as one line of the record: "kind":"run" first, then run, time, gate, options (an
// object of failover, russian, flash, parallel, rate and timeout, null when not given, and
// textInLog), list, listSha256 and textSha256, then "\n".
[[nodiscard]] std::string runRecordLine(const RunRecord& record);

// The run that `line` (without its line end) starts; nullopt for any other line, and for a
// run line that lacks run, time or the digests.
[[nodiscard]] std::optional<RunRecord> parseRunRecordLine(std::string_view line);

// A new run's id: its local start time, to the second, and four hexadecimal digits of
// chance, "20270101-140000-3f9a", so that two runs of one second are told apart.
[[nodiscard]] std::string newRunId(std::chrono::system_clock::time_point now);

} // namespace telvoro
