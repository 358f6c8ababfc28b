#pragma once

#include "answer/AttemptReport.h"
#include "history/AttemptRecord.h"
#include "history/RunRecord.h"
#include "history/SentLog.h"

#include <optional>
#include <string>

namespace telvoro {

// The record as a send keeps it, for both programs: each attempt appended as soon as its
// outcome is known, so that a crash loses at most what was under way. A record that cannot
// be written is never a reason not to send: the program is told of the first failure once,
// and goes on.
class SendRecorder {
public:
    // Appends to the file at `path` (sentLogPath()); nullopt, where the environment names no
    // place for it, fails every append.
    explicit SendRecorder(std::optional<std::string> path);

    // Appends the record of `report` for `subject`, timed now (attemptRecord). Returns, the
    // first time an append fails, "Can't keep the record of what was sent: " and why (the
    // file and the system's reason, or "neither XDG_STATE_HOME nor HOME is an absolute
    // path"); nullopt every other time. Every later append is tried again.
    [[nodiscard]] std::optional<std::string> record(const AttemptReport& report,
                                                    const AttemptSubject& subject) noexcept;
    // Appends a gate's report of an attempt, as record() appends an attempt and with its
    // words for a failure.
    [[nodiscard]] std::optional<std::string> record(const ReportRecord& report) noexcept;

    // Appends the note that a request of subject.run is about to go out (startedRecord()),
    // timed now; returns as record() does.
    [[nodiscard]] std::optional<std::string> started(const AttemptSubject& subject,
                                                     std::string_view gateName, std::string server,
                                                     std::uint64_t request) noexcept;
    // Appends a run's first line (runRecordLine()); returns as record() does.
    [[nodiscard]] std::optional<std::string> runStarted(const RunRecord& run) noexcept;

private:
    // Appends `line` as `write` makes it, the first failure told once.
    template <typename Write>
    [[nodiscard]] std::optional<std::string> keep(Write write) noexcept;

    std::optional<SentLog> m_log;
    bool m_warned = false;
};

} // namespace telvoro
