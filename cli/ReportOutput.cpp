/*
 * Turns each report into a line of text, hands it to the output callback and then to the recorder,
 * and remembers whether any report was a failure.
 */
#include "cli/ReportOutput.h"

#include "base/TextBytes.h"

#include <array>
#include <ctime>

namespace telvoro::cli {
namespace {

[[nodiscard]] std::string shown(std::string_view text) {
    return escapedBytes(text, HighBytes::kept);
}

[[nodiscard]] std::string localSecond(std::chrono::sys_seconds time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::array<char, 16> text{};
    // The time takes 8 characters, well within the 16. strftime returns the length without the
    // ending null, which makes the string exactly that long.
    return {text.data(), std::strftime(text.data(), text.size(), "%H:%M:%S", &local)};
}

} // namespace

std::string reportText(const ReportRecord& report) {
    const std::string number = shown(report.number) + ": ";
    if (report.report == "delivered") {
        return number + "delivered to the phone " + localSecond(report.time) + " (" +
               shown(report.state) + ")";
    }
    if (report.report == "failed") {
        return number + "not delivered: " + shown(report.state);
    }
    // Any other report word is shown as it came, so a new kind still gets a line.
    return number + shown(report.report) + " " + localSecond(report.time) + " (" +
           shown(report.state) + ")";
}

std::string noFinalReportText(const AwaitedReport& attempt) {
    return shown(attempt.number) + ": no final report yet";
}

void ReportOutput::reported(const AwaitedReport&, const ReportRecord& report) {
    // Once set it stays set: a later "delivered" does not undo an earlier "failed".
    m_failed = m_failed || report.report == "failed";
    m_out(reportText(report));
    if (m_recorder != nullptr) {
        // A record that can't be written only warns; the line is out already.
        if (const auto warning = m_recorder->record(report)) {
            m_err(*warning);
        }
    }
}

void ReportOutput::problem(const AwaitedReport& attempt, const std::string& message) {
    m_err(shown(attempt.number) + ": report: " + shown(message));
}

} // namespace telvoro::cli
