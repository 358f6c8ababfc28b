#pragma once

#include "batch/BatchSend.h"
#include "batch/RunReport.h"

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace telvoro::cli {

// What a send prints. One number alone (Send::single()) prints as a send always did, a line
// for each attempt of its last gate: "sent N bytes to HOST:PORT: MESSAGE" (the status line,
// with ", id ID" where the gate gave one) or "...: not confirmed: REASON" to `out`, the
// message of a rejection or failure to `err`. From two numbers on, one line a number to
// `out` (numberLine(), problemLine(), duplicateLine(), notStartedLine(), stopListedLine(),
// resumedLine()) and the summary
// after them. Either way the lines of attempts that another follows go to `err`
// (failoverLine(), retryLine()), and so does a warning.
//
// With `progress` (standard error is a terminal) a run of many numbers keeps its progress
// line at the foot of the terminal: each other line first clears it (and, when `out` is the
// terminal too, it is drawn again after the line), and the summary takes its place.
class RunOutput final : public BatchObserver {
public:
    RunOutput(std::ostream& out, std::ostream& err, bool single, bool progress, bool outIsTerminal);

    void attemptEnded(const Recipient&, std::string_view, const AttemptReport&) override {}
    void retrying(const Recipient& recipient, const AttemptReport& report,
                  std::chrono::seconds delay) override;
    void failingOver(const Recipient& recipient, const AttemptReport& report,
                     std::string_view next) override;
    void numberEnded(const Recipient& recipient, std::span<const AttemptReport> reports,
                     const AttemptReport& worst) override;
    void problem(const Recipient& recipient) override;
    void duplicate(const Recipient& recipient) override;
    void notStarted(const Recipient& recipient) override;
    void stopListed(const Recipient& recipient) override;
    void resumed(const Recipient& recipient, Resumed how) override;

    // A line to standard error, as a warning is.
    void warn(const std::string& text);
    // A line of a message's report to the output, as a number's line is.
    void report(const std::string& line);
    // Draws the progress line anew, when progress is shown; the caller keeps to ten times a
    // second.
    void showProgress(const RunTally& tally, std::optional<std::size_t> total,
                      std::chrono::seconds elapsed);
    // The run has ended: the progress line goes, and a run of many numbers prints its
    // summary, and a resumed run the numbers it left alone (resumedSummaryLines()).
    void finish(const RunTally& tally);

private:
    void toOut(const std::string& line);
    void toErr(const std::string& line);
    void clearProgress();
    void drawProgress();

    std::ostream& m_out;
    std::ostream& m_err;
    bool m_single;
    bool m_progress;
    bool m_outIsTerminal;
    std::string m_progressLine; // as drawn last; empty: none on the terminal
};

} // namespace telvoro::cli
