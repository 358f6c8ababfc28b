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

std::optional<std::string> SendRecorder::record(const AttemptReport& report,
                                                const AttemptSubject& subject) noexcept {
    return append([&] {
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        m_log->append(attemptRecord(report, subject, now));
    });
}

std::optional<std::string> SendRecorder::record(const ReportRecord& report) noexcept {
    return append([&] { m_log->append(report); });
}

template <typename Append>
std::optional<std::string> SendRecorder::append(Append&& append) noexcept {
    std::string why;
    try {
        if (m_log) {
            append();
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
