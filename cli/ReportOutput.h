#pragma once

#include "history/SendRecorder.h"
#include "watch/ReportWatch.h"

#include <functional>
#include <string>

namespace telvoro::cli {

// What `send --wait` and `reports` tell of the reports: a line to the output for each
// report (reportText()), one to standard error for each problem ("NUMBER: report: the gate
// does not know id 17"), the record of each report, and whether any was failed.
class ReportOutput final : public ReportObserver {
public:
    // `out` and `err` take one line each, without its line end; `recorder` may be null.
    ReportOutput(std::function<void(const std::string&)> out,
                 std::function<void(const std::string&)> err, SendRecorder* recorder)
        : m_out(std::move(out)), m_err(std::move(err)), m_recorder(recorder) {}

    void reported(const AwaitedReport& attempt, const ReportRecord& report) override;
    void problem(const AwaitedReport& attempt, const std::string& message) override;

    [[nodiscard]] bool anyFailed() const noexcept { return m_failed; }

private:
    std::function<void(const std::string&)> m_out;
    std::function<void(const std::string&)> m_err;
    SendRecorder* m_recorder;
    bool m_failed = false;
};

// The line of a report of the message to NUMBER, its time in local time, STATE the gate's:
// "NUMBER: delivered to the phone 14:32:05 (DELIVRD)", "NUMBER: not delivered: EXPIRED",
// "NUMBER: pending 14:31:07 (ENROUTE)"; every text as escapedBytes writes it.
[[nodiscard]] std::string reportText(const ReportRecord& report);

// "NUMBER: no final report yet".
[[nodiscard]] std::string noFinalReportText(const AwaitedReport& attempt);

} // namespace telvoro::cli
