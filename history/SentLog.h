#pragma once

#include "base/FileDescriptor.h"
#include "history/ReportRecord.h"
#include "history/SentRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace telvoro {

// The value of an environment variable, nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
[[nodiscard]] Environment processEnvironment();

// Where the record of what was sent is: "$XDG_STATE_HOME/telvoro/sent.log", or
// "$HOME/.local/state/telvoro/sent.log" when XDG_STATE_HOME is unset, empty or relative, as
// the XDG Base Directory rules ask; nullopt when neither gives an absolute path.
[[nodiscard]] std::optional<std::string> sentLogPath(const Environment& environment);

// Appends records to the file at `path`. The file is opened at the first append and kept
// open, and opened anew when the path no longer names it (removed, or replaced by another);
// it is created with mode 0600, and its directory, and the directories above it that are
// missing, with mode 0700, since the record holds numbers and texts that are the user's
// alone.
class SentLog {
public:
    explicit SentLog(std::string path);

    [[nodiscard]] const std::string& path() const noexcept { return m_path; }

    // Appends `record` as recordLine() writes it, in one write to a file opened with
    // O_APPEND, so that two programs that append at once never interleave their lines. When
    // the file's last byte is not a line end (a record cut by a crash or a full disk), the
    // write starts with one, so that the cut line stays alone and readSentLog() skips it and
    // names it; an flock() on the file, held from that look to the write, keeps every
    // writer's record whole meanwhile. Raises std::system_error, its what() naming the file,
    // when the directory or the file cannot be made or opened, its end cannot be read, or
    // the line is not written whole.
    void append(const SentRecord& record);
    // Appends `report` as reportLine() writes it, as append() does an attempt.
    void append(const ReportRecord& report);
    // Appends `line`, one line that ends in "\n" (runRecordLine()), as append() appends a
    // record's, and raises what it raises.
    void appendLine(std::string_view line);

private:
    [[nodiscard]] bool fileGone() const;
    [[nodiscard]] bool endsInLineEnd() const;

    std::string m_path;
    FileDescriptor m_descriptor;
};

// Which records readSentLog() returns.
struct HistoryQuery {
    std::size_t last = 0;              // only the last this many that match; 0: all
    std::optional<std::string> number; // only the records of this number
};

// A report as read back, with the line that holds it.
struct ReportEntry {
    std::size_t lineNumber = 0; // from 1
    std::string line;           // without its line end
    ReportRecord report;
};

// One record as read back, with the line that holds it.
struct HistoryEntry {
    std::size_t lineNumber = 0; // from 1
    std::string line;           // without its line end
    SentRecord record;
    // The reports of its attempt (ReportRecord::isOf) that the lines after it hold, in file
    // order, up to the next attempt that they are of too: the latest is the last.
    std::vector<ReportEntry> reports;
};

// The records of the file at `path` that `query` asks for, in file order (newest last), each
// with its reports, each attempt once: a started note is left out once its outcome follows (a
// line of the same run and request), and stands as the outcome "started" where none does, as
// for a request under way when its program died. A line of a report, or of any other kind
// that the line names (a run's first line), is no record and is left out silently; a line that does
// not parse (parseRecordLine) is left out, and its number appended to `skipped` (in file order); an
// empty line too, silently. With `query.last`, the lines are read from the file's end back until
// that many records are found, and only the lines read can be skipped: those from the first record
// returned on, or every line when fewer are found. A missing file has no records. Raises
// std::system_error, its what() naming the file, when the file is there but cannot be read.
[[nodiscard]] std::vector<HistoryEntry>
readSentLog(const std::string& path, const HistoryQuery& query, std::vector<std::size_t>& skipped);

// The records of the file at `path` from `since` on, as readSentLog() reads the last ones:
// from the file's end back to the first record older than `since`, which ends the reading.
[[nodiscard]] std::vector<HistoryEntry> readSentLogSince(const std::string& path,
                                                         std::chrono::sys_seconds since,
                                                         std::vector<std::size_t>& skipped);

// Calls `each` with the number (from 1) and the bytes of every line of the file at `path`,
// without its line end, from its start up to its end as it was when opened (or its first
// `upTo` bytes, when fewer), reading a block at a time so that a record of any length takes
// the memory of its longest line; returns how many bytes it read, so that a second reading
// can stop where the first did. A missing file has no lines. Raises std::system_error, its
// what() naming the file, when the file is there but cannot be read.
std::uint64_t
scanSentLog(const std::string& path,
            const std::function<void(std::size_t number, std::string_view line)>& each,
            std::uint64_t upTo = UINT64_MAX);

// What tells an attempt's started note and its outcome apart from every other: its run and
// its request, as one text; nullopt for a record of no run.
[[nodiscard]] std::optional<std::string> attemptKey(const SentRecord& record);

} // namespace telvoro
