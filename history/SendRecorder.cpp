#include "history/SendRecorder.h"

#include <chrono>
#include <exception>
#include <utility>

namespace telvoro {

SendRecorder::SendRecorder(std::optional<std::string> path) {
    if (path) {
        m_log.emplace(std::move(*path));
    }
}

namespace {

[[nodiscard]] std::chrono::sys_seconds now() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace

std::optional<std::string> SendRecorder::record(const AttemptReport& report,
                                                const AttemptSubject& subject) noexcept {
    return keep([&](SentLog& log) { log.append(attemptRecord(report, subject, now())); });
}

std::optional<std::string> SendRecorder::started(const AttemptSubject& subject,
                                                 std::string_view gateName, std::string server,
                                                 std::uint64_t request) noexcept {
    return keep([&](SentLog& log) {
        log.append(startedRecord(subject, gateName, std::move(server), request, now()));
    });
}

std::optional<std::string> SendRecorder::record(const ReportRecord& report) noexcept {
    return keep([&](SentLog& log) { log.append(report); });
}

std::optional<std::string> SendRecorder::runStarted(const RunRecord& run) noexcept {
    return keep([&](SentLog& log) { log.appendLine(runRecordLine(run)); });
}

template <typename Write>
std::optional<std::string> SendRecorder::keep(Write write) noexcept {
    std::string why;
    try {
        if (m_log) {
            write(*m_log);
            return std::nullopt;
        }
        why = "neither XDG_STATE_HOME nor HOME is an absolute path";
    } catch (const std::exception& error) {
        why = error.what();
    }
    if (m_warned) {
        return std::nullopt;
    }
    m_warned = true;
    return "Can't keep the record of what was sent: " + why;
}

} // namespace telvoro
